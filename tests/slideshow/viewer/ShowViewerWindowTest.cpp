// The show viewer in a real window on the test display: the engine's frames
// land in the panel's rectangle of the window's framebuffer and match the
// encoder's picture of the same show time (drawn through the draw proxy
// offscreen) within 1/255; playing on the test clock, a pause holds the
// frame, a seek shows its target, the show's end is reported, and a click
// on a slide's button goes through the overlay to the host.
#include "slideshow/viewer/FrameShowViewer.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "../SlideIniUtil.h"
#include "StateWait.h"
#include "ViewerProxyFrame.h"
#include "../../media/ffmpeg/TestClips.h"
#include "SDLInputSupport.h"
#include "SDLTestSupport.h"
#include "StyledWindowTestSupport.h"
#include "media/clips/ClipObjectsStartup.h"
#include "media/ffmpeg/FFMpegAudioSource.h"
#include "media/ffmpeg/FFmpegStartup.h"
#include "media/playback/MusicPlayer.h"
#include "media/playback/WaveOut.h"
#include "media/sources/FrameSourceStartup.h"
#include "media/playback/PlaybackClock.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/formservices/ServiceForm.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/player/KivDrawController.h"
#include "slideshow/player/KivEngine.h"
#include "slideshow/player/KivThreads.h"

#if defined(__SANITIZE_ADDRESS__)
// The suppressions of every test executable, and SDL's audio driver, whose
// buffers SDL frees only when the process's sound device closes, which it
// never does.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libSDL2-2.0.so\n";
}
#endif

namespace {

std::atomic<uint32_t> ViewerTestNow{300000};
uint32_t ViewerTestTick() { return ViewerTestNow.load(); }

// The panel's place in the window and its size.
constexpr int32_t ViewerX = 40, ViewerY = 30, ViewerW = 320, ViewerH = 240;

// A 16:9 show on a 4:3 panel (bars above and below in the hider colour
// 0x336699): a red slide with a button in its middle that goes to slide 2,
// a dissolve of 1000 ms into a green slide, 10 s in all, stopping at the
// end.
std::string ViewerTestShow() {
  return "[Main]\nopt_scr_width=64\nopt_scr_height=36\nopt_scr_hidercolor=3368601\nopt_repeat=stop\n"
         "[Times]\nopt_slidescount=2\nopt_synchpos1=5000\nopt_synchpos2=10000\n"
         "[Slide1]\nbstyle=1\nbcolor=255\nobject TheEffect:AnEffect\n  ref=dissolve\n  time=1000\nend\n"
         "object Container:Root\nobject Btn:Box\nSize=32,18\nAction=gotoslide(2)\nFillColor=16776960\n"
         "object KeyPoint1:KeyPoint\nTime=0\nScaleX=25\nScaleY=25\nend\nend\nend\n"
         "[Slide2]\nbstyle=1\nbcolor=65280\nobject TheEffect:AnEffect\n  ref=dissolve\n  time=1000\nend\n";
}

struct ShowViewerWindow : testing::Test {
  TDrawFormServices* Services = nullptr;
  TSDLFormController* C = nullptr;
  TFrameShowViewer* Viewer = nullptr;
  std::vector<std::string> Reports;
  std::vector<uint32_t> Shown;
  int32_t ShownW = 0, ShownH = 0;
  std::string ShowText = ViewerTestShow();

  // A hidden form lives through the suite: the application ends when its
  // last form goes, and the timers stay bound to this application.
  static inline TDrawFrameForm* Keeper = nullptr;
  static void SetUpTestSuite() {
    sdltest::PrepareStyledWindowSuite();
    InstallDrawFormServices();
    Keeper = new TDrawFrameForm(ddm_Hardware);
    // The clip show: FFmpeg, the frame sources and the clip objects; its
    // sound goes to SDL's disk driver.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (testing::TempDir() + "viewer_sound.raw").c_str(), 1);
    ASSERT_TRUE(FFmpegInit(FFLibrariesWithFilters));
    InstallFFmpegMedia();
    InstallFFmpegFrameSource();
    InstallClipObjects();
    WaveOut();  // the process's sound device, made on first use
    // What the first show makes for the process (effect stores, programs,
    // caches) is made now, outside the cases' object counts.
    std::vector<uint32_t> Warm;
    RenderViewerProxyFrame(ViewerTestShow(), ViewerW, ViewerH, 1000, Warm);
    ShowViewerWindow First;
    First.SetUp();
    First.OpenShow(1000);
    First.TearDown();
  }
  void TestBody() override {}
  static void TearDownTestSuite() {
    TRefObject::Free(Keeper);
    Keeper = nullptr;
    sdltest::PumpSDL(2);
  }

