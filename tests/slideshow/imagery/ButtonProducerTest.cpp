#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "TestPaths.h"
#include "base/RefObject.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/imagery/ButtonGenerator.h"
#include "slideshow/imagery/ButtonProducer.h"

namespace {

String BtnProdFixture(const char* Name) {
  return UTF8ToWideString(std::string(TestDataDir()) + "/imagery/buttons/" + Name);
}

// Custom-style state pictures answered by a generator, the way the slide
// host answers "CustomBtn:" names.
class TBtnProdSource : public TFileSource {
public:
  std::vector<String> Requests;
  TRef<TButtonGenerator> Generator = MakeRef<TButtonGenerator>();

  TBtnProdSource() {
    IsGeneratedName = [](const String& N) { return N.starts_with(u"CustomBtn:"); };
    Handle = RegisterLoadCallback([this](TRefObject*, const String& Name) -> TImage* {
      Requests.push_back(Name);
      if (!Name.starts_with(u"CustomBtn:")) return nullptr;
      uint8_t State = 0;
      String Style;
      StringToBtnPresParams(Name, State, Style);
      Generator->SetData(Style);
      return Generator->GetButton(TBTNState(State));
    });
  }

protected:
  TStream* GetStreamInt(const String&) override { return nullptr; }
  void Dispose() override {
    TRefObject::Free(std::exchange(Handle, nullptr));
    TFileSource::Dispose();
  }

private:
  TCallbackHandle* Handle = nullptr;
};

// The nine pieces of the fixtures' 60 x 30 source: left columns 0-9, middle
// 10-44, right 45-59; top rows 0-7, middle 8-21, bottom 22-29. Each pixel
// holds its piece in red and green, its column in blue and 255 minus its
// row in alpha, so a copied pixel tells where it came from.
enum BtnProdCol { bpc_Left, bpc_Mid, bpc_Right };
enum BtnProdRow { bpr_Top, bpr_Mid, bpr_Bottom };

TFColorA BtnProdPixel(int32_t Col, int32_t Row, int32_t SX, int32_t SY) {
  return FColorA(uint8_t(40 + 60 * Col), uint8_t(40 + 60 * Row), uint8_t(SX), uint8_t(255 - SY));
}

int32_t BtnProdColOf(int32_t X) { return X < 10 ? bpc_Left : X < 45 ? bpc_Mid : bpc_Right; }
int32_t BtnProdRowOf(int32_t Y) { return Y < 8 ? bpr_Top : Y < 22 ? bpr_Mid : bpr_Bottom; }

TImage* BtnProdNineSource() {
  auto* B = new TDirectBitmap(60, 30, PF_BGRA8);
  for (int32_t Y = 0; Y < 30; ++Y)
    for (int32_t X = 0; X < 60; ++X) B->Row32(Y)[X] = BtnProdPixel(BtnProdColOf(X), BtnProdRowOf(Y), X, Y);
  return ALLOCIMAGEFROMBITMAP(B, true, u"nine");
}

// A producer over a fixture whose source loads count in Loads.
struct BtnProdPreset {
  TRef<TButtonProducer> P = MakeRef<TButtonProducer>();
  std::map<String, int> Loads;

