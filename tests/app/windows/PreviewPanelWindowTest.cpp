// The preview panel in a real window on the GL back end: a clip put into
// the one-video project plays, pauses, stops back at the last pause and
// reaches its end; the panel's paused pictures are probed against the
// encoder's draw proxy picture of the same project and time (+-1/255); a
// project with a title over the clip shows the title.
#include "app/windows/JXViewerPanel.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../media/ffmpeg/TestClips.h"
#include "../../slideshow/viewer/ViewerProxyFrame.h"
#include "SDLTestSupport.h"
#include "StateWait.h"
#include "StyledWindowTestSupport.h"
#include "files/MemoryStream.h"
#include "ini/IniFile.h"
#include "media/clips/ClipObjectsStartup.h"
#include "media/ffmpeg/FFmpegStartup.h"
#include "media/playback/MusicPlayer.h"
#include "media/playback/PlaybackClock.h"
#include "media/sources/FrameSourceStartup.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/formservices/ServiceForm.h"
#include "slideshow/player/KivEngine.h"
#include "slideshow/viewer/FrameShowViewer.h"
#include "toolkit/controls/FrameMediaButton.h"
#include "toolkit/controls/FrameMediaTracker.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/FrameCaption.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "graphics/vectortext/GlyphCache.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/imagery/VectorTextProducer.h"
#include "TestPaths.h"
#include "base/UTF8.h"

#if defined(__SANITIZE_ADDRESS__)
// SDL's audio buffers live until the process's sound device closes.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libSDL2-2.0.so\n";
}
#endif

namespace {

std::atomic<uint32_t> PreviewPanelNow{500000};
uint32_t PreviewPanelTick() { return PreviewPanelNow.load(); }

constexpr int32_t PanelW = 400, PanelH = 340;

struct PreviewPanelWindow : testing::Test {
  TDrawFormServices* Services = nullptr;
  TSDLFormController* C = nullptr;
  TJXViewerPanel* Panel = nullptr;
  std::vector<uint32_t> Shown;
  int32_t ShownW = 0, ShownH = 0;
  static inline TDrawFrameForm* Keeper = nullptr;
  static inline TTestClips* Clips = nullptr;
  static inline std::string Clip;

  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    sdltest::PrepareStyledWindowSuite();
    InstallDrawFormServices();
    Keeper = new TDrawFrameForm(ddm_Hardware);
    ASSERT_TRUE(FFmpegInit(FFLibrariesWithFilters));
    InstallFFmpegMedia();
    InstallFFmpegFrameSource();
    InstallClipObjects();
    Clips = new TTestClips;
    Clip = Clips->Make("focused.mp4", TestSource("320x240", "25", "2") + " -c:v libx264 -pix_fmt yuv420p");
    ASSERT_FALSE(Clip.empty());
    // What the first show makes for the process is made outside the counts.
    PreviewPanelWindow First;
    First.SetUp();
    First.OpenClip();
    std::vector<uint32_t> Warm;
    RenderViewerProxyFrame(First.ProjectText(), PanelW, PanelH - CJXMEDIABARHEIGHT, 0, Warm);
    First.TearDown();
  }
  static void TearDownTestSuite() {
    delete Clips;
    TRefObject::Free(Keeper);
    Keeper = nullptr;
    sdltest::PumpSDL(2);
  }
  void TestBody() override {}

