// The video clip object on slides of a show: shared wrappers per clip and
// show repetition, the placeholder of a clip without video, the main-object
// lookups and the size of anamorphic and turned video.
#include <gtest/gtest.h>

#include <string>

#include "../../slideshow/SlideIniUtil.h"
#include "../ffmpeg/TestClips.h"
#include "ClipTestMedia.h"
#include "base/UTF8.h"
#include "media/clips/ExtractorWrapper.h"
#include "media/clips/KivVideo.h"
#include "media/sources/VideoFrameExtractor.h"
#include "slideshow/animation/ObjectProps.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/scene/KivImage.h"
#include "slideshow/scene/KivSlide.h"
#include "slideshow/scene/KivSlideHost.h"

namespace {

class KivVideoObjects : public testing::Test {
protected:
  static void SetUpTestSuite() {
    InstallClipTestMedia();
    Clips = new TTestClips();
    Clip = Clips->Make("clip.mkv", TestSource("64x48", "25", "0.4") + " -pix_fmt yuv420p -c:v ffv1");
    Wide = Clips->Make("wide.mkv", TestSource("64x48", "25", "0.2") + " -aspect 16:9 -pix_fmt yuv420p -c:v ffv1");
  }
  static void TearDownTestSuite() { delete std::exchange(Clips, nullptr); }

  void SetUp() override {
    Factory = MakeRef<TVideoFrameFactory>();
    Accessor = MakeRef<TFileAccessor>(TRef<TFileSource>::Adopt(new TRealFileSource()).Get());
  }
  void TearDown() override {
    Slides.clear();
    Host.Reset();
    Factory->CleanupFreeList(true);
  }

  // The project: [Tracks] with Tracks, one slide with Objects in its root.
  void Load(const std::string& Tracks, const std::string& Objects) {
    Ini = IniFromText("[Main]\n[Tracks]\n" + Tracks + "[Slide]\nobject Container:Root\n" + Objects +
                      "end\n[Times]\nopt_slidescount=1\nopt_synchpos1=400\n");
    Host = TRef<TKivSlideHost>::Adopt(new TKivSlideHost(
        Accessor.Get(), false, u"", nullptr, [this] { return Factory.Get(); },
        [this](const String& S) -> TIniList* { return Ini->FindSection(S); }, nullptr));
  }
  // A slide of the show in repetition Pass.
  TKivSlide* AddSlide(int32_t Pass) {
    Slides.push_back(TRef<TKivSlide>::Adopt(new TKivSlide(Host.Get(), Pass, nullptr)));
    TKivSlide* S = Slides.back().Get();
    S->LoadNew(Ini->FindSection(u"Main"), Ini->FindSection(u"Slide"), Ini->FindSection(u"Times"), true, 0, false, 0,
               0);
    S->SetSize({320, 240});
    return S;
  }
  static TKivVideo* Find(TKivObject* O, const char* Name) {
    if (O->Name.View() == Name) return dynamic_cast<TKivVideo*>(O);
    for (int32_t I = 0; I < O->GetCount(); ++I)
      if (TKivVideo* V = Find(O->GetItem(I), Name)) return V;
    return nullptr;
  }
  static std::string Video(const char* Name, const std::string& Keys) {
    return std::string("object ") + Name + ":Video\n" + Keys + "object KeyPoint1:KeyPoint\nTime=0\nend\nend\n";
  }

