// The playback engine's decisions over the recording GPU back end (no
// pixels): opening at a position, seeks and their position reports,
// activation once the slides are there, pause and resume on the test clock,
// the show's end, actions handed to the host, a lost device.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "../../base/FakeApplication.h"
#include "../../media/playback/PlaybackTestSupport.h"
#include "../SlideIniUtil.h"
#include "FakeDevice3D.h"
#include "base/Threads.h"
#include "gpu/Screen3D.h"
#include "media/playback/AudioPlayer.h"
#include "media/playback/MusicPlayer.h"
#include "media/playback/PlaybackClock.h"
#include "slideshow/engine/DrawContainer.h"
#include "slideshow/engine/KivSource.h"
#include "slideshow/engine/RootItem.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/player/KivDrawController.h"
#include "slideshow/player/KivEngine.h"
#include "slideshow/player/KivMusicPlayer.h"
#include "slideshow/player/KivSlideLoader.h"
#include "slideshow/player/NavThirdSlide.h"
#include "slideshow/engine/KivDialog.h"

namespace {

std::atomic<uint32_t> EngineTestNow{100000};

// The device the engine's music plays on in the audio clock test.
TWaveOut* EngineTestDevice = nullptr;
TMusicPlayer* AllocEngineTestAudio() { return new TAudioPlayer(EngineTestDevice, 0); }
uint32_t EngineTestTick() { return EngineTestNow.load(); }

// Two slides of 5000 ms in solid colours joined by a 1000 ms transition.
std::string EngineTestShow(const std::string& MainExtra, const std::string& FirstSlideObjects = "") {
  return "[Main]\nopt_scr_width=64\nopt_scr_height=36\n" + MainExtra +
         "[Times]\nopt_slidescount=2\nopt_synchpos1=5000\nopt_synchpos2=10000\n"
         "[Slide1]\nbstyle=1\nbcolor=255\nobject TheEffect:AnEffect\n  time=1000\nend\n" + FirstSlideObjects +
         "[Slide2]\nbstyle=1\nbcolor=65280\nobject TheEffect:AnEffect\n  time=1000\nend\n";
}

// What reached the host, in order.
class TEngineTestHost {
public:
  void FirstDraw(TCustomKivEngine*) { Lines.push_back("first"); }
  void ChangePos(TCustomKivEngine*, int32_t Pos, int32_t Length, bool Ended) {
    Lines.push_back("pos " + std::to_string(Pos) + " " + std::to_string(Length) + (Ended ? " end" : ""));
    LastPos = Pos;
  }
  void Event(TCustomKivEngine*, TKivEventData* D) {
    std::string L = "event " + std::to_string(D->EventID);
    for (int32_t P : D->Params) L += " " + std::to_string(P);
    if (auto* S = dynamic_cast<TStrValue*>(D->Obj)) L += " '" + StringToSysPath(S->Value) + "'";
    Lines.push_back(L);
  }
  int Count(const std::string& Prefix) const {
    int N = 0;
    for (const auto& L : Lines) N += L.rfind(Prefix, 0) == 0;
    return N;
  }
  bool Has(const std::string& S) const {
    for (const auto& L : Lines)
      if (L == S) return true;
    return false;
  }
  std::vector<std::string> Lines;
  int32_t LastPos = -1;
};

class KivEngineTest : public testing::Test {
protected:
  void SetUp() override {
    FakeApp = new TFakeApp;
    Saved = InstallFakeEngine();
    Device = TRef<TFakeDevice>::Adopt(new TFakeDevice);
    Device->SetSize(320, 180);
    Screen = MakeRef<T3DScreen>();
    Screen->AssignDevice(Device.Get());
    EngineTestNow = 100000;
    PlaybackTickFunc = &EngineTestTick;
    MusicAlloc = nullptr;
  }
  void TearDown() override {
    if (Engine) Engine->Free();
    Engine = nullptr;
    FakeApp->Deliver();
    Screen = nullptr;
    Device = nullptr;
    RestoreEngine(Saved);
    PlaybackTickFunc = &TimeGetTime;
    FakeApp->Free();
  }
  void Make(bool Paused) {
    Engine = new TKivEngine(Screen.Get(), Paused, true);
    Engine->GetController()->SetDrawRect({0, 0, 320, 180});
    Engine->OnFirstDraw = MakeMethod<&TEngineTestHost::FirstDraw>(&Host);
    Engine->OnChangePos = MakeMethod<&TEngineTestHost::ChangePos>(&Host);
    Engine->OnEvent = MakeMethod<&TEngineTestHost::Event>(&Host);
  }
  void Open(const std::string& MainExtra, double Position, const std::string& FirstSlideObjects = "") {
    TRef<TIniFile> Ini = IniFromText(EngineTestShow(MainExtra, FirstSlideObjects));
    Engine->Open(AllocRealFileAccessor(), Ini.Get(), true, false, Position);
  }
  // One frame: the clock moves Step ms, posted work is delivered, the engine
  // draws, its reports are delivered.
  void Frame(uint32_t Step = 0) {
    EngineTestNow += Step;
    FakeApp->Deliver();
    Engine->PerformDraw();
    FakeApp->Deliver();
  }
  template <class F>
  bool FramesUntil(F Cond, uint32_t Step = 0, int Max = 1500) {
    for (int I = 0; I < Max && !Cond(); ++I) {
      Frame(Step);
      Sleep(2);
    }
    return Cond();
  }
  bool MusicPlaying() {
    TKivMusicPlayer* M = Engine->GetMusicPlayer();
    if (!M) return false;
    std::lock_guard G(*M->Lock);
    return M->Playing;
  }
  // Starts playback and waits until the engine and the music play.
  void StartPlaying() {
    Engine->SetPaused(false);
    ASSERT_TRUE(FramesUntil([&] { return Engine->GetActive() && MusicPlaying(); }));
  }

