// Text objects: lines and macros, state colours and rebuilds, the raster
// scale and its limits, placement by the parent's height, the keyframe
// rescale, texts without ink; the slide host's "Text: " and "TextWithSize:"
// pictures and the glyph storage key; a title drawn through the compositor
// on the GL back end and probed against the producer's bitmap.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SceneFiles.h"
#include "SceneTestUtil.h"
#include "SlideRender.h"
#include "TempFolder.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "files/Log.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/vectortext/GlyphCache.h"
#include "slideshow/imagery/TextBitmapStore.h"
#include "slideshow/imagery/ShadowGenerator.h"
#include "slideshow/imagery/TextIdentParser.h"
#include "slideshow/imagery/TextTransformer.h"
#include "slideshow/imagery/VectorTextProducer.h"
#include "slideshow/scene/KivText.h"

namespace {

void InstallTextServices() {
  InstallFontServices();
  InstallGeneratedImagery();
}

// A slide (index Index of Count) whose root holds Body, loaded over a fake
// host whose pictures are given first; the default object factory.
struct TTextScene {
  TFakeHost Files;
  TRef<TIniFile> Ini;
  TRef<TKivSlide> Slide;

  explicit TTextScene(TSize Visible = {320, 180}) : Files(Visible) { InstallTextServices(); }
  // The glyphs laid out by the test go with it.
  ~TTextScene() {
    Slide.Reset();
    Files.Host.Reset();
    GlyphStorage()->Clear();
  }
  void Load(const std::string& Body, int32_t Index = 0, int32_t Count = 1, TFloatSize Size = {320, 180}) {
    Ini = IniFromText("[Main]\n[Slide]\nobject Container:Root\n" + Body + "end\n[Times]\nopt_slidescount=" +
                      std::to_string(Count) + "\n");
    Files.Host->SlidesCount = Count;
    Slide = TRef<TKivSlide>::Adopt(new TKivSlide(Files.Host.Get(), Index, nullptr));
    Slide->SetSize(Size);
    Slide->LoadNew(Ini->FindSection(u"Main"), Ini->FindSection(u"Slide"), Ini->FindSection(u"Times"), false, Index,
                   false, 0, 0);
    Slide->VisSizeUpdate(Size);
  }
  TKivText* Text(const char* Name = "T") {
    for (TKivObject* O : TTestScene::All(Slide.Get()))
      if (O->Name.View() == Name) return dynamic_cast<TKivText*>(O);
    return nullptr;
  }
  void At(double T) { Slide->SetTime(T, false, true); }
};

std::string TextObj(const std::string& Keys, const std::string& Scale = "ScaleX=40\nScaleY=40\n") {
  return Obj("T", "Text", Keys, "Position=0,0\n" + Scale);
}

std::vector<String> Lines(TKivText* T) {
  std::vector<String> R;
  for (int32_t I = 0; I < T->GetLinesCount(); ++I) R.push_back(T->GetLine(I));
  return R;
}

TEST(KivText, LinesFromTheTextKey) {
  TTextScene S;
  S.Load(TextObj("Text=\"One\\nTwo\"\n") + Obj("E", "Text", "Text=\n"));
  ASSERT_TRUE(S.Text());
  EXPECT_EQ(Lines(S.Text()), (std::vector<String>{u"One", u"Two"}));
  TKivText* E = S.Text("E");
  ASSERT_TRUE(E);
  EXPECT_TRUE(E->IsEmptyText());
  EXPECT_EQ(E->GetLinesCount(), 0);
  EXPECT_EQ(E->GetLine(0), u"");
}

// A text object beyond the layout limits keeps its first lines and
// characters, cut when its key is read (never inside a surrogate pair), and
// draws them; what was cut is said once per text and process, whichever
// scene loads it and however many frames it draws. At the limits it keeps
// its lines.
TEST(KivText, TextsBeyondTheLayoutLimitsAreCutWhenRead) {
  static std::vector<String> Told;
  void (*Saved)(const String&) = LogOutProc;
  LogOutProc = [](const String& Line) { Told.push_back(Line); };
  auto Breaks = [](int N) {
    std::string T;
    for (int I = 0; I < N; ++I) T += (I ? "\\n" : "") + std::string("x");
    return T;
  };
  const std::string Limits = " are beyond the text limits (10000 lines, 100000 characters): the first ";
  struct {
    std::string Text;
    int32_t Lines;
    size_t LastLine;
    std::string Told;
  } const Cases[] = {
      {std::string(100000, 'w'), 1, 100000, ""},
      {std::string(100001, 'w'), 1, 100000,
       "text cut: 1 line and more than 100000 characters" + Limits + "1 line (100000 characters) are drawn: \"www"},
      {std::string(99999, 'w') + "\xF0\x9F\x98\x80x", 1, 99999,
       "text cut: 1 line and more than 100000 characters" + Limits + "1 line (99999 characters) are drawn"},
      {Breaks(10000), 10000, 1, ""},
      {Breaks(10001), 10000, 1,
       "text cut: 10001 lines and 10001 characters" + Limits + "10000 lines (10000 characters) are drawn: \"x\""},
      {std::string(99999, 'w') + "\\n" + Breaks(5), 2, 1,
       "text cut: 6 lines and more than 100000 characters" + Limits + "2 lines (100000 characters) are drawn"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text.substr(0, 20) + " " + std::to_string(C.Text.size()));
    Told.clear();
    TTextScene S;
    S.Load(TextObj("Text=\"" + C.Text + "\"\n"));
    ASSERT_TRUE(S.Text());
    EXPECT_EQ(S.Text()->GetLinesCount(), C.Lines);
    EXPECT_EQ(S.Text()->GetLine(C.Lines - 1).size(), C.LastLine);
    if (C.Told.empty()) {
      EXPECT_TRUE(Told.empty()) << WideStringToUTF8(Told.empty() ? String() : Told[0]);
      continue;
    }
    // Two of them drawn (a layout of 100,000 glyphs takes its time here).
    if (C.Lines == 10000 || C.LastLine == 100000) {
      S.At(0);
      S.At(500);
      EXPECT_TRUE(S.Text()->GetImage()) << "the lines kept are drawn";
    }
    ASSERT_EQ(Told.size(), 1u) << "said when the text is read, not on its frames";
    EXPECT_EQ(WideStringToUTF8(Told[0]).rfind(C.Told, 0), 0u) << WideStringToUTF8(Told[0]);
  }
  // Another scene loading a text already cut says nothing more.
  Told.clear();
  TTextScene Again;
  Again.Load(TextObj("Text=\"" + Cases[4].Text + "\"\n"));
  EXPECT_EQ(Again.Text()->GetLinesCount(), 10000);
  EXPECT_TRUE(Told.empty());
  LogOutProc = Saved;
}

// A factory that answers buttons with plain image objects, so that a text
// can be a caption.
TKivObject* MakeWithButtons(TKivObjectType T, TKivObject* Parent, TKivObjectProps* Props);
TObjFunc SavedFactory = nullptr;
TKivObject* MakeWithButtons(TKivObjectType T, TKivObject* Parent, TKivObjectProps* Props) {
  if (T == pot_Button) return new TKivImage(Parent, Props);
  return SavedFactory(T, Parent, Props);
}

TEST(KivText, CaptionKeepsItsFirstLine) {
  SavedFactory = ObjFunc;
  ObjFunc = MakeWithButtons;
  {
    TTextScene S;
    S.Load(Obj("B", "Button", "", "Position=0,0\nScaleX=40\nScaleY=40\n",
               Obj("C", "Text", "Text=\"a\\nb\\nc\"\n", "ScaleX=100\nScaleY=100\n") +
                   Obj("D", "Text", "Text=\"a\\nb\\nc\"\n", "ScaleX=100\nScaleY=100\n")));
    ASSERT_TRUE(S.Text("C") && S.Text("D"));
    EXPECT_TRUE(S.Text("C")->InButton());
    EXPECT_EQ(Lines(S.Text("C")), std::vector<String>{u"a"});
    EXPECT_FALSE(S.Text("D")->InButton());
    EXPECT_EQ(Lines(S.Text("D")).size(), 3u);
  }
  ObjFunc = SavedFactory;
}

TEST(KivText, SlideAndPictureMacros) {
  TTextScene S;
  S.Files.Source->Pictures[u"/pics/first.jpg"] = PlainPicture(64, 48, PF_BGR8, {1, 2, 3, 255});
  S.Files.Source->Pictures[u"/pics/second.png"] = PlainPicture(30, 20, PF_BGR8, {1, 2, 3, 255});
  S.Load(Obj("P1", "Image", "ImageName=/pics/first.jpg\nImageIndex=1\n", "ScaleX=10\nScaleY=10\n") +
             Obj("P2", "Image", "ImageName=/pics/second.png\nImageIndex=2\n", "ScaleX=10\nScaleY=10\n") +
             TextObj("Text=\"<%slideindex%> of <%SlidesCount%>\\n<%MainImg2.FileName%>|<%MainImg.Width%>|"
                     "<%MainImgX.Width%>|<%MainImg1.Exif.Date%>\"\n"),
         2, 5);
  S.At(0);
  TKivText* T = S.Text();
  ASSERT_TRUE(T);
  T->CreateModifiedLines();
  TStringList* D = T->GetDisplayedLines();
  ASSERT_EQ(D->GetCount(), 2);
  EXPECT_EQ(D->GetString(0), u"3 of 5");
  // No index or one that is not a number: the first main picture. The
  // picture's metadata answers empty.
  EXPECT_EQ(D->GetString(1), u"second|64|64|");
}

TEST(KivText, PictureMetadataMacrosReadTheMainPicturesJpeg) {
  TTempFolder Tmp;
  const std::string Jpg = Tmp.SysPath() + "/meta.jpg";
  ASSERT_EQ(std::system(("convert -size 24x16 gradient:red-blue ppm:- 2>/dev/null | cjpeg -outfile '" + Jpg +
                         "' && exiv2 -M'set Exif.Photo.DateTimeOriginal 2021:05:06 07:08:09'"
                         " -M'set Exif.Image.ImageDescription  A lake '"
                         " -M'set Iptc.Application2.City Geneva' -M'set Iptc.Application2.Byline Ann'"
                         " -M'add Iptc.Application2.Byline Bob' '" + Jpg + "' >/dev/null 2>&1")
                            .c_str()),
            0);
  std::ifstream F(Jpg, std::ios::binary);
  const std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(F)), {});
  TTextScene S;
  S.Files.Source->Files[u"meta.jpg"] = Bytes;
  S.Files.Source->Files[u"box.jpg"] = Bytes;
  S.Load(Obj("P", "Image", "ImageName=meta.jpg\nImageIndex=1\n", "ScaleX=10\nScaleY=10\n") +
         Obj("B", "Box", "ImageIndex=2\n", "ScaleX=10\nScaleY=10\n") +
         TextObj("Text=\"<%MainImg.Exif.Date%> <%MainImg.IPTC.City%>\\n<%MainImg.Exif.Time%>|"
                 "<%MainImg.Exif.Description%>|<%MainImg.IPTC.AuthorByline%>|<%MainImg.IPTC.Country%>|"
                 "<%MainImg2.IPTC.City%>\"\n"));
  TKivText* T = S.Text();
  ASSERT_TRUE(T);
  T->CreateModifiedLines();
  TStringList* D = T->GetDisplayedLines();
  ASSERT_EQ(D->GetCount(), 2);
  EXPECT_EQ(D->GetString(0), u"2021:05:06 Geneva");
  // A box is no picture: nothing for index 2.
  EXPECT_EQ(D->GetString(1), u"07:08:09|A lake|Ann||");
}