  static TTestClips* Clips;
  static std::string Clip, Wide;
  TRef<TVideoFrameFactory> Factory;
  TRef<TFileAccessor> Accessor;
  TRef<TIniFile> Ini;
  TRef<TKivSlideHost> Host;
  std::vector<TRef<TKivSlide>> Slides;
};
TTestClips* KivVideoObjects::Clips = nullptr;
std::string KivVideoObjects::Clip, KivVideoObjects::Wide;

TEST_F(KivVideoObjects, OneWrapperPerClipAndRepetition) {
  Load("object C1:VideoClip\nClipGUID={C1}\nFileName=" + Clip + "\nDuration=400\nend\n",
       Video("A", "ClipGUID={C1}\nFileName=" + Clip + "\n") + Video("B", "ClipGUID={c1}\nFileName=" + Clip + "\n") +
           Video("C", "GUID={GC}\nFileName=" + Clip + "\n") +
           Video("D", "GUID={GD}\nClipGUID={Gone}\nFileName=" + Clip + "\n"));
  TKivSlide* S0 = AddSlide(0);
  TKivVideo *A = Find(S0, "A"), *B = Find(S0, "B"), *C = Find(S0, "C"), *D = Find(S0, "D");
  ASSERT_TRUE(A && B && C && D);
  ASSERT_NE(A->Wrapper, nullptr);
  EXPECT_EQ(A->Wrapper->Name, u"0:{C1}");
  EXPECT_EQ(A->Wrapper->ClipIdent, u"{C1}");
  EXPECT_EQ(A->Wrapper->State, TExtractorWrapper::st_Ready);
  ASSERT_NE(A->GetExtractor(), nullptr);
  // "{c1}" names the same project clip, but the wrapper key is the text as
  // written, so B keeps a wrapper of its own.
  EXPECT_NE(B->Wrapper, A->Wrapper);
  // Objects of their own are keyed by their own GUID; a GUID naming no
  // project clip is dropped.
  EXPECT_EQ(C->Wrapper->Name, u"0:{GC}");
  EXPECT_TRUE(D->ClipGUID.empty());
  EXPECT_EQ(D->Wrapper->Name, u"0:{GD}");
  EXPECT_NE(C->Wrapper, D->Wrapper);

  // The same slide again in the same repetition shares the wrappers (the
  // clip decodes on); the next repetition gets new ones.
  TKivSlide* Again = AddSlide(0);
  EXPECT_EQ(Find(Again, "A")->Wrapper, A->Wrapper);
  EXPECT_EQ(Find(Again, "C")->Wrapper, C->Wrapper);
  TKivSlide* Next = AddSlide(1);
  EXPECT_NE(Find(Next, "A")->Wrapper, A->Wrapper);
  EXPECT_EQ(Find(Next, "A")->Wrapper->Name, u"1:{C1}");

  // The wrapper leaves the host with its last object.
  Slides.erase(Slides.begin());
  TAbstractExtractorWrapper* Still = Host->FindVideoHost(u"0:{C1}");
  EXPECT_NE(Still, nullptr);
  TRefObject::Free(Still);
  Slides.erase(Slides.begin());
  EXPECT_EQ(Host->FindVideoHost(u"0:{C1}"), nullptr);
  TAbstractExtractorWrapper* Next1 = Host->FindVideoHost(u"1:{C1}");
  EXPECT_NE(Next1, nullptr);
  TRefObject::Free(Next1);
}

TEST_F(KivVideoObjects, RereadKeepsTheWrapperUnlessTheClipChanges) {
  Load("object C1:VideoClip\nClipGUID={C1}\nFileName=" + Clip + "\nend\n",
       Video("A", "FileName=" + Clip + "\nDuration=400\n"));
  TKivVideo* A = Find(AddSlide(0), "A");
  TExtractorWrapper* W = A->Wrapper;
  A->RereadParams(false);
  EXPECT_EQ(A->Wrapper, W);
  A->Props->Ini->SetString(u"ClipGUID", u"{C1}");
  A->RereadParams(false);
  EXPECT_NE(A->Wrapper, W);
  EXPECT_EQ(A->Wrapper->Name, u"0:{C1}");
}

TEST_F(KivVideoObjects, ClipWithoutVideoShowsThePlaceholder) {
  const std::string Missing = Clips->Path("missing.mkv");
  Load("", Video("A", "FileName=" + Missing + "\nDuration=400\n") + Video("B", "FileName=" + Clip + "\n"));
  TKivSlide* S = AddSlide(0);
  TKivVideo* A = Find(S, "A");
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->Wrapper->State, TExtractorWrapper::st_NoVideo);
  EXPECT_EQ(A->GetExtractor(), nullptr);
  ASSERT_NE(A->ErrorImage, nullptr);
  EXPECT_EQ(A->Size.cx, A->ErrorImage->Width());
  EXPECT_EQ(A->Size.cy, A->ErrorImage->Height());
  EXPECT_EQ(A->GetOrigSize(), (TSize{0, 0}));
  EXPECT_EQ(A->GetFileName(), SysPathToString(Missing));
  // Drawing without video or without a drawer never raises.
  S->SetTime(100, false, true);
  S->DrawTo(nullptr);
  // A clip without a duration has no video to show either.
  TKivVideo* B = Find(S, "B");
  EXPECT_EQ(B->Timing.Duration, 0);
  EXPECT_EQ(B->ErrorImage, nullptr);
}