  void SetUp() override {
    PreviewPanelNow = 500000;
    PlaybackTickFunc = &PreviewPanelTick;
    MusicAlloc = nullptr;  // no sound: the engine runs on the tick
    DefTimerMode = true;
    Services = dynamic_cast<TDrawFormServices*>(AllocFrameForm(ffs_Standard, false));
    ASSERT_NE(Services, nullptr);
    C = dynamic_cast<TSDLFormController*>(Services->Form->Controller);
    Services->SetBoundsRect(Rect(40, 40, 40 + PanelW, 40 + PanelH));
    Services->SetClientSize(PanelW, PanelH);
    Panel = new TJXViewerPanel(Services->Root->AddFrame(), [] { return double(PreviewPanelTick()); });
    DefTimerMode = false;
    Panel->SetBoundsRect(Rect(0, 0, PanelW, PanelH));
    Services->Show();
    sdltest::PumpSDL(5);
  }
  void TearDown() override {
    TRefObject::Free(Panel);
    if (Services) Services->Free();
    sdltest::PumpSDL(3);
    PlaybackTickFunc = &TimeGetTime;
    // Glyphs a shown text laid out go with the test.
    GlyphStorage()->Clear();
  }
  template <class F>
  testing::AssertionResult PumpUntil(F Cond, const std::string& State = "the state asked for") {
    return testwait::WaitFor(State, Cond, [] { sdltest::PumpSDL(1); });
  }
  TKivEngine* Engine() { return Panel->Viewer->GetEngine(); }
  void OpenClip() {
    Panel->OpenVideoFile(SysPathToString(Clip));
    ASSERT_TRUE(Panel->IsInited());
    ASSERT_NE(Engine(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Engine()->GetDrawn() && Engine()->ReadyPreload() && Panel->GetLength() > 0; }));
  }
  // The project the panel plays, as text without the byte-order mark.
  std::string ProjectText() {
    TRef<TStringStream> S = MakeRef<TStringStream>();
    EXPECT_TRUE(Panel->SampleProject->SaveToStream(S.Get(), false));
    std::string T = S->GetDataString();
    if (T.rfind("\xEF\xBB\xBF", 0) == 0) T.erase(0, 3);
    return T;
  }
  void Capture(const std::string& Name) {
    sdltest::PumpSDL(4);
    ASSERT_TRUE(CaptureViewPixels(C->View, ShownW, ShownH, Shown));
    sdltest::WritePortablePixmap(testing::TempDir() + Name, ShownW, ShownH, Shown);
  }
  // The viewer shows the draw proxy's picture of the project at T: probes
  // over the clip's picture (the 4:3 clip placed into the 16:9 project,
  // which the 4:3 viewer shows between bars of its own grey).
  void ExpectViewerShows(int32_t T, const std::string& What) {
    const int32_t VW = Panel->Viewer->Width, VH = Panel->Viewer->Height;
    std::vector<uint32_t> Want;
    ASSERT_TRUE(RenderViewerProxyFrame(ProjectText(), VW, VH, T, Want)) << What;
    const TPoint Probes[] = {{VW / 2, VH / 2}, {VW / 3, VH / 2}, {2 * VW / 3, VH / 3 + 10}, {VW / 2, VH / 4 + 10},
                             {VW / 4 + 10, 2 * VH / 3}, {VW / 2 + 37, VH / 2 + 53}};
    for (const TPoint& P : Probes)
      sdltest::ExpectPixelNear(Shown, ShownW, P.X, P.Y, Want[size_t(P.Y * VW + P.X)],
                               What + " at " + std::to_string(T) + " ms");
  }
  // Runs the test clock in 35 ms steps until the panel reports at least T
  // (steps that leave the clip's 40 ms frames unaligned, so a pause lands
  // inside a frame rather than on the edge between two).
  testing::AssertionResult PlayUntil(int32_t T) {
    return testwait::WaitFor("the show at " + std::to_string(T) + " ms", [&] { return Panel->CurrentPos >= T; }, [] {
      PreviewPanelNow += 35;
      sdltest::PumpSDL(1);
    });
  }
};

TEST_F(PreviewPanelWindow, PlaysTheFocusedClipInTheSampleProject) {
  OpenClip();
  EXPECT_EQ(Panel->GetLength(), 2000);
  EXPECT_TRUE(Panel->GetPaused());
  EXPECT_EQ(Panel->PlayButton->BtnIndex, CJXGLYPH_PLAY);
  EXPECT_EQ(Panel->PosText->GetText(), u"00:00.000");
  EXPECT_EQ(Panel->LengthText->GetText(), u"00:02");
  EXPECT_TRUE(Panel->Slider->GetEnabled());
  EXPECT_EQ(Panel->SampleProject->ReadInteger(u"Times", u"opt_synchpos1", 0), 2000);
  Capture("preview-panel-start.ppm");
  ExpectViewerShows(0, "the clip's first frame");

  // Playing on the clock, then paused: the picture is the project's at the
  // reported time.
  Panel->SetPaused(false);
  EXPECT_EQ(Panel->PlayButton->BtnIndex, CJXGLYPH_PAUSE);
  ASSERT_TRUE(PlayUntil(600));
  Panel->SetPaused(true);
  const int32_t At = Panel->CurrentPos;
  ASSERT_NE(At % 40, 0) << At;
  EXPECT_EQ(Panel->PausedPos, At);
  ASSERT_TRUE(PumpUntil([&] { return Engine()->ReadyPreload(); }));
  Capture("preview-panel-paused.ppm");
  ExpectViewerShows(At, "paused while playing");

  // Playing on and stopping goes back to the pause, paused.
  Panel->SetPaused(false);
  ASSERT_TRUE(PlayUntil(At + 400));
  Panel->StopPlay();
  EXPECT_TRUE(Panel->GetPaused());
  ASSERT_TRUE(PumpUntil([&] { return Panel->CurrentPos == At && Engine()->ReadyPreload(); }));
  EXPECT_EQ(Panel->PosText->GetText(), JXTimeText(At, true));

  // Reaching the end pauses with the play glyph.
  Panel->SetPaused(false);
  ASSERT_TRUE(PlayUntil(2000));
  sdltest::PumpSDL(3);
  EXPECT_TRUE(Panel->GetPaused());
  EXPECT_EQ(Panel->PlayButton->BtnIndex, CJXGLYPH_PLAY);
  Capture("preview-panel-end.ppm");
}