  void SetUp() override {
    ViewerTestNow = 300000;
    PlaybackTickFunc = &ViewerTestTick;
    MusicAlloc = nullptr;  // no sound: the engine runs on the tick
    DefTimerMode = true;   // frames from the timer, on the test clock
    Services = dynamic_cast<TDrawFormServices*>(AllocFrameForm(ffs_Standard, false));
    ASSERT_NE(Services, nullptr);
    C = dynamic_cast<TSDLFormController*>(Services->Form->Controller);
    ASSERT_NE(C, nullptr);
    Services->SetBoundsRect(Rect(50, 50, 450, 350));
    Services->SetClientSize(400, 300);
    Viewer = new TFrameShowViewer(Services->Root, [] { return double(ViewerTestTick()); });
    DefTimerMode = false;
    Viewer->SetBoundsRect(Rect(ViewerX, ViewerY, ViewerX + ViewerW, ViewerY + ViewerH));
    Viewer->OnChangePos = [this](TFrameShowViewer*, int32_t P, int32_t L, bool Ended) {
      Reports.push_back("pos " + std::to_string(P) + " " + std::to_string(L) + (Ended ? " end" : ""));
    };
    Viewer->OnKivEvent = [this](TFrameShowViewer*, TKivEventData* D) {
      std::string L = "event " + std::to_string(D->EventID);
      for (int32_t P : D->Params) L += " " + std::to_string(P);
      Reports.push_back(L);
    };
    Services->Show();
    sdltest::PumpSDL(5);
  }
  void TearDown() override {
    TRefObject::Free(Viewer);
    if (Services) Services->Free();
    sdltest::PumpSDL(3);
    PlaybackTickFunc = &TimeGetTime;
  }

  void Capture(const std::string& Name) {
    sdltest::PumpSDL(3);
    ASSERT_TRUE(CaptureViewPixels(C->View, ShownW, ShownH, Shown));
    sdltest::WritePortablePixmap(testing::TempDir() + Name, ShownW, ShownH, Shown);
  }
  uint32_t At(int32_t X, int32_t Y) const { return Shown[size_t(Y) * size_t(ShownW) + size_t(X)]; }
  // Waits (pumping, the clock standing) until Cond holds.
  template <class F>
  testing::AssertionResult PumpUntil(F Cond, const std::string& State = "the state asked for") {
    return testwait::WaitFor(State, Cond, [] { sdltest::PumpSDL(1); });
  }
  bool Has(const std::string& S) const {
    for (const auto& L : Reports)
      if (L == S) return true;
    return false;
  }
  TKivEngine* Engine() const { return Viewer->GetEngine(); }
  // The panel shows the encoder's picture of time T: probes over the panel
  // (slide, bars, the button) within 1/255.
  void ExpectPanelShows(double T, const std::string& What) {
    std::vector<uint32_t> Want;
    ASSERT_TRUE(RenderViewerProxyFrame(ShowText, ViewerW, ViewerH, T, Want)) << What;
    const TPoint Probes[] = {{160, 120}, {20, 50}, {300, 200}, {160, 10}, {160, 232}, {100, 120}, {230, 140}};
    for (const TPoint& P : Probes)
      sdltest::ExpectPixelNear(Shown, ShownW, ViewerX + P.X, ViewerY + P.Y, Want[size_t(P.Y * ViewerW + P.X)],
                               What + " at " + std::to_string(T) + " ms");
  }
  void OpenShow(int32_t Position) {
    TRef<TIniFile> Ini = IniFromText(ShowText);
    Viewer->SetFixedEffRnd(true);
    TRef<TFileAccessor> Accessor = TRef<TFileAccessor>::Adopt(AllocRealFileAccessor());
    Viewer->Open(Accessor.Get(), Ini.Get(), Position);
    Viewer->SetHiderColor({0x33, 0x66, 0x99});  // 0x336699 as blue, green, red
    ASSERT_NE(Engine(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Engine()->GetDrawn() && Engine()->ReadyPreload(); }));
  }
};

// One slide of 2000 ms showing the clip at Path over the whole slide, its
// sound as the show's music.
std::string ViewerClipShow(const std::string& Path) {
  return "[Main]\nopt_scr_width=320\nopt_scr_height=240\nopt_repeat=stop\nopt_music_count=1\nopt_music1=" + Path +
         "\nopt_lengthlist1=2000\n[Times]\nopt_slidescount=1\nopt_synchpos1=2000\n"
         "[Slide1]\nbstyle=1\nbcolor=0\nobject Container:Root\n  object V:Video\n    FileName=" + Path +
         "\n    Duration=2000\n    object KeyPoint1:KeyPoint\n      Time=0\n    end\n  end\nend\n";
}

}  // namespace