TEST(KivText, ColourChangesRebuildOnlyWhileTheStateColoursAreEqual) {
  TTextScene S;
  S.Load(TextObj("Text=Hi\n"));
  S.At(0);
  TKivText* T = S.Text();
  ASSERT_TRUE(T && T->GetImage());
  EXPECT_FALSE(T->IsTextChanged());
  T->SetColorNormal({0, 0, 255});
  EXPECT_TRUE(T->IsTextChanged());
  S.At(10);
  EXPECT_FALSE(T->IsTextChanged());
  // Distinct hover colour: the bitmap is white and coloured when drawn.
  T->SetColorHover({0, 255, 0});
  S.At(20);
  T->SetColorNormal({255, 0, 0});
  EXPECT_FALSE(T->IsTextChanged());
  T->SetState(bs_Hover);
  EXPECT_EQ(T->ProfiledColor().G, 255);
}

TEST(KivText, RasterScaleIsHalvedUntilTheLimitsHold) {
  TTextScene S({1920, 1080});
  S.Load(TextObj("Text=Hi\n", "ScaleX=400\nScaleY=400\n"), 0, 1, {1920, 1080});
  TKivText* T = S.Text();
  ASSERT_TRUE(T);
  // 400 x 1080 / 100 / 50 = 86.4; 86.4 x 100 wide is 8640 pixels, but the
  // area 8640 x 4320 passes 10 000 000, so once halved: 43.2.
  EXPECT_NEAR(T->CalcRasterScale({100, 50}), 43.2, 1e-9);
  // Wide: 432 x 300 = 129600 pixels is halved three times to 16200.
  EXPECT_NEAR(T->CalcRasterScale({300, 10}), 54, 1e-9);
  // No ink: no scale (and no endless halving of an infinite one).
  EXPECT_EQ(T->CalcRasterScale({0, 0}), 0);
  EXPECT_EQ(T->CalcRasterScale({100, 0}), 0);
  EXPECT_EQ(T->CalcRasterScale({std::nanf(""), 10}), 0);
  for (double Side : {1e-30, 1e-300})
    EXPECT_LE(T->CalcRasterScale({float(Side), float(Side)}) * Side, 30000) << Side;
}