TEST_F(KivVideoObjects, MainObjectLookups) {
  Load("", Video("A", "FileName=" + Clip + "\nImageIndex=2\n") + Video("B", "FileName=" + Wide + "\n"));
  TKivSlide* S = AddSlide(0);
  String Name;
  TSize Size;
  EXPECT_EQ(FINDMAINOBJECT(S, Name, Size), Find(S, "A"));
  EXPECT_EQ(Name, SysPathToString(Clip));
  EXPECT_EQ(Size, (TSize{64, 48}));
  EXPECT_EQ(FINDMAINOBJECTWITHINDEX(S, 2, Name, Size), Find(S, "A"));
  EXPECT_EQ(FINDMAINOBJECTWITHINDEX(S, 3, Name, Size), nullptr);
}

TEST_F(KivVideoObjects, AnamorphicAndTurnedSizes) {
  Load("", Video("W", "FileName=" + Wide + "\n") + Video("T", "FileName=" + Clip + "\nAutoRotate=1\nVideoRotateAngle=90\n") +
               Video("N", "FileName=" + Clip + "\nVideoRotateAngle=90\n") +
               Video("B", "FileName=" + Clip + "\nEnableBorder=1\nBorderWidth=10\n"));
  TKivSlide* S = AddSlide(0);
  TKivVideo* W = Find(S, "W");
  EXPECT_NEAR(W->PixelAspect, 48 * 1.777778 / 64, 1e-9);
  EXPECT_NEAR(W->Size.cx, 64 * W->PixelAspect, 1e-3);
  EXPECT_FLOAT_EQ(W->Size.cy, 48);
  TKivVideo* T = Find(S, "T");
  EXPECT_EQ(T->GetRotation(), 90);
  EXPECT_FLOAT_EQ(T->Size.cx, 48.f * 48 / 64);
  EXPECT_FLOAT_EQ(T->Size.cy, 48);
  // Without "AutoRotate" the angle does nothing.
  TKivVideo* N = Find(S, "N");
  EXPECT_EQ(N->GetRotation(), 0);
  EXPECT_FLOAT_EQ(N->Size.cx, 64);
  TKivVideo* B = Find(S, "B");
  EXPECT_GT(B->BorderOffset.X, 0);
  EXPECT_FLOAT_EQ(B->Size.cx, 64 + 2 * B->BorderOffset.X);
  EXPECT_FLOAT_EQ(B->Size.cy, 48 + 2 * B->BorderOffset.Y);
}

}  // namespace

namespace {

// While encoding, each draw waits for the frame of its time: the clip placed
// at 200 ms on the slide, trimmed to start at 120 ms of the video, shows its
// first frame before its place and half a frame ahead inside it.
TEST_F(KivVideoObjects, EncodingFollowsTheSlideTime) {
  Load("", Video("A", "FileName=" + Clip + "\nStartKIVTime=200\nStartVideoTime=120\nDuration=200\n"));
  Host->ForEncoding = true;
  TKivSlide* S = AddSlide(0);
  TKivVideo* A = Find(S, "A");
  ASSERT_NE(A->GetExtractor(), nullptr);
  EXPECT_DOUBLE_EQ(A->LocalTime2ExtractorTime(0), 120);
  EXPECT_DOUBLE_EQ(A->LocalTime2ExtractorTime(250), 170);
  EXPECT_DOUBLE_EQ(A->LocalTime2ExtractorTime(1000), 320);
  struct {
    double SlideTime, FrameStart;
  } const Steps[] = {{0, 120}, {100, 120}, {200, 120}, {219, 120}, {221, 160}, {300, 240}, {379, 280}, {399, 320}, {600, 320}};
  for (const auto& Step : Steps) {
    S->SetTime(Step.SlideTime, false, true);
    S->DrawTo(nullptr);
    TVideoFrame* F = A->GetExtractor()->GetFrame(0);
    ASSERT_NE(F, nullptr) << Step.SlideTime;
    EXPECT_DOUBLE_EQ(F->Info.StartTime, Step.FrameStart) << Step.SlideTime;
  }
}

}  // namespace