  TFakeApp* FakeApp = nullptr;
  TAllocEngine Saved = nullptr;
  TRef<TFakeDevice> Device;
  TRef<T3DScreen> Screen;
  TKivEngine* Engine = nullptr;
  TEngineTestHost Host;
};

}  // namespace

TEST_F(KivEngineTest, OpensPausedAtAPositionAndReportsTheFirstFrame) {
  Make(true);
  Open("", 2500);
  ASSERT_TRUE(FramesUntil([&] { return Host.Has("first"); }));
  EXPECT_EQ(Host.Lines.front(), "event 17 320 180 0");  // full screen: the screen's (here the draw) size
  EXPECT_TRUE(Host.Has("pos 2500 10000"));
  EXPECT_TRUE(Engine->GetDrawn());
  EXPECT_FALSE(Engine->GetActive());
  EXPECT_DOUBLE_EQ(Engine->GetActualTime(), 2500);
  ASSERT_GE(Engine->GetSlides()->GetCount(), 1);
  EXPECT_EQ(Engine->GetSlides()->GetItem(0)->Index, 0);
  // Standing still: no more position reports, one first-draw report.
  for (int I = 0; I < 5; ++I) Frame(40);
  EXPECT_EQ(Host.Count("pos"), 1);
  EXPECT_EQ(Host.Count("first"), 1);
}

TEST_F(KivEngineTest, APositionBeyondTheShowStartsAtItsEnd) {
  Make(true);
  Open("", 99999);
  EXPECT_DOUBLE_EQ(Engine->GetActualTime(), 10000);
}

TEST_F(KivEngineTest, SeeksReportOnlyTheNewestRequest) {
  Make(true);
  Open("", 0);
  ASSERT_TRUE(FramesUntil([&] { return Host.Has("first"); }));
  Host.Lines.clear();
  Engine->SetPosition(-1);  // ignored
  EXPECT_EQ(Engine->GetCurrentOpenID(), 0);
  Engine->SetPosition(3000);
  EngineTestNow += 40;
  FakeApp->Deliver();
  Engine->PerformDraw();  // reports 3000 under the first seek's id...
  Engine->SetPosition(7000);
  Engine->PerformDraw();  // ...and 7000 under the second's
  FakeApp->Deliver();
  EXPECT_EQ(Engine->GetCurrentOpenID(), 2);
  EXPECT_EQ(Host.Count("pos"), 1);
  EXPECT_TRUE(Host.Has("pos 7000 10000"));
  ASSERT_TRUE(FramesUntil([&] { return Engine->GetSlides()->GetCount() > 0 && Engine->GetSlides()->GetItem(0)->Index == 1; }));
}