TEST(KivText, HeightIsTheScaleYPercentOfTheParent) {
  TTextScene S;
  S.Load(TextObj("Text=Title\n", "ScaleX=40\nScaleY=25\n"));
  S.At(0);
  TKivText* T = S.Text();
  ASSERT_TRUE(T && T->GetImage());
  const T3DVector Y = T->Basis.YAxis, X = T->Basis.XAxis;
  const double Height = std::sqrt(double(Y.X) * Y.X + double(Y.Y) * Y.Y + double(Y.Z) * Y.Z) * T->Size.cy;
  EXPECT_NEAR(Height, 0.25 * 180, 0.01);
  // ScaleX / ScaleY stretches the width.
  const double Kx = std::sqrt(double(X.X) * X.X + double(X.Y) * X.Y + double(X.Z) * X.Z);
  EXPECT_NEAR(Kx / (Height / T->Size.cy), 40.0 / 25, 1e-4);
}

TEST(KivText, NewWordingRescalesTheKeyFramesOnce) {
  TTextScene S;
  S.Load(TextObj("Text=One\n", "ScaleX=20\nScaleY=20\n"));
  S.At(0);
  TKivText* T = S.Text();
  ASSERT_TRUE(T && T->GetImage());
  const float H1 = T->GetDefaultSizeField().cy;
  T->SetLinesCount(2);
  T->SetLine(1, u"Two");
  S.At(10);
  const float H2 = T->GetDefaultSizeField().cy;
  ASSERT_GT(H2, H1 * 1.5);
  TKivKeyFrame* Kf = T->Props->KeyFrames.GetItem(0);
  float Y = 0;
  ASSERT_TRUE(Kf->GetValue(5, Y));
  EXPECT_NEAR(Y, 20 * H2 / H1, 0.01);
  const int32_t Builds = T->GetBuildCount();
  T->Update();
  S.At(20);
  EXPECT_EQ(T->GetBuildCount(), Builds + 1);
  ASSERT_TRUE(Kf->GetValue(5, Y));
  EXPECT_NEAR(Y, 20 * H2 / H1, 0.01);
}