// The show pauses at its end, and its paused position is the end: Play
// there (the button's click, a click on the picture, Space) plays it again
// from its start, and Stop then goes back to the start.
TEST_F(PreviewPanelWindow, PlayAtTheEndPlaysAgainFromTheStart) {
  OpenClip();
  Panel->TogglePause();
  ASSERT_TRUE(PlayUntil(2000));
  sdltest::PumpSDL(3);
  ASSERT_TRUE(Panel->GetPaused());
  Panel->StopPlay();
  EXPECT_EQ(Panel->CurrentPos, 2000) << "Stop after the end stays at the end";
  Panel->TogglePause();
  EXPECT_FALSE(Panel->GetPaused());
  EXPECT_EQ(Panel->PlayButton->BtnIndex, CJXGLYPH_PAUSE);
  EXPECT_EQ(Panel->CurrentPos, 0);
  ASSERT_TRUE(PlayUntil(600));
  EXPECT_FALSE(Panel->GetPaused());
  EXPECT_LT(Panel->CurrentPos, 2000);
  Panel->StopPlay();
  ASSERT_TRUE(PumpUntil([&] { return Panel->CurrentPos == 0 && Engine()->ReadyPreload(); }));
  EXPECT_TRUE(Panel->GetPaused());
  Capture("preview-panel-replayed-stopped.ppm");
  ExpectViewerShows(0, "stopped after playing again");
  // Paused inside the show, Play goes on from there.
  Panel->TogglePause();
  ASSERT_TRUE(PlayUntil(300));
  Panel->TogglePause();
  const int32_t At = Panel->CurrentPos;
  Panel->TogglePause();
  EXPECT_EQ(Panel->CurrentPos, At);
  Panel->SetPaused(true);
}

TEST_F(PreviewPanelWindow, ShowsTheTitleOverTheClip) {
  InstallGeneratedImagery();
  OpenClip();
  // The encode test's project (tests/data/app/encoder) on this clip.
  auto ReadData = [](const std::string& Name) {
    std::ifstream F(std::string(TestDataDir()) + "/app/encoder/" + Name);
    std::stringstream S;
    S << F.rdbuf();
    return S.str();
  };
  std::string Project = ReadData("title.kivx.in");
  Project.replace(Project.find("@DIR@/clip.mkv"), 14, Clip);
  Project.replace(Project.find("@TITLE@"), 7, ReadData("title-object.txt"));
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString(Project));
  TRef<TFileAccessor> Accessor = TRef<TFileAccessor>::Adopt(AllocRealFileAccessor());
  Panel->Open(Accessor.Get(), Ini.Get(), 0, true);
  ASSERT_TRUE(Panel->IsInited());
  ASSERT_TRUE(PumpUntil([&] { return Engine()->GetDrawn() && Engine()->ReadyPreload(); }, "the titled show drawn"));
  const int32_t VW = Panel->Viewer->Width, VH = Panel->Viewer->Height;
  std::vector<uint32_t> Want;
  ASSERT_TRUE(RenderViewerProxyFrame(Project, VW, VH, 0, Want));
  // The title's white ink in the middle third of the picture: every such
  // pixel of the encoder's picture is shown alike. The title's bitmap is
  // made beside the drawing, so a first frame may come without it: the
  // view is looked at until it shows the title (or the guard ends it).
  auto InkPixels = [&] {
    std::vector<std::pair<int32_t, int32_t>> Ink;
    for (int32_t Y = VH / 3; Y < 2 * VH / 3; ++Y)
      for (int32_t X = VW / 4; X < 3 * VW / 4; ++X) {
        const uint32_t W = Want[size_t(Y * VW + X)];
        if ((W & 0xFF) >= 250 && (W >> 8 & 0xFF) >= 250 && (W >> 16 & 0xFF) >= 250) Ink.emplace_back(X, Y);
      }
    return Ink;
  };
  const auto Ink = InkPixels();
  EXPECT_GT(Ink.size(), 100u);
  auto ShowsTheInk = [&] {
    Capture("preview-panel-title.ppm");
    for (const auto& [X, Y] : Ink) {
      const uint32_t Got = Shown[size_t(Y) * size_t(ShownW) + size_t(X)], W = Want[size_t(Y * VW + X)];
      for (int S = 0; S < 24; S += 8)
        if (std::abs(int((Got >> S) & 255) - int((W >> S) & 255)) > 1) return false;
    }
    return true;
  };
  EXPECT_TRUE(testwait::WaitFor("the title shown", ShowsTheInk, [] { sdltest::PumpSDL(1); }));
  for (const auto& [X, Y] : Ink) {
    sdltest::ExpectPixelNear(Shown, ShownW, X, Y, Want[size_t(Y * VW + X)], "the title's ink");
    if (HasFailure()) return;
  }
}

TEST_F(PreviewPanelWindow, AFileThatIsNoVideoLeavesTheControlsDisabled) {
  TTestClips Local;
  const std::string Text = Local.Write("notes.txt", "no video here");
  Panel->OpenVideoFile(SysPathToString(Text));
  sdltest::PumpSDL(5);
  EXPECT_EQ(Panel->GetLength() > 0, false);
  EXPECT_FALSE(Panel->Slider->GetEnabled());
  EXPECT_FALSE(Panel->PlayButton->GetEnabled());
  EXPECT_EQ(Panel->PosText->GetText(), u"00:00.000");
  EXPECT_EQ(Panel->LengthText->GetText(), u"00:00");
}

}  // namespace