TEST_F(KivEngineTest, PlaysOnTheClockPausesAndResumes) {
  Make(true);
  Open("", 1000);
  ASSERT_TRUE(FramesUntil([&] { return Host.Has("first"); }));
  StartPlaying();
  const double Start = Engine->GetActualTime();
  EXPECT_NEAR(Start, 1000, 1);
  for (int I = 0; I < 10; ++I) Frame(40);
  EXPECT_NEAR(Engine->GetActualTime(), Start + 400, 1);
  EXPECT_NEAR(Host.LastPos, Start + 400, 21);
  // Pausing stops playback at once; the show stands while the clock runs.
  Engine->SetPaused(true);
  Frame(40);
  EXPECT_FALSE(Engine->GetActive());
  const double Held = Engine->GetActualTime();
  for (int I = 0; I < 10; ++I) Frame(100);
  EXPECT_DOUBLE_EQ(Engine->GetActualTime(), Held);
  // Resuming goes on from the held time.
  StartPlaying();
  const double Resumed = Engine->GetActualTime();
  EXPECT_NEAR(Resumed, Held, 1);
  for (int I = 0; I < 5; ++I) Frame(40);
  EXPECT_NEAR(Engine->GetActualTime(), Resumed + 200, 1);
}

TEST_F(KivEngineTest, AShowThatStopsReportsItsEndOnce) {
  Make(true);
  Open("opt_repeat=stop\n", 9500);
  ASSERT_TRUE(FramesUntil([&] { return Host.Has("first"); }));
  StartPlaying();
  ASSERT_TRUE(FramesUntil([&] { return !Engine->GetActive(); }, 40, 200));
  EXPECT_EQ(Host.Count("pos 10000 10000 end"), 1);
  EXPECT_DOUBLE_EQ(Engine->GetActualTime(), 10000);
  for (int I = 0; I < 10; ++I) Frame(40);
  EXPECT_EQ(Host.Count("pos 10000 10000 end"), 1);
  EXPECT_DOUBLE_EQ(Engine->GetActualTime(), 10000);
}

TEST_F(KivEngineTest, ActionsReachTheHostAsEvent12AndProgramsAreDropped) {
  Make(true);
  Open("", 0);
  EXPECT_FALSE(Engine->SendKivAction(DEFACTION));
  EXPECT_TRUE(Engine->SendKivAction(ActionInfo(tpa_Next, 0, u"")));
  EXPECT_TRUE(Engine->SendKivAction(ActionInfo(tpa_GoToSlide, 3, u"")));
  EXPECT_TRUE(Engine->SendKivAction(ActionInfo(tpa_OpenWebPage, 0, u"https://example.org/")));
  EXPECT_TRUE(Engine->SendKivAction(ActionInfo(tpa_CloseDialog, 0, u"")));  // no dialog open
  // Programs and files named by a show are never started or opened.
  EXPECT_TRUE(Engine->SendKivAction(ActionInfo(tpa_RunApp, 0, u"/bin/sh")));
  EXPECT_TRUE(Engine->SendKivAction(ActionInfo(tpa_RunAppAndExit, 0, u"/bin/sh")));
  EXPECT_TRUE(Engine->SendKivAction(ActionInfo(tpa_RunPresentation, 0, u"other.show")));
  FakeApp->Deliver();
  std::vector<std::string> Actions;
  for (const auto& L : Host.Lines)
    if (L.rfind("event 12", 0) == 0) Actions.push_back(L);
  EXPECT_EQ(Actions, (std::vector<std::string>{"event 12 3 0", "event 12 7 3", "event 12 8 0 'https://example.org/'",
                                               "event 12 16 0"}));
}

TEST_F(KivEngineTest, AClickOnASlideObjectSendsItsAction) {
  Make(true);
  // A box over the middle of the first slide that goes to slide 2.
  Open("", 1000,
       "object Container:Root\nobject Btn:Box\nSize=32,18\nAction=gotoslide(2)\n"
       "object KeyPoint1:KeyPoint\nTime=0\nScaleX=25\nScaleY=25\nend\nend\nend\n");
  ASSERT_TRUE(FramesUntil([&] { return Host.Has("first"); }));
  Engine->PerformMouse({1, 160, 90, 8, 1}, DEFACTION);  // press with the left button
  Engine->PerformMouse({2, 160, 90, 0, 1}, DEFACTION);  // release over the box
  FakeApp->Deliver();
  EXPECT_TRUE(Host.Has("event 12 7 2 '2'"));
  EXPECT_TRUE(Engine->GetMouseOverAction());
  // A click beside the box hits nothing.
  Host.Lines.clear();
  Engine->PerformMouse({1, 5, 5, 8, 1}, DEFACTION);
  Engine->PerformMouse({2, 5, 5, 0, 1}, DEFACTION);
  FakeApp->Deliver();
  EXPECT_EQ(Host.Count("event 12"), 0);
}