TEST(KivText, HitsOnlyTheLinesBoxes) {
  TTextScene S;
  S.Load(TextObj("Text=\"Wide first line\\ni\"\n", "ScaleX=40\nScaleY=40\n"));
  S.At(0);
  TKivText* T = S.Text();
  ASSERT_TRUE(T && T->GetImage());
  ASSERT_TRUE(T->GetImage()->GetOriginalBitmap());  // rendering records the lines' boxes
  const float L = T->Basis.Origin.X + T->CornerOffset.X, Top = T->Basis.Origin.Y + T->CornerOffset.Y;
  const float W = T->Size.cx, H = T->Size.cy;
  TFloatPoint Local;
  EXPECT_EQ(S.Slide->HitTest(L + W / 2, Top + H / 4, Local, true), T) << "the first line";
  EXPECT_EQ(S.Slide->HitTest(L + W / 2, Top + H * 3 / 4, Local, true), T) << "the short second line";
  EXPECT_EQ(S.Slide->HitTest(L + 4, Top + H * 3 / 4, Local, true), nullptr) << "beside the second line";
  EXPECT_EQ(S.Slide->HitTest(L - 4, Top + H / 4, Local, true), nullptr) << "outside the box";
}

TEST(KivText, RasterizedLineHeightFollowsTheLineSpacing) {
  TTextScene S;
  S.Files.Source->Pictures[u"/pics/text.png"] = PlainPicture(200, 300, PF_BGRA8, {255, 255, 255, 255});
  S.Load(TextObj("Text=\"a\\nb\"\nRasterize=1\nImageName=/pics/text.png\nLineSpacing=100\n"));
  S.At(0);
  TKivText* T = S.Text();
  ASSERT_TRUE(T && T->GetImage());
  EXPECT_FLOAT_EQ(T->GetLineHeight(), 120);
}