  explicit BtnProdPreset(const char* Fixture, const String& Name) {
    P->OnLoadImage = [this, Name](const String& Key) -> TImage* {
      ++Loads[Key];
      return Key == Name + u"/nine.bmp" || Key == Name + u"/hover.bmp" ? BtnProdNineSource() : nullptr;
    };
    EXPECT_TRUE(P->ReadFromFile(BtnProdFixture(Fixture), Name));
  }
};

bool BtnProdIsErrorBitmap(TImage* I) {
  // Yellow text on blue.
  TDirectBitmap* B = GetDirectBitmap(I);
  if (!B || B->Width < 2) return false;
  bool Blue = false, Yellow = false;
  for (int32_t Y = 0; Y < B->Height; ++Y)
    for (int32_t X = 0; X < B->Width; ++X) {
      const TFColorA C = B->Row32(Y)[X];
      Blue |= C == FColorA(0, 0, 255, 255);
      Yellow |= C == FColorA(255, 255, 0, 255);
    }
  return Blue && Yellow;
}

// The program-wide source cache lives for one test, so that what it loads
// is released before the test ends.
class ButtonProducerTest : public testing::Test {
protected:
  void SetUp() override {
    InstallFontServices();  // the error bitmaps are text
    StartBtnBitmapCache();
  }
  void TearDown() override { StopBtnBitmapCache(); }
};

TEST_F(ButtonProducerTest, NamesBothWays) {
  const String Custom = u"CustomBtn:{Name:\"a:b\",None:{FillColor:{FillType:1}}}";
  const String N = BtnParamsToString(Custom, 1, 300, 0, 100, 100);
  EXPECT_EQ(N, u"Button: 1:300:0:100:100:" + Custom);
  String Name = u"old";
  uint8_t State = 9;
  int32_t W = -1, H = -1, S = -1, L = -1;
  StringToBtnParams(N, Name, State, W, H, S, L);
  EXPECT_EQ(Name, Custom);
  EXPECT_EQ(State, 1);
  EXPECT_EQ(W, 300);
  EXPECT_EQ(H, 0);
  EXPECT_EQ(S, 100);
  EXPECT_EQ(L, 100);

  // Three fields: the rest keep the caller's values, the name is empty.
  S = 7;
  L = 8;
  StringToBtnParams(u"Button: 2:120:-30", Name, State, W, H, S, L);
  EXPECT_TRUE(Name.empty());
  EXPECT_EQ(State, 2);
  EXPECT_EQ(W, 120);
  EXPECT_EQ(H, -30);
  EXPECT_EQ(S, 7);
  EXPECT_EQ(L, 8);
  // Unreadable numbers read as 0; a state beyond a byte is no state.
  StringToBtnParams(u"Button: x:1e3:9999999999:4:5:n", Name, State, W, H, S, L);
  EXPECT_EQ(State, 0);
  EXPECT_EQ(W, 0);
  EXPECT_EQ(H, 0);
  EXPECT_EQ(Name, u"n");
  StringToBtnParams(u"Button: 258:1:2:3:4:n", Name, State, W, H, S, L);
  EXPECT_EQ(State, 255);

  String Style = u"old";
  StringToBtnPresParams(u"CustomBtn:2:{a:{b:\"c:d\"}}", State, Style);
  EXPECT_EQ(State, 2);
  EXPECT_EQ(Style, u"{a:{b:\"c:d\"}}");
  StringToBtnPresParams(u"CustomBtn:1", State, Style);
  EXPECT_EQ(State, 1);
  EXPECT_TRUE(Style.empty());

  struct Case {
    const char16_t* Text;
    const char16_t* Name;
    TRect R;
  } const Cases[] = {
      {u"a.png,1,2,3,4", u"a.png", {1, 2, 3, 4}},
      {u"a.png,1,2,3,4,5,6", u"a.png", {1, 2, 3, 4}},
      {u"a b.png, 1, 2 ,x,4", u"a b.png", {1, 2, 0, 4}},
      {u"a.png,7", u"a.png", {7, 0, 0, 0}},
      {u"", u"", {0, 0, 0, 0}},
  };
  for (const Case& C : Cases) {
    const TBtnIniString R = ToBtnIniString(C.Text);
    EXPECT_EQ(R.Name, C.Name);
    EXPECT_EQ(R.Rect, C.R) << WideStringToUTF8(C.Text);
  }
}

TEST_F(ButtonProducerTest, DefinitionFilesWithAndWithoutByteOrderMark) {
  for (const char* F : {"nine_bom.ini", "nine_plain.ini"}) {
    SCOPED_TRACE(F);
    TRef<TButtonProducer> P = MakeRef<TButtonProducer>();
    TRef<TFileStream> S = MakeRef<TFileStream>(BtnProdFixture(F), am_Read, dm_DenyNone, om_OpenExisting);
    EXPECT_TRUE(P->ReadFromStream(S.Get(), u"Nine"));
    EXPECT_TRUE(P->Loaded);
    EXPECT_EQ(P->Name, u"Nine");
    EXPECT_EQ(P->IniFile.Size, (TSize{60, 30}));
    EXPECT_EQ(P->IniFile.Sections[bs_Normal][bp_LeftTop].Name, u"nine.bmp");
    EXPECT_EQ(P->IniFile.Sections[bs_Normal][bp_Center].Rect, (TRect{10, 8, 45, 22}));
    // Section and key names in any case, blanks around numbers.
    EXPECT_EQ(P->IniFile.Sections[bs_Hover][bp_LeftTop].Name, u"hover.bmp");
    EXPECT_EQ(P->IniFile.Sections[bs_Hover][bp_LeftTop].Rect, (TRect{0, 0, 10, 8}));
    EXPECT_EQ(P->IniFile.Sections[bs_Hover][bp_Top].Rect, (TRect{10, 0, 45, 8}));
    EXPECT_EQ(P->IniFile.TextColor, FColor(10, 20, 30));
    EXPECT_EQ(P->IniFile.BtnOffset, 12.5f);
    EXPECT_EQ(P->IniFile.BtnMinWidth, 80.0f);
    EXPECT_EQ(P->IniFile.Filtering, fm_Bilinear);
  }
  // An empty definition: loaded, every default.
  TRef<TButtonProducer> E = MakeRef<TButtonProducer>();
  EXPECT_FALSE(E->ReadFromFile(BtnProdFixture("missing.ini"), u"Gone"));
  EXPECT_TRUE(E->Loaded);
  EXPECT_EQ(E->IniFile.Size, (TSize{0, 0}));
  EXPECT_EQ(E->IniFile.TextColor, CL_BLACK);
  EXPECT_EQ(E->IniFile.Filtering, fm_Default);
  TRef<TImage> I = TRef<TImage>::Adopt(E->CreateBtnBitmap(bsNone, false, 100, 0, 0, 0));
  EXPECT_TRUE(BtnProdIsErrorBitmap(I.Get()));
}

// Every destination pixel names its piece, its source column and row, at
// widths with room for the middle, exactly none, and less than the sides.
TEST_F(ButtonProducerTest, NinePieceCopyAtEveryWidth) {
  InstallFontServices();
  BtnProdPreset F("nine_bom.ini", u"NineCopy");
  constexpr int32_t L = 10, RW = 15;
  for (const int32_t Width : {L + RW, 20, 12, 5, 300, 1920}) {
    SCOPED_TRACE(Width);
    TRef<TImage> I = TRef<TImage>::Adopt(F.P->CreateBtnBitmap(bsNone, false, Width, 0, 0, 0));
    ASSERT_TRUE(I);
    EXPECT_EQ(I->Params.FileName, BtnParamsToString(u"NineCopy", 0, Width, 0, 0, 0));
    TDirectBitmap* B = GetDirectBitmap(I.Get());
    ASSERT_EQ(B->Width, Width);
    ASSERT_EQ(B->Height, 30);
    int32_t Bad = 0;
    for (int32_t Y = 0; Y < 30; ++Y)
      for (int32_t X = 0; X < Width; ++X) {
        const int32_t Row = BtnProdRowOf(Y);
        const bool InLeft = X < L, InRight = X >= Width - RW;
        // Where the sides overlap the right one is copied later, except in
        // the bottom rows, whose left corner comes last.
        int32_t Col = bpc_Mid;
        if (InLeft && InRight)
          Col = Row == bpr_Bottom ? bpc_Left : bpc_Right;
        else if (InLeft)
          Col = bpc_Left;
        else if (InRight)
          Col = bpc_Right;
        const int32_t SX = Col == bpc_Left ? X : Col == bpc_Right ? 45 + X - (Width - RW) : 10;
        const TFColorA Want = BtnProdPixel(Col, Row, SX, Y);
        if (B->Row32(Y)[X] != Want && ++Bad < 5) ADD_FAILURE() << "pixel " << X << "," << Y;
      }
    EXPECT_EQ(Bad, 0);
  }
  // The source was loaded once for all widths.
  EXPECT_EQ(F.Loads[u"NineCopy/nine.bmp"], 1);
}

TEST_F(ButtonProducerTest, HueShiftIsApplied) {
  BtnProdPreset F("nine_plain.ini", u"NineHue");
  TRef<TImage> Plain = TRef<TImage>::Adopt(F.P->CreateBtnBitmap(bsHot, false, 100, 0, 0, 0));
  TRef<TImage> Shifted = TRef<TImage>::Adopt(F.P->CreateBtnBitmap(bsHot, false, 100, 120, 0, 0));
  ASSERT_TRUE(Plain && Shifted);
  EXPECT_EQ(Shifted->Params.FileName, u"Button: 1:100:120:0:0:NineHue");
  // The middle piece: red 100, green 100, blue 10 turns by a third of the
  // circle: blue 100-ish, red low.
  const TFColorA A = GetDirectBitmap(Plain.Get())->Row32(15)[50];
  const TFColorA B = GetDirectBitmap(Shifted.Get())->Row32(15)[50];
  EXPECT_EQ(A, BtnProdPixel(bpc_Mid, bpr_Mid, 10, 15));
  EXPECT_EQ(B.A, A.A);
  EXPECT_NEAR(B.B, 100, 3);
  EXPECT_NEAR(B.G, 100, 3);
  EXPECT_NEAR(B.R, 10, 3);
}

TEST_F(ButtonProducerTest, OutsideInputGivesTheErrorBitmap) {
  InstallFontServices();
  BtnProdPreset F("nine_plain.ini", u"NineBad");
  struct Case {
    int32_t State, Width;
  } const Cases[] = {{3, 100}, {255, 100}, {0, 0}, {0, -5}, {0, BTNMAXSIDE + 1}, {2, 100}};
  for (const Case& C : Cases) {
    TRef<TImage> I = TRef<TImage>::Adopt(F.P->CreateBtnBitmap(TBTNState(C.State), false, C.Width, 0, 0, 0));
    ASSERT_TRUE(I) << C.State << " " << C.Width;
    EXPECT_TRUE(BtnProdIsErrorBitmap(I.Get())) << C.State << " " << C.Width;
  }
  // A definition taller than any button.
  F.P->IniFile.Size.cy = BTNMAXSIDE + 1;
  TRef<TImage> Tall = TRef<TImage>::Adopt(F.P->CreateBtnBitmap(bsNone, false, 100, 0, 0, 0));
  EXPECT_TRUE(BtnProdIsErrorBitmap(Tall.Get()));
  // A source of another size for every width; the failed load is not retried.
  BtnProdPreset G("nine_plain.ini", u"NineOther");
  G.P->OnLoadImage = [&G](const String& Key) -> TImage* {
    ++G.Loads[Key];
    return ALLOCIMAGEFROMBITMAP(new TDirectBitmap(61, 30, PF_BGRA8), true, u"wide");
  };
  for (const int32_t W : {10, 100, 1000}) {
    TRef<TImage> I = TRef<TImage>::Adopt(G.P->CreateBtnBitmap(bsNone, false, W, 0, 0, 0));
    EXPECT_TRUE(BtnProdIsErrorBitmap(I.Get())) << W;
  }
  EXPECT_EQ(G.Loads[u"NineOther/nine.bmp"], 1);
}

TEST_F(ButtonProducerTest, CancelledCopyGivesNoPicture) {
  BtnProdPreset F("nine_plain.ini", u"NineCancel");
  int32_t Rows = 0;
  F.P->OnProgress = [&Rows](TRefObject*, bool& Cancel) { Cancel = ++Rows == 3; };
  EXPECT_EQ(F.P->CreateBtnBitmap(bsNone, false, 100, 0, 0, 0), nullptr);
  EXPECT_EQ(Rows, 3);
  F.P->OnProgress = [&Rows](TRefObject*, bool&) { ++Rows; };
  Rows = 0;
  TRef<TImage> I = TRef<TImage>::Adopt(F.P->CreateBtnBitmap(bsNone, false, 100, 0, 0, 0));
  EXPECT_TRUE(I);
  EXPECT_EQ(Rows, 3 * 14 + 3 * 8 + 3 * 8);  // middle rows of three pieces, top and bottom rows of three each
}

TEST_F(ButtonProducerTest, MissingCacheGivesFileOpenError) {
  InstallFontServices();
  TRef<TButtonProducer> P = MakeRef<TButtonProducer>();
  TRef<TImage> Want = TRef<TImage>::Adopt(P->GetErrTxtBitmap(u"FileOpenError"));
  StopBtnBitmapCache();
  TRef<TImage> I = TRef<TImage>::Adopt(P->GetBtnBitmap(bsNone, false, 100, 0, 0, 0));
  StartBtnBitmapCache();
  ASSERT_TRUE(I && Want);
  EXPECT_TRUE(BtnProdIsErrorBitmap(I.Get()));
  EXPECT_EQ(I->Width(), Want->Width());
  EXPECT_EQ(I->Height(), Want->Height());
}

TEST_F(ButtonProducerTest, CustomStyleDefinitionAndUnstretchedSides) {
  TRef<TBtnProdSource> Source = MakeRef<TBtnProdSource>();
  TRef<TFileAccessor> Accessor = MakeRef<TFileAccessor>(Source.Get());
  TRef<TButtonGenerator> Style = MakeRef<TButtonGenerator>();
  Style->Descriptions[bsNone].FillType = fctHGradient;
  Style->Descriptions[bsNone].Color2 = CLA_RED;
  const String JSON = Style->GetData();
  TRef<TButtonProducer> P = MakeRef<TButtonProducer>();
  P->ReadFromString(JSON, Accessor.Get());
  EXPECT_EQ(P->Name, u"CustomBtn:" + JSON);
  EXPECT_EQ(Source->Requests, (std::vector<String>{u"CustomBtn:0:" + JSON, u"CustomBtn:1:" + JSON,
                                                   u"CustomBtn:2:" + JSON}));
  EXPECT_TRUE(P->Loaded);
  EXPECT_EQ(P->IniFile.Size, (TSize{1202, 402}));
  const TRect Want[BtnPieceCount] = {{0, 0, 25, 25},         {25, 0, 1175, 25},      {1175, 0, 1202, 25},
                                     {1175, 25, 1202, 375},  {1175, 375, 1202, 402}, {25, 375, 1175, 402},
                                     {0, 375, 25, 402},      {0, 25, 25, 375},       {25, 25, 1175, 375}};
  const char16_t* Pieces[3] = {u"preset_normal", u"preset_hover", u"preset_click"};
  for (int S = 0; S < 3; ++S)
    for (int K = 0; K < BtnPieceCount; ++K) {
      EXPECT_EQ(P->IniFile.Sections[S][size_t(K)].Name, Pieces[S]);
      EXPECT_EQ(P->IniFile.Sections[S][size_t(K)].Rect, Want[K]) << S << " " << K;
    }
  EXPECT_EQ(P->IniFile.TextColor, CL_BLACK);
  EXPECT_EQ(P->IniFile.BtnOffset, 50.0f);
  EXPECT_EQ(P->IniFile.BtnMinWidth, 100.0f);
  EXPECT_EQ(P->IniFile.Filtering, fm_Default);

  TDirectBitmap* Src = GetDirectBitmap(P->PresetImages[bsNone]);
  ASSERT_NE(Src, nullptr);
  TRef<TImage> I = TRef<TImage>::Adopt(P->GetBtnBitmap(bsNone, true, 1920, 0, 0, 0));
  ASSERT_TRUE(I);
  TDirectBitmap* B = GetDirectBitmap(I.Get());
  ASSERT_EQ(B->Width, 1920);
  ASSERT_EQ(B->Height, 402);
  // Drawn over a clear bitmap: fully transparent pixels keep no hue.
  auto Same = [](const TFColorA& A, const TFColorA& B) { return A == B || (A.A == 0 && B.A == 0); };
  int32_t Bad = 0;
  for (int32_t Y = 0; Y < 402; ++Y) {
    for (int32_t X = 0; X < 25; ++X) Bad += !Same(B->Row32(Y)[X], Src->Row32(Y)[X]);
    for (int32_t X = 0; X < 27; ++X) Bad += !Same(B->Row32(Y)[1920 - 27 + X], Src->Row32(Y)[1175 + X]);
  }
  EXPECT_EQ(Bad, 0);
  // The middle is widened: the gradient runs from grey to red across it.
  EXPECT_GT(B->Row32(200)[1800].R, B->Row32(200)[200].R);
  // A custom style without its picture: the error bitmap.
  P->ReadFromString(JSON, nullptr);
  TRef<TImage> E = TRef<TImage>::Adopt(P->GetBtnBitmap(bsNone, true, 300, 0, 0, 0));
  EXPECT_TRUE(BtnProdIsErrorBitmap(E.Get()));
}

TEST_F(ButtonProducerTest, HostKeepsOneProducerPerReadName) {
  TRef<TButtonProducerHost> H = MakeRef<TButtonProducerHost>();
  int Calls = 0;
  H->OnLoadImage = [&Calls](const String&) -> TImage* {
    ++Calls;
    return nullptr;
  };
  TButtonProducer* A = H->GetProducer(u"Aqua");
  TButtonProducer* B = H->GetProducer(u"Aqua");
  EXPECT_NE(A, B);  // neither was read yet
  EXPECT_TRUE(A->OnLoadImage);
  A->OnLoadImage(u"x");
  EXPECT_EQ(Calls, 1);
  EXPECT_FALSE(A->ReadFromFile(BtnProdFixture("missing.ini"), u"Aqua"));
  EXPECT_EQ(H->GetProducer(u"Aqua"), A);
  EXPECT_NE(H->GetProducer(u"aqua"), H->GetProducer(u"aqua"));  // unread producers are never found
  EXPECT_EQ(H->Count(), 4);
}

TEST_F(ButtonProducerTest, SourceCacheKeepsFailedLoads) {
  TRef<THashBitmaps> C = MakeRef<THashBitmaps>(7);
  TRef<TButtonProducer> P = MakeRef<TButtonProducer>();
  int Calls = 0;
  P->OnLoadImage = [&Calls](const String& N) -> TImage* {
    ++Calls;
    return N == u"ok" ? BtnProdNineSource() : nullptr;
  };
  EXPECT_EQ(C->GetBitmap(u"bad", P.Get()), nullptr);
  EXPECT_EQ(C->GetBitmap(u"bad", P.Get()), nullptr);
  TRef<TImage> A = TRef<TImage>::Adopt(C->GetBitmap(u"ok", P.Get()));
  TRef<TImage> B = TRef<TImage>::Adopt(C->GetBitmap(u"ok", P.Get()));
  EXPECT_EQ(A.Get(), B.Get());
  EXPECT_EQ(Calls, 2);
  EXPECT_EQ(TRef<TImage>::Adopt(C->GetBitmap(u"OK", nullptr)).Get(), nullptr);  // keys keep their case
  C->AddBitmap(u"ok", BtnProdNineSource());  // an existing key stays
  TRef<TImage> D = TRef<TImage>::Adopt(C->GetBitmap(u"ok", P.Get()));
  EXPECT_EQ(D.Get(), A.Get());
}

// The preview's loader thread and the main thread ask together: every
// caller of one key gets the one image the cache kept.
TEST_F(ButtonProducerTest, SourceCacheServesThreadsOneImagePerKey) {
  TRef<THashBitmaps> C = MakeRef<THashBitmaps>(13);
  TRef<TButtonProducer> P = MakeRef<TButtonProducer>();
  std::atomic<int> Loads{0};
  P->OnLoadImage = [&Loads](const String&) -> TImage* {
    ++Loads;
    return BtnProdNineSource();
  };
  constexpr int Threads = 4, Keys = 50;
  std::vector<std::vector<TImage*>> Got(Threads, std::vector<TImage*>(Keys));
  std::vector<std::thread> Workers;
  for (int T = 0; T < Threads; ++T)
    Workers.emplace_back([&, T] {
      for (int K = 0; K < Keys; ++K) {
        TImage* I = C->GetBitmap(u"key" + IntToStr(K), P.Get());
        Got[size_t(T)][size_t(K)] = I;
        TRefObject::Free(I);  // the cache keeps its own reference
      }
    });
  for (std::thread& W : Workers) W.join();
  for (int K = 0; K < Keys; ++K)
    for (int T = 1; T < Threads; ++T) EXPECT_EQ(Got[size_t(T)][size_t(K)], Got[0][size_t(K)]) << K;
  EXPECT_GE(Loads.load(), Keys);
}

// The style the program ships, from its resources folder: every state at
// any width is the blue pill, its round ends kept and its middle stretched.
TEST_F(ButtonProducerTest, TheShippedAquaStyleMakesEveryStateAtAnyWidth) {
  const String Root = UTF8ToWideString(std::string(TestDataDir()) + "/../../resources/All/Buttons/");
  TRef<TButtonProducer> P = MakeRef<TButtonProducer>();
  P->OnLoadImage = [Root](const String& Key) -> TImage* { return LoadImageFromFile(Root + Key); };
  ASSERT_TRUE(P->ReadFromFile(Root + u"Aqua/" + DEF_INIFILE, u"Aqua"));
  const TBtnIniFile& Style = P->IniFile;
  EXPECT_EQ(Style.Size.cx, 216);
  EXPECT_EQ(Style.Size.cy, 72);
  EXPECT_EQ(Style.TextColor.R + Style.TextColor.G + Style.TextColor.B, 3 * 255);
  EXPECT_EQ(Style.Filtering, fm_Bilinear);
  for (const int32_t W : {144, 216, 600}) {
    int32_t Middle[BTNStateCount] = {};
    for (uint8_t St = 0; St < BTNStateCount; ++St) {
      TRef<TImage> I = TRef<TImage>::Adopt(P->GetBtnBitmap(TBTNState(St), false, W, 0, 0, 0));
      ASSERT_TRUE(I);
      ASSERT_FALSE(BtnProdIsErrorBitmap(I.Get())) << int(St) << " at " << W;
      TDirectBitmap* B = GetDirectBitmap(I.Get());
      ASSERT_TRUE(B);
      ASSERT_EQ(B->Width, W);
      ASSERT_EQ(B->Height, 72);
      EXPECT_EQ(B->Row32(0)[0].A, 0);
      EXPECT_EQ(B->Row32(71)[W - 1].A, 0);
      const TFColorA C = B->Row32(50)[W / 2];
      EXPECT_EQ(C.A, 255);
      EXPECT_GT(C.B, C.R + 60) << int(St) << " at " << W;
      Middle[St] = C.R + C.G + C.B;
      for (int32_t Y = 0; Y < 72; ++Y) {
        // The middle repeats one column; the ends mirror each other.
        EXPECT_EQ(B->Row32(Y)[W / 2], B->Row32(Y)[40]) << Y;
        for (int32_t X = 0; X < 40; ++X) {
          const TFColorA L = B->Row32(Y)[X], R = B->Row32(Y)[W - 1 - X];
          if (std::abs(L.A - R.A) > 1 || std::abs(L.B - R.B) > 1) {
            ADD_FAILURE() << "ends differ at " << X << "," << Y << " of state " << int(St) << " at " << W;
            return;
          }
        }
      }
    }
    // Hovering lights the pill up, a click darkens it.
    EXPECT_GT(Middle[bs_Hover], Middle[bs_Normal]);
    EXPECT_LT(Middle[bs_Click], Middle[bs_Normal]);
  }
}

}  // namespace