TEST_F(ShowViewerWindow, AClipShowsTheEncodersFramesAndItsSoundPlays) {
  TTestClips Clips;
  const std::string Clip = Clips.Make("clip.mp4", TestSource("320x240", "25", "2") + " " + SineSource(44100, "2") +
                                                      " -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest");
  ASSERT_FALSE(Clip.empty());
  ShowText = ViewerClipShow(Clip);
  const std::string Sound = testing::TempDir() + "viewer_sound.raw";
  std::filesystem::remove(Sound);
  InstallPreviewAudio();
  OpenShow(490);
  ASSERT_TRUE(PumpUntil([&] { return Has("pos 490 2000"); }));
  sdltest::PumpSDL(5);
  Capture("viewer_clip_still.ppm");
  ExpectPanelShows(490, "clip frame 12");
  Viewer->SetPosition(1250, true);
  ASSERT_TRUE(PumpUntil([&] { return Has("pos 1250 2000") && Engine()->ReadyPreload(); }));
  sdltest::PumpSDL(10);
  Capture("viewer_clip_seek.ppm");
  ExpectPanelShows(1250, "clip frame 31");
  // Playing: the sound reaches the device (the disk file grows) and the show
  // follows the audio clock to the end.
  Viewer->SetPosition(0, false);
  EXPECT_TRUE(testwait::WaitFor("the end report", [&] { return Has("pos 2000 2000 end"); }, [] {
    ViewerTestNow += 40;
    sdltest::PumpSDL(1);
  }));
  std::error_code Error;
  EXPECT_GT(std::filesystem::file_size(Sound, Error), 44100u);  // more than a quarter second of sound
  MusicAlloc = nullptr;
}

TEST_F(ShowViewerWindow, PausedFramesAndSeeksMatchTheEncodersPicture) {
  OpenShow(2500);
  EXPECT_EQ(Engine()->GetController()->GetDrawRect(), Rect(ViewerX, ViewerY, ViewerX + ViewerW, ViewerY + ViewerH));
  Capture("viewer_still.ppm");
  ExpectPanelShows(2500, "still");
  // Outside the panel the window keeps its background.
  EXPECT_NE(At(ViewerX + ViewerW / 2, ViewerY - 5) & 0xFFFFFF, At(ViewerX + ViewerW / 2, ViewerY + 5) & 0xFFFFFF);
  // A seek shows its target.
  Viewer->SetPosition(5400, true);
  ASSERT_TRUE(PumpUntil([&] { return Has("pos 5400 10000") && Engine()->ReadyPreload(); }));
  sdltest::PumpSDL(5);
  Capture("viewer_seek.ppm");
  ExpectPanelShows(5400, "seek to the second slide");
}

TEST_F(ShowViewerWindow, PlaysOnTheClockHoldsAPauseAndReportsTheEnd) {
  OpenShow(4000);
  Viewer->SetPause(false);
  ASSERT_TRUE(PumpUntil([&] { return Engine()->GetActive(); }));
  const double Start = Engine()->GetActualTime();
  // 25 frames a second on the test clock into the dissolve.
  for (int I = 0; I < 20; ++I) {
    ViewerTestNow += 40;
    sdltest::PumpSDL(1);
  }
  Viewer->SetPause(true);
  sdltest::PumpSDL(3);
  const double Held = Engine()->GetActualTime();
  // The pause holds the last frame drawn: within one frame of the clock.
  EXPECT_LE(Held, Start + 800);
  EXPECT_GE(Held, Start + 800 - 40);
  Capture("viewer_paused.ppm");
  ExpectPanelShows(Held, "paused");
  // The clock runs on; the frame stays.
  ViewerTestNow += 2000;
  Viewer->Refresh();
  Capture("viewer_held.ppm");
  EXPECT_DOUBLE_EQ(Engine()->GetActualTime(), Held);
  ExpectPanelShows(Held, "held");
  // Playing to the end: one end report, the last frame stays.
  Viewer->SetPosition(9500, false);
  EXPECT_TRUE(testwait::WaitFor("the end report", [&] { return Has("pos 10000 10000 end"); }, [] {
    ViewerTestNow += 40;
    sdltest::PumpSDL(1);
  }));
  Capture("viewer_end.ppm");
  ExpectPanelShows(10000, "end");
}

TEST_F(ShowViewerWindow, AClickOnASlideButtonReachesTheHost) {
  OpenShow(1000);
  SDL_Window* W = static_cast<SDL_Window*>(C->View->NativeWindow());
  sdltest::TSDLEventScript Input{W, C->View->WindowID()};
  // The button sits in the middle of the slide; a click beside it is nothing.
  Input.Click(ViewerX + 20, ViewerY + 60);
  sdltest::PumpSDL(3);
  for (const auto& L : Reports) EXPECT_NE(L.rfind("event 12", 0), 0u) << L;
  Input.Click(ViewerX + ViewerW / 2, ViewerY + ViewerH / 2);
  ASSERT_TRUE(PumpUntil([&] { return Has("event 12 7 2"); }, "the event report"));
  EXPECT_TRUE(Engine()->GetMouseOverAction());
}