TEST(KivText, UnchangedTextsRebuildNothing) {
  TTextScene S;
  std::string Body;
  for (int I = 0; I < 20; ++I) Body += Obj("T" + std::to_string(I), "Text", "Text=Line " + std::to_string(I) + "\n",
                                           "Position=0,0\nScaleX=10\nScaleY=10\n");
  S.Load(Body);
  S.At(0);
  std::vector<int32_t> Before;
  for (int I = 0; I < 20; ++I) Before.push_back(S.Text(("T" + std::to_string(I)).c_str())->GetBuildCount());
  S.At(40);
  for (int I = 0; I < 20; ++I) EXPECT_EQ(S.Text(("T" + std::to_string(I)).c_str())->GetBuildCount(), Before[size_t(I)]);
}

// ---- The slide host's text pictures -------------------------------------------------------

TEST(SlideHostText, TextNamesGiveTextBitmapStores) {
  TTextScene S;
  TRef<TStringList> L = MakeRef<TStringList>();
  L->Add(u"Hi");
  TTextParams P = DEFTEXTPARAMS;
  P.Scale = 0.5;
  const String ID = TxtParamsToString(L.Get(), P, TTextTransformParams{});
  TRef<TImage> I = TRef<TImage>::Adopt(S.Files.Host->OnLoadImageCallback(nullptr, ID));
  ASSERT_TRUE(I);
  EXPECT_NE(dynamic_cast<TTextBitmapStore*>(I->Store), nullptr);
  EXPECT_GT(I->Width(), 0);
  EXPECT_EQ(I->Params.PixelFormat, PF_BGRA8);
}

// A text identifier used as a picture name is drawn at the scale it names;
// one whose bitmap would pass the limits a text object keeps to (a side of
// 30000, 10000000 pixels) is refused with a log line before any bitmap is
// made: 200,000 "W"s at scale 1 once took gigabytes and overran its block.
// A text beyond the layout limits (10000 lines, 100000 characters) is
// refused before its layout.
TEST(SlideHostText, TextPicturesBeyondTheTextBitmapLimitsAreRefused) {
  TTextScene S;
  static std::vector<String> Told;
  Told.clear();
  void (*Saved)(const String&) = LogOutProc;
  LogOutProc = [](const String& Line) { Told.push_back(Line); };
  const String PixelLimit = u" pixels is beyond the text bitmap limits (30000 a side, 10000000 pixels): \"Text: ";
  const String LayoutLimit =
      u"1 line and more than 100000 characters are beyond the text limits (10000 lines, 100000 characters): \"Text: ";
  struct {
    double Scale;
    size_t Letters;
    bool Drawn;
    const String* Limit;
  } const Cases[] = {{1, 200000, false, &LayoutLimit}, {0.5, 4, true, nullptr}, {40, 4, false, &PixelLimit},
                     {0.05, 20000, false, &PixelLimit}, {0.01, 20000, true, nullptr},
                     {1, 9000, false, &PixelLimit}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Scale) + " x " + std::to_string(C.Letters));
    TRef<TStringList> L = MakeRef<TStringList>();
    L->Add(String(C.Letters, u'W'));
    TTextParams P = DEFTEXTPARAMS;
    P.Scale = C.Scale;
    const String ID = TxtParamsToString(L.Get(), P, TTextTransformParams{});
    Told.clear();
    TRef<TImage> I = TRef<TImage>::Adopt(S.Files.Host->OnLoadImageCallback(nullptr, ID));
    if (C.Drawn) {
      ASSERT_TRUE(I);
      EXPECT_TRUE(IsTextBitmapSizeAllowed(I->Width(), I->Height()));
      EXPECT_TRUE(Told.empty());
      continue;
    }
    if (I) {
      EXPECT_EQ(dynamic_cast<TTextBitmapStore*>(I->Store), nullptr);
    }
    ASSERT_FALSE(Told.empty());
    EXPECT_EQ(Told[0].rfind(u"text picture refused: ", 0), 0u) << WideStringToUTF8(Told[0]);
    EXPECT_NE(Told[0].find(*C.Limit), String::npos) << WideStringToUTF8(Told[0]);
  }
  LogOutProc = Saved;
}