TEST_F(KivEngineTest, ALostDeviceStopsPlaybackAndReportsTheFirstFrameAgain) {
  Make(true);
  Open("", 1000);
  ASSERT_TRUE(FramesUntil([&] { return Host.Has("first"); }));
  StartPlaying();
  Screen->Clear3DObjects();  // the renderer and what was made on it are gone
  Frame(40);
  Screen->ReInit();
  ASSERT_TRUE(FramesUntil([&] { return Host.Count("first") == 2; }));
  // Playback starts again through the readiness test.
  ASSERT_TRUE(FramesUntil([&] { return Engine->GetActive(); }));
}

TEST_F(KivEngineTest, OpeningAnotherShowHandsTheOldLoaderToTheKillThread) {
  Make(true);
  Open("", 0);
  ASSERT_TRUE(FramesUntil([&] { return Host.Has("first"); }));
  TKivSlideLoader* Old = Engine->GetSlideLoader();
  Open("opt_repeat=stop\n", 4000);
  EXPECT_NE(Engine->GetSlideLoader(), Old);
  EXPECT_EQ(Engine->GetSlides()->GetCount(), 0);
  ASSERT_TRUE(FramesUntil([&] { return Host.Count("first") >= 1 && Engine->GetSlides()->GetCount() > 0; }));
  EXPECT_TRUE(Host.Has("pos 4000 10000"));
}

TEST_F(KivEngineTest, APlayingEngineStartsAnotherShowFromItsOwnClockAndMusic) {
  Make(false);
  Open("", 0);
  ASSERT_TRUE(FramesUntil([&] { return Engine->GetActive() && MusicPlaying(); }));
  for (int I = 0; I < 5; ++I) Frame(40);
  Open("", 4000);
  EXPECT_FALSE(Engine->GetActive());
  EXPECT_DOUBLE_EQ(Engine->GetActualTime(), 4000);
  EXPECT_EQ(Engine->GetMusicPlayer()->Source, Engine->GetSource());
  // It plays on by itself once the new slides are there.
  ASSERT_TRUE(FramesUntil([&] { return Engine->GetActive() && MusicPlaying(); }));
  for (int I = 0; I < 5; ++I) Frame(40);
  EXPECT_NEAR(Engine->GetActualTime(), 4200, 1);
}

TEST(KivDrawController, RefreshAndDeviceLossStates) {
  const TAllocEngine Saved = InstallFakeEngine();
  {
    auto Device = TRef<TFakeDevice>::Adopt(new TFakeDevice);
    Device->SetSize(64, 64);
    auto Screen = MakeRef<T3DScreen>();
    Screen->AssignDevice(Device.Get());
    auto C = TRef<TKivDrawController>::Adopt(new TKivDrawController(Screen.Get()));
    // Without a drawer only a requested refresh asks for a paint, once.
    C->DeviceRefresh();
    EXPECT_EQ(C->GetState(), DcsBit(dcs_Active) | DcsBit(dcs_NeedPaint));
    EXPECT_EQ(C->GetState(), DcsBit(dcs_Active));
    C->Init();
    const TDrawControllerState Normal = DcsBit(dcs_Active) | DcsBit(dcs_NeedPaint) | DcsBit(dcs_Inited);
    EXPECT_EQ(C->GetState(), Normal);
    // A loss shows as re-initialised until the device is back; exactly one
    // state carries both.
    Screen->Clear3DObjects();
    EXPECT_EQ(C->GetState(), DcsBit(dcs_NeedPaint) | DcsBit(dcs_Reinited));
    Screen->ReInit();
    EXPECT_EQ(C->GetState(), Normal | DcsBit(dcs_Reinited));
    EXPECT_EQ(C->GetState(), Normal);
    C->SetDrawRect({10, 10, 100, 40});
    EXPECT_EQ(C->GetDrawRect(), (TRect{10, 10, 100, 40}));
    EXPECT_EQ(C->GetDrawSize(), (TSize{54, 30}));
  }
  RestoreEngine(Saved);
}

TEST(KivDrawController, DisplaySwitchesWithoutMonitorsGiveTheFirst) {
  EXPECT_FALSE(Engine_DesktopAlign());
  EXPECT_FALSE(Engine_CanResize());
  EXPECT_EQ(Engine_GetDisplayNumber(), 0);
}

