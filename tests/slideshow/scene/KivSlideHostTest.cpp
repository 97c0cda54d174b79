// The slide host: pseudo file names answered through the show's file
// source, the buttons folder, the show's "ExeGUID", video hosts and the
// progress callback.
#include <gtest/gtest.h>

#include "SceneFiles.h"
#include "SceneTestUtil.h"
#include "slideshow/scene/AbstractExtractorWrapper.h"
#include "slideshow/scene/KivSlideHost.h"

namespace {

// The host reads Visible through a callback that captures this, so a test can change the size
// after the host is built. The destructor drops the host first, while the fields its callbacks use
// are still there.
struct THostFixture {
  TRef<TFakeSource> Source = MakeRef<TFakeSource>();
  TRef<TFileAccessor> Accessor;
  TRef<TKivSlideHost> Host;
  TSize Visible{64, 36};
  std::vector<int32_t> ResourceAsks;

  explicit THostFixture(const String& Buttons = u"/show/buttons/") {
    Accessor = MakeRef<TFileAccessor>(Source.Get());
    Host = TRef<TKivSlideHost>::Adopt(new TKivSlideHost(
        Accessor.Get(), false, Buttons, [this] { return Visible; }, nullptr, nullptr, [this](int32_t Index) {
          ResourceAsks.push_back(Index);
          // PlainPicture returns a temporary reference that ends with this statement, so the image
          // is built on a duplicate.
          TBitmap* B = PlainPicture(8, 4, PF_BGR8, {10, 20, 30, 255})->Duplicate();
          return ALLOCIMAGEFROMBITMAP(B, true, u"resource");
        }));
  }
  ~THostFixture() { Host.Reset(); }
};

// Matching is exact to the letter and the space: "Mask: m.png" is a mask, while "Mask:m.png" and
// "mask: m.png" are plain names. CustomBtn and the effect prefixes have no space after the colon.
TEST(PseudoNames, PrefixesInOrderAndCaseSensitive) {
  const struct {
    const char16_t* Name;
    TPseudoNameKind Kind;
  } Cases[] = {
      {u"CustomBtn:x", pn_CustomButton}, {u"Button: b", pn_Button},       {u"Shadow: s", pn_Shadow},
      {u"Text: t", pn_Text},             {u"Mask: m.png", pn_Mask},       {u"PresetedMask:1", pn_PresetMask},
      {u"SlideEffectBuffer:", pn_EffectBuffer}, {u"EffectResource:3", pn_EffectResource},
      {u"TextWithSize:a", pn_TextWithSize}, {u"button: b", pn_None},      {u"Mask:m.png", pn_None},
      {u"mask: m.png", pn_None},          {u"photo.png", pn_None},         {u"", pn_None},
  };
  for (const auto& C : Cases) EXPECT_EQ(PseudoNameKind(C.Name), C.Kind) << String(C.Name).size();
}

TEST(SlideHost, ExeGUIDIsACountAndUTF16Text) {
  // Lays out a 4-byte count followed by UTF-16 code units without a terminator. Count is passed
  // apart from Text, so a case can give a count that is too small, too large or negative.
  auto Exe = [](int32_t Count, const std::u16string& Text) {
    std::vector<uint8_t> B(4);
    std::memcpy(B.data(), &Count, 4);
    const auto* P = reinterpret_cast<const uint8_t*>(Text.data());
    B.insert(B.end(), P, P + Text.size() * 2);
    return B;
  };
  const struct {
    std::vector<uint8_t> Bytes;
    String Key;
  } Cases[] = {
      {Exe(4, u"ab\u00e9d"), u"ab\u00e9d"},
      {Exe(2, u"abcd"), u"ab"},      // the count decides
      {Exe(5, u"abcd"), u""},        // shorter than its count
      {Exe(-1, u"abcd"), u""},
      {{1, 0}, u""},                 // no whole count
  };
  for (const auto& C : Cases) {
    TRef<TFakeSource> Source = MakeRef<TFakeSource>();
    // Filled before the host is built, so the test holds whether the key is read at construction
    // or on first use.
    Source->Files[u"ExeGUID"] = C.Bytes;
    TRef<TFileAccessor> A = MakeRef<TFileAccessor>(Source.Get());
    TRef<TKivSlideHost> H = TRef<TKivSlideHost>::Adopt(new TKivSlideHost(A.Get(), false, u"", nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(H->GetGlyphStorageKey(), C.Key);
  }
  // With no such file in the source, the key is empty and the host still works.
  THostFixture Missing;
  EXPECT_EQ(Missing.Host->GetGlyphStorageKey(), u"");
}

TEST(SlideHost, ButtonNamesStayInsideTheButtonsFolder) {
  // The folder's own separator decides the style of the result: a folder with backslashes gets
  // them throughout, and a missing last separator is added. "." parts and doubled separators drop
  // out. A name that climbs out with "..", starts at a root or names a drive gives an empty
  // result, as does an empty name.
  const struct {
    const char16_t* Folder;
    const char16_t* Name;
    const char16_t* Joined;
  } Cases[] = {
      {u"/show/buttons/", u"set1/ok.png", u"/show/buttons/set1/ok.png"},
      {u"/show/buttons", u"set1\\ok.png", u"/show/buttons/set1/ok.png"},
      {u"C:\\btn\\", u"set1/ok.png", u"C:\\btn\\set1\\ok.png"},
      {u"/show/buttons/", u"./set1//ok.png", u"/show/buttons/set1/ok.png"},
      {u"/show/buttons/", u"../secret.png", u""},
      {u"/show/buttons/", u"set1/../../secret.png", u""},
      {u"/show/buttons/", u"/etc/passwd", u""},
      {u"/show/buttons/", u"\\etc\\passwd", u""},
      {u"/show/buttons/", u"C:\\x.png", u""},
      {u"/show/buttons/", u"", u""},
  };
  for (const auto& C : Cases) EXPECT_EQ(JoinInsideFolder(C.Folder, C.Name), String(C.Joined)) << String(C.Name).size();

  THostFixture F;
  TRef<TImage> Ok = TRef<TImage>::Adopt(F.Host->GetButtonBitmap(u"set1\\ok.png"));
  EXPECT_TRUE(Ok);  // the accessor's placeholder
  EXPECT_FALSE(F.Host->GetButtonBitmap(u"../../etc/passwd"));
  // The refused name never reached the source.
  EXPECT_EQ(F.Source->Requests, std::vector<String>{u"/show/buttons/set1/ok.png"});
}

TEST(SlideHost, NamesWithoutAProducerAnswerNil) {
  // Asked directly, the host answers null for these names, even for those with a known prefix. The
  // accessor turns such an answer into its placeholder, having asked the source for the full name.
  THostFixture F;
  for (const char16_t* N :
       {u"CustomBtn:a", u"Button: b|0|0|0|0|0", u"photo.png"})
    EXPECT_EQ(F.Host->OnLoadImageCallback(nullptr, N), nullptr) << String(N).size();
  // Through the accessor such a name shows the placeholder.
  TRef<TImage> I = TRef<TImage>::Adopt(F.Accessor->GetImage(u"Button: b|0|0|0|0|0"));
  ASSERT_TRUE(I);
  EXPECT_EQ(F.Source->Requests.back(), u"Button: b|0|0|0|0|0");
}

TEST(SlideHost, EffectBufferHasTheVisibleSize) {
  THostFixture F;
  TRef<TImage> I = TRef<TImage>::Adopt(F.Host->OnLoadImageCallback(nullptr, u"SlideEffectBuffer:1"));
  ASSERT_TRUE(I);
  EXPECT_EQ(I->Params.FileName, u"zaglushka for slide-effect buffer");
  EXPECT_EQ(I->Width(), 64);
  EXPECT_EQ(I->Height(), 36);
  EXPECT_EQ(I->Params.PixelFormat, PF_BGR8);
  // The size is read anew for each request, so the change takes effect at once. A zero width gives
  // no picture.
  F.Visible = {0, 36};
  EXPECT_EQ(F.Host->OnLoadImageCallback(nullptr, u"SlideEffectBuffer:1"), nullptr);
}

TEST(SlideHost, EffectResourceReadsOneDigit) {
  THostFixture F;
  // The first digit is the resource index, and the next two numbers give the size of the result.
  // The resource is only 8 x 4, so finding its colour at (40, 20) shows that it was scaled up to
  // 64 x 36.
  TRef<TImage> I = TRef<TImage>::Adopt(F.Host->OnLoadImageCallback(nullptr, u"EffectResource:3, 64, 36, 1920, 1080"));
  ASSERT_TRUE(I);
  EXPECT_EQ(I->Params.FileName, u"effect resource");
  EXPECT_EQ(I->Width(), 64);
  EXPECT_EQ(I->Height(), 36);
  auto* B = dynamic_cast<TSysBitmap*>(I->Store->GetBitmap(0, PF_BGR8, TSysBitmap::Class()));
  ASSERT_TRUE(B);
  const TFColor P = B->Pixels24(20)[40];
  EXPECT_EQ(P.B, 10);
  EXPECT_EQ(P.G, 20);
  EXPECT_EQ(P.R, 30);
  // Asks for index 1, as the second digit is not read. The temporary reference frees the image at
  // once. The two names after it have no digit and must fail before any resource is asked for,
  // which the list of asks confirms.
  TRef<TImage>::Adopt(F.Host->OnLoadImageCallback(nullptr, u"EffectResource:12"));
  EXPECT_EQ(F.Host->OnLoadImageCallback(nullptr, u"EffectResource:x"), nullptr);
  EXPECT_EQ(F.Host->OnLoadImageCallback(nullptr, u"EffectResource:"), nullptr);
  EXPECT_EQ(F.ResourceAsks, (std::vector<int32_t>{3, 1}));
}

TEST(SlideHost, MaskTakesAlphaFromColourWhenThePictureHasNone) {
  THostFixture F;
  TRef<TSysBitmap> Pic = PlainPicture(2, 1, PF_BGR8, {0, 0, 0, 255});
  // Only the left pixel turns white. With no alpha in the picture, brightness becomes alpha: white
  // gives 255 and black gives 0.
  Pic->FillRect({0, 0, 1, 1}, {255, 255, 255, 255});
  F.Source->Pictures[u"m.png"] = Pic;
  TRef<TSysBitmap> WithAlpha = PlainPicture(2, 1, PF_BGRA8, {0, 0, 255, 128});
  F.Source->Pictures[u"a.png"] = WithAlpha;

  TRef<TImage> M = TRef<TImage>::Adopt(F.Accessor->GetImage(u"Mask: m.png"));
  ASSERT_TRUE(M);
  auto* B = dynamic_cast<TSysBitmap*>(M->Store->GetBitmap(0, PF_BGRA8, TSysBitmap::Class()));
  ASSERT_TRUE(B);
  EXPECT_EQ(B->Pixels32(0)[0].A, 255);
  EXPECT_EQ(B->Pixels32(0)[1].A, 0);
  // A picture with its own (not opaque) alpha keeps it.
  TRef<TImage> A = TRef<TImage>::Adopt(F.Accessor->GetImage(u"Mask: a.png"));
  auto* BA = dynamic_cast<TSysBitmap*>(A->Store->GetBitmap(0, PF_BGRA8, TSysBitmap::Class()));
  ASSERT_TRUE(BA);
  EXPECT_EQ(BA->Pixels32(0)[1].A, 128);
  EXPECT_EQ(BA->Pixels32(0)[1].R, 255);
  // Each mask takes two requests, first the full pseudo name and then the picture inside it.
  EXPECT_EQ(F.Source->Requests, (std::vector<String>{u"Mask: m.png", u"m.png", u"Mask: a.png", u"a.png"}));
}

TEST(SlideHost, VideoHostsAreFoundByExactName) {
  THostFixture F;
  TRef<TAbstractExtractorWrapper> W = MakeRef<TAbstractExtractorWrapper>();
  W->Name = u"0:{Clip}";
  F.Host->AddVideoHost(W.Get());
  EXPECT_EQ(W->Host, F.Host.Get());
  EXPECT_EQ(F.Host->FindVideoHost(u"0:{clip}"), nullptr);
  // FindVideoHost returns a counted reference, so the result has to be adopted or it would leak.
  // The name is compared with case, which is why "{clip}" finds nothing above.
  TRef<TAbstractExtractorWrapper> Found = TRef<TAbstractExtractorWrapper>::Adopt(F.Host->FindVideoHost(u"0:{Clip}"));
  EXPECT_EQ(Found.Get(), W.Get());  // with its own reference
  F.Host->RemVideoHost(W.Get());
  EXPECT_EQ(F.Host->FindVideoHost(u"0:{Clip}"), nullptr);
  EXPECT_EQ(W->Host, nullptr);
  // A wrapper still listed when the host goes is told so.
  F.Host->AddVideoHost(W.Get());
  F.Host.Reset();
  EXPECT_EQ(W->Host, nullptr);
}

// Kept at file scope because the callbacks are plain functions and cannot capture a counter.
// Returning false asks the pass to stop.
int32_t ProgressCalls = 0;
bool StopLoading(TRefObject*) {
  ++ProgressCalls;
  return false;
}
bool GoOn(TRefObject*) {
  ++ProgressCalls;
  return true;
}

TEST(SlideHost, ProgressAbortsTheVisibleSizePass) {
  THostFixture F;
  const std::string Body = "object A:Frame\nW=10\nH=10\n"
                           "object KeyPoint1:KeyPoint\nTime=0\nend\n"
                           "object KeyPoint2:KeyPoint\nTime=500\nend\n"
                           "object KeyPoint3:KeyPoint\nTime=900\nend\nend\n";
  const TLoadCallBack Saved = LoadCallBack;
  // The pass reports once for each of the three keyframes: going on gives 3 calls, and stopping at
  // the first gives 1.
  for (auto [Callback, Calls] : {std::pair{&GoOn, 3}, std::pair{&StopLoading, 1}}) {
    TTestFactory Factory;
    TRef<TIniFile> Ini = IniFromText("[Main]\n[Slide]\nobject Container:Root\n" + Body +
                                     "end\n[Times]\nopt_slidescount=1\nopt_synchpos1=1000\n");
    TRef<TKivSlide> Slide = TRef<TKivSlide>::Adopt(new TKivSlide(F.Host.Get(), 0, nullptr));
    Slide->LoadNew(Ini->FindSection(u"Main"), Ini->FindSection(u"Slide"), Ini->FindSection(u"Times"), false, 0, false,
                   0, 0);
    Slide->SetSize({200, 200});
    // Reset right before the callback is installed, so only VisSizeUpdate is counted. The saved
    // callback is put back before the checks because it is global.
    ProgressCalls = 0;
    LoadCallBack = Callback;
    Slide->VisSizeUpdate({200, 200});
    LoadCallBack = Saved;
    EXPECT_EQ(ProgressCalls, Calls);
    // Starts as true to show that OnProgress, with no callback installed, writes false and does
    // not just leave the value alone.
    bool Abort = true;
    LoadCallBack = nullptr;
    F.Host->OnProgress(nullptr, Abort);
    LoadCallBack = Saved;
    EXPECT_FALSE(Abort);
  }
}

TEST(SlideHost, OwnedAccessorGoesWithTheHost) {
  TRef<TFakeSource> Source = MakeRef<TFakeSource>();
  auto* A = new TFileAccessor(Source.Get());
  // The second argument makes the host own the accessor, so the test may give up its reference
  // while the host goes on using it.
  auto* H = new TKivSlideHost(A, true, u"", nullptr, nullptr, nullptr, nullptr);
  A->Free();  // the host holds the last reference
  EXPECT_EQ(H->GetAccessor(), A);
  H->Free();  // the leak check fails if the accessor stays
  // The host's callback left the source with it.
  TRef<TFileAccessor> B = MakeRef<TFileAccessor>(Source.Get());
  TRef<TImage> I = TRef<TImage>::Adopt(B->GetImage(u"SlideEffectBuffer:"));
  ASSERT_TRUE(I);
  EXPECT_NE(I->Params.FileName, u"zaglushka for slide-effect buffer");
}

}  // namespace