TEST(SlideHostText, TextShadowsSingleAndPerGlyph) {
  TTextScene S;
  TRef<TStringList> L = MakeRef<TStringList>();
  L->Add(u"Hi");
  TTextParams P = DEFTEXTPARAMS;
  P.Scale = 0.5;
  TTextTransformParams Animated;
  Animated.TextTransform = true;
  for (bool Multi : {false, true}) {
    SCOPED_TRACE(Multi);
    TShadowParams SP;
    SP.ImageName = TxtParamsToString(L.Get(), P, Multi ? Animated : TTextTransformParams{});
    SP.CropRect = {0, 0, 20, 20};
    SP.SetMulti(Multi);
    TRef<TImage> I =
        TRef<TImage>::Adopt(S.Files.Host->OnLoadImageCallback(nullptr, ShadowParamsToString(SP)));
    ASSERT_TRUE(I && I->Store);
    // Per-glyph shadows travel as a list on their carrier picture: one per
    // glyph of "Hi".
    auto* List = I->Store->FindTag<TShadowList>();
    if (Multi) {
      ASSERT_TRUE(List);
      EXPECT_EQ(List->Items.size(), 2u);
    } else {
      EXPECT_FALSE(List);
      EXPECT_GT(I->Width(), 0);
    }
  }
}

TEST(SlideHostText, SizedTextIsABorderedBoxWithItsTextCentred) {
  TTextScene S;
  TRef<TImage> I = TRef<TImage>::Adopt(S.Files.Host->OnLoadImageCallback(nullptr, u"TextWithSize:400:100:Wide"));
  ASSERT_TRUE(I);
  EXPECT_EQ(I->Params.FileName, u"Sized Text Zaglushka");
  TBitmap* B = I->GetOriginalBitmap();
  ASSERT_TRUE(B);
  ASSERT_EQ(B->Width, 400);
  ASSERT_EQ(B->Height, 100);
  auto Px = [&](int32_t X, int32_t Y) {
    TFColorA C[1];
    B->GetPixels32(C, 0, X, Y, 1);
    return C[0];
  };
  // A 2-pixel light border (0.02 x 100), the inside dark.
  for (auto [X, Y] : {std::pair{0, 0}, {1, 50}, {399, 99}, {398, 50}, {200, 1}, {200, 98}})
    ExpectRGB(Px(X, Y), 170, 170, 170, "border " + std::to_string(X) + "," + std::to_string(Y), 0);
  for (auto [X, Y] : {std::pair{2, 2}, {397, 97}, {10, 50}, {200, 10}})
    ExpectRGB(Px(X, Y), 100, 100, 100, "inside " + std::to_string(X) + "," + std::to_string(Y), 0);
  // The text: light ink inside 90 % of the width or 20 % of the height,
  // centred both ways.
  int32_t L = 400, R = -1, T = 100, Bt = -1;
  for (int32_t Y = 2; Y < 98; ++Y)
    for (int32_t X = 2; X < 398; ++X)
      if (Px(X, Y).G > 150) {
        L = std::min(L, X), R = std::max(R, X), T = std::min(T, Y), Bt = std::max(Bt, Y);
      }
  ASSERT_GE(R, L);
  EXPECT_NEAR((L + R) / 2.0, 199.5, 3);
  EXPECT_NEAR((T + Bt) / 2.0, 49.5, 4);
  EXPECT_LE(Bt - T + 1, 22);
  // A box without area gives nothing.
  EXPECT_EQ(S.Files.Host->OnLoadImageCallback(nullptr, u"TextWithSize:0:100:x"), nullptr);
}