TEST_F(KivEngineTest, TheDrawnPositionFollowsTheAudioClockWithinOneFrame) {
  // Sound goes to a device that consumes in real time on the test clock but
  // 70 ms late: the audio clock, not the tick, is the show's clock.
  PlaybackTickFunc = &playback_test::FakeTick;
  playback_test::FakeNow = 200000;
  auto Device = TRef<playback_test::TLagWaveOut>::Adopt(new playback_test::TLagWaveOut);
  Device->Lag = 70;
  EngineTestDevice = Device.Get();
  MusicAlloc = &AllocEngineTestAudio;
  Make(true);
  Open("", 0);
  ASSERT_TRUE(FramesUntil([&] { return Host.Has("first"); }));
  Engine->SetPaused(false);
  for (int I = 0; I < 1500 && !(Engine->GetActive() && MusicPlaying()); ++I) {
    FakeApp->Deliver();
    Engine->PerformDraw();
    Sleep(2);
  }
  ASSERT_TRUE(Engine->GetActive());
  TKivMusicPlayer* Music = Engine->GetMusicPlayer();
  double Worst = 0;
  for (int I = 0; I < 150; ++I) {
    playback_test::FakeNow += 40;  // 25 frames a second
    FakeApp->Deliver();
    Engine->PerformDraw();
    const double Audio = Music->GetCurTime();
    Worst = std::max(Worst, std::fabs(Engine->GetLastDrawnTime() - Audio));
  }
  EXPECT_LE(Worst, 40.0);
  // The show moved on the audio clock: about 6 s in 150 frames.
  EXPECT_NEAR(Engine->GetLastDrawnTime(), 6000, 150);
  Engine->Free();
  Engine = nullptr;
  MusicAlloc = nullptr;
  EngineTestDevice = nullptr;
}

namespace {

// A button of half the slide's size in the middle of a slide or dialog,
// with Action.
std::string EngineTestCentreButton(const std::string& Action) {
  return "object Container:Root\nobject Btn:Box\nSize=32,18\nAction=" + Action +
         "\nobject KeyPoint1:KeyPoint\nTime=0\nScaleX=25\nScaleY=25\nend\nend\nend\n";
}

// Dialog sections of the test show: the custom dialog "About" (dialog_1_,
// the show goes on under it) and the help dialog (dialog_2_, pausing) with a
// button that closes it.
std::string EngineTestDialogs() {
  return "opt_customdialogscount=1\ncustom_dialog1=About\n[dialog_1_]\nDialogPause=0\n[dialog_2_]\nhelp=1\n" +
         EngineTestCentreButton("closedialog");
}

std::vector<std::string> EngineTestDialogNames(TKivEngine* E) {
  std::vector<std::string> Names;
  for (TKivDialog* D : E->GetOverlay()->Dialogs) Names.push_back(StringToSysPath(D->Name));
  return Names;
}

}  // namespace

TEST_F(KivEngineTest, DialogsOpenAndCloseInTheOverlayWithTheirFades) {
  Make(true);
  Open(EngineTestDialogs(), 1000, EngineTestCentreButton("gotoslide(2)"));
  ASSERT_TRUE(FramesUntil([&] { return Host.Has("first"); }));
  ASSERT_NE(Engine->GetOverlay(), nullptr);
  Host.Lines.clear();

  // Help opens the dialog marked "help"; it fades in over 200 ms on the
  // overlay's tick once drawn.
  EXPECT_TRUE(Engine->SendKivAction(ActionInfo(tpa_Help, 0, u"")));
  ASSERT_EQ(EngineTestDialogNames(Engine), std::vector<std::string>{"help"});
  TKivDialog* Help = Engine->GetOverlay()->Dialogs[0];
  EXPECT_TRUE(Help->DialogPause);
  EXPECT_TRUE(Engine->IsDialogMode());
  Frame(0);  // drawn
  ASSERT_TRUE(Help->Shown);
  Frame(0);  // the fade starts at the next tick
  EXPECT_FLOAT_EQ(Help->Opacity, 0);
  Frame(100);
  EXPECT_NEAR(Help->Opacity, 50, 0.5);
  Frame(100);
  EXPECT_FLOAT_EQ(Help->Opacity, 100);

  // A custom dialog by its name (letter case ignored), then the same name
  // again closes it with a fade.
  EXPECT_TRUE(Engine->SendKivAction(ActionInfo(tpa_OpenDialog, 0, u"about")));
  ASSERT_EQ(EngineTestDialogNames(Engine), (std::vector<std::string>{"help", "about"}));
  EXPECT_FALSE(Engine->GetOverlay()->Dialogs[1]->DialogPause);
  Frame(0);
  Frame(0);
  Frame(250);
  EXPECT_FLOAT_EQ(Engine->GetOverlay()->Dialogs[1]->Opacity, 100);
  EXPECT_TRUE(Engine->SendKivAction(ActionInfo(tpa_OpenDialog, 0, u"about")));  // open: closes it
  Frame(0);
  Frame(100);
  EXPECT_EQ(EngineTestDialogNames(Engine).size(), 2u);  // half faded out
  Frame(150);
  EXPECT_EQ(EngineTestDialogNames(Engine), std::vector<std::string>{"help"});
  // A dialog the show does not have opens nothing and reaches no host.
  EXPECT_TRUE(Engine->SendKivAction(ActionInfo(tpa_OpenDialog, 0, u"nowhere")));
  EXPECT_EQ(EngineTestDialogNames(Engine).size(), 1u);
  // Close dialog takes the top one away; none of this reached the host.
  EXPECT_TRUE(Engine->SendKivAction(ActionInfo(tpa_CloseDialog, 0, u"")));
  Frame(0);
  Frame(250);
  EXPECT_TRUE(EngineTestDialogNames(Engine).empty());
  FakeApp->Deliver();
  EXPECT_EQ(Host.Count("event 12"), 0);
}