TEST(SlideHostText, ExeGUIDKeysTheGlyphStorage) {
  TRef<TFakeSource> Source = MakeRef<TFakeSource>();
  std::vector<uint8_t> Bytes(4);
  const int32_t Count = 3;
  std::memcpy(Bytes.data(), &Count, 4);
  for (char16_t C : std::u16string(u"K42")) Bytes.insert(Bytes.end(), {uint8_t(C), uint8_t(C >> 8)});
  Source->Files[u"ExeGUID"] = Bytes;
  TRef<TFileAccessor> A = MakeRef<TFileAccessor>(Source.Get());
  {
    TRef<TKivSlideHost> H =
        TRef<TKivSlideHost>::Adopt(new TKivSlideHost(A.Get(), false, u"", nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(GlyphStorage()->GetGUID(), u"K42");
  }
  TFakeHost Without;
  EXPECT_EQ(GlyphStorage()->GetGUID(), u"");
}

// ---- Drawn through the compositor ---------------------------------------------------------

constexpr int32_t TW = 320, TH = 180;

class TextDraw : public testing::Test, protected TSlideRender {
protected:
  TFakeHost Files{{TW, TH}};
  void SetUp() override { InstallTextServices(); }
  void TearDown() override {
    Close();
    Files.Host.Reset();
    GlyphStorage()->Clear();
  }
};

TEST_F(TextDraw, TitleEqualsTheProducersBitmapAtItsCorner) {
  Open(TW, TH,
       "[Main]\n[Slide]\nobject Container:Root\n"
       "  object Back:Box\n    Size=320,180\n    Color1=0,0,255\n"
       "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=100\n      ScaleY=100\n    end\n"
       "  end\n"
       "  object T:Text\n    Text=Hello\n    TextColor=255,255,0\n    ShadowEnable=0\n"
       "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=30\n      ScaleY=30\n    end\n"
       "  end\n"
       "end\n[Times]\nopt_slidescount=1\nopt_synchpos1=2000\n",
       Files.Host.Get());
  DrawAt(0);
  auto* T = dynamic_cast<TKivText*>(Slide->GetItem(1));
  ASSERT_TRUE(T && T->GetImage());
  TBitmap* B = T->GetImage()->GetOriginalBitmap();
  ASSERT_TRUE(B);
  // One bitmap pixel per slide pixel: the bitmap is made at the size shown.
  EXPECT_NEAR(T->Basis.XAxis.X, 1, 0.01);
  EXPECT_NEAR(T->Basis.YAxis.Y, 1, 0.01);
  // Slide point = origin + (bitmap point - O); O is the bitmap point on the
  // origin.
  const double Ox = -T->CornerOffset.X + T->GetGlyphOffset().X + T->GetOriginShift().X;
  const double Oy = -T->CornerOffset.Y + T->GetGlyphOffset().Y + T->GetOriginShift().Y;
  const double Dx = T->Basis.Origin.X - Ox, Dy = T->Basis.Origin.Y - Oy;
  // The origin shift puts bitmap pixels on slide pixels.
  EXPECT_NEAR(Dx, std::nearbyint(Dx), 0.01);
  EXPECT_NEAR(Dy, std::nearbyint(Dy), 0.01);
  const int32_t Cx = int32_t(std::nearbyint(Dx)), Cy = int32_t(std::nearbyint(Dy));
  int32_t Compared = 0, Inked = 0;
  for (int32_t Y = 0; Y < TH; ++Y)
    for (int32_t X = 0; X < TW; ++X) {
      const int32_t BX = X - Cx, BY = Y - Cy;
      TFColorA Src{0, 0, 0, 0};
      if (BX >= 0 && BY >= 0 && BX < B->Width && BY < B->Height) B->GetPixels32({&Src, 1}, 0, BX, BY, 1);
      // Yellow text over blue: straight alpha over the box.
      const int A = Src.A;
      const int R = (255 * A + 0 * (255 - A) + 127) / 255, G = R, Bl = (0 * A + 255 * (255 - A) + 127) / 255;
      const TFColorA Got = At(X, Y);
      if (std::abs(Got.R - R) > 2 || std::abs(Got.G - G) > 2 || std::abs(Got.B - Bl) > 2) {
        ADD_FAILURE() << "pixel " << X << "," << Y << " got " << int(Got.R) << "," << int(Got.G) << "," << int(Got.B)
                      << " want " << R << "," << G << "," << Bl;
        return;
      }
      ++Compared;
      Inked += A > 128;
    }
  EXPECT_EQ(Compared, TW * TH);
  EXPECT_GT(Inked, 300);
}

}  // namespace

namespace {

std::string TitleProject(const std::string& Extra) {
  return "[Main]\n[Slide]\nobject Container:Root\n"
         "  object Back:Box\n    Size=320,180\n    Color1=0,0,255\n"
         "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=100\n      ScaleY=100\n    end\n"
         "  end\n"
         "  object T:Text\n    Text=Hello\n    TextColor=255,255,0\n    ShadowEnable=0\n" +
         Extra +
         "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=30\n      ScaleY=30\n    end\n"
         "  end\n"
         "end\n[Times]\nopt_slidescount=1\nopt_synchpos1=2000\n";
}

TEST_F(TextDraw, AnimatedGlyphsFadeInAndRestWhereTheStillTextIs) {
  Open(TW, TH, TitleProject(""), Files.Host.Get());
  DrawAt(1000);
  std::vector<TFColorA> Still;
  for (int32_t Y = 0; Y < TH; ++Y)
    for (int32_t X = 0; X < TW; ++X) Still.push_back(At(X, Y));
  Close();
  Open(TW, TH, TitleProject("    TextTransform=1\n"), Files.Host.Get());
  auto* T = dynamic_cast<TKivText*>(Slide->GetItem(1));
  ASSERT_TRUE(T);
  // At the start of the in-effect every glyph is still transparent.
  DrawAt(0);
  ASSERT_TRUE(T->GetAnimator());
  EXPECT_EQ(T->GetAnimator()->GetCount(), 5);
  EXPECT_TRUE(T->GetTransAnimated());
  for (int32_t Y = 0; Y < TH; Y += 3)
    for (int32_t X = 0; X < TW; X += 3) ASSERT_NO_FATAL_FAILURE(ExpectRGB(At(X, Y), 0, 0, 255, "faded", 2));
  // Between the effects the glyphs rest where the still text's ink is.
  DrawAt(1000);
  int32_t Far = 0, Inked = 0;
  for (int32_t Y = 0; Y < TH; ++Y)
    for (int32_t X = 0; X < TW; ++X) {
      const TFColorA A = At(X, Y), B = Still[size_t(Y * TW + X)];
      Far += std::abs(A.R - B.R) > 8 || std::abs(A.G - B.G) > 8 || std::abs(A.B - B.B) > 8;
      Inked += B.R > 128;
    }
  EXPECT_GT(Inked, 300);
  EXPECT_EQ(Far, 0);
}

TEST_F(TextDraw, AnimatedGlyphsCastTheirOwnShadows) {
  Open(TW, TH,
       TitleProject("    TextTransform=1\n    ShadowEnable=1\n    ShadowColor=255,0,0\n    ShadowOpacity=100\n"
                    "    ShadowDistance=10\n    ShadowAngle=45\n"),
       Files.Host.Get());
  auto* T = dynamic_cast<TKivText*>(Slide->GetItem(1));
  ASSERT_TRUE(T);
  auto Red = [&] {
    int32_t N = 0;
    for (int32_t Y = 0; Y < TH; ++Y)
      for (int32_t X = 0; X < TW; ++X) {
        const TFColorA C = At(X, Y);
        N += C.R > 100 && C.G < 80;  // red over the blue box, not the yellow ink
      }
    return N;
  };
  DrawAt(0);
  EXPECT_EQ(Red(), 0) << "faded glyphs cast no shadow";
  DrawAt(1000);
  ASSERT_TRUE(T->GetShadow());
  EXPECT_EQ(T->GetShadow()->SubShadows.size(), 5u);
  EXPECT_GT(Red(), 500);
}

}  // namespace