TEST_F(KivEngineTest, APausingDialogHoldsPlaybackAndTakesClicksBeforeTheSlides) {
  Make(true);
  Open(EngineTestDialogs(), 1000, EngineTestCentreButton("gotoslide(2)"));
  ASSERT_TRUE(FramesUntil([&] { return Host.Has("first"); }));
  // Help through the engine's own queue, as the host sends it.
  Engine->GetQueue()->Post(KivCommandHelp, nullptr);
  Frame(0);
  ASSERT_EQ(EngineTestDialogNames(Engine), std::vector<std::string>{"help"});
  Frame(250);
  // The show stands while the help dialog is open.
  Engine->SetPaused(false);
  for (int I = 0; I < 20; ++I) Frame(40);
  EXPECT_FALSE(Engine->GetActive());
  EXPECT_NEAR(Engine->GetActualTime(), 1000, 1);
  // A click in the middle hits the dialog's button, not the slide's below.
  Host.Lines.clear();
  Engine->PerformMouse({1, 160, 90, 8, 1}, DEFACTION);
  Engine->PerformMouse({2, 160, 90, 0, 1}, DEFACTION);
  FakeApp->Deliver();
  EXPECT_EQ(Host.Count("event 12"), 0);
  EXPECT_TRUE(Engine->GetMouseOverAction());
  // The dialog fades out and playback starts once it is gone.
  ASSERT_TRUE(FramesUntil([&] { return Engine->GetActive(); }, 40, 200));
  EXPECT_FALSE(Engine->IsDialogMode());
  EXPECT_TRUE(MusicPlaying() || Engine->GetActive());
}

TEST_F(KivEngineTest, NavigationClosesPausingDialogsAndReachesTheHost) {
  Make(true);
  Open(EngineTestDialogs(), 1000);
  ASSERT_TRUE(FramesUntil([&] { return Host.Has("first"); }));
  Engine->SendKivAction(ActionInfo(tpa_OpenDialog, 0, u"About"));
  Engine->SendKivAction(ActionInfo(tpa_Help, 0, u""));
  Frame(0);
  Frame(250);
  Host.Lines.clear();
  // Next closes the pausing dialogs (the help one fades out); the
  // dialog the show goes on under stays; the host gets the action.
  EXPECT_TRUE(Engine->SendKivAction(ActionInfo(tpa_Next, 0, u"")));
  FakeApp->Deliver();
  EXPECT_TRUE(Host.Has("event 12 3 0"));
  Frame(100);
  Frame(150);
  EXPECT_EQ(EngineTestDialogNames(Engine), std::vector<std::string>{"About"});
  // Command 15 removes the last dialog.
  Engine->GetQueue()->Post(KivCommandCloseDialog, nullptr);
  Frame(0);
  Frame(250);
  EXPECT_TRUE(EngineTestDialogNames(Engine).empty());
  EXPECT_FALSE(Engine->NeedCheck());  // no navigation panel in this show
}
