/*
 * Checks how mouse input and time drive the slide show's navigation panel, using a fake bar and a
 * hand-set clock. The panel gets its bar from the AllocNavBar hook, and learns where the bar lies
 * on screen only when the bar reports a draw, so tests call Render before they send mouse events.
 * A press is mapped from screen to bitmap coordinates and passed to the bar, whose click callback
 * becomes the panel's action. The overlay tests build the same panel from ini options, then follow
 * its place, its image entry and its fading.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../../support/TempFolder.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "media/playback/PlaybackClock.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/imagery/KivTextTypes.h"
#include "slideshow/player/MouseMoveDetector.h"
#include "slideshow/player/NavBar.h"
#include "slideshow/player/NavPanel.h"
#include "slideshow/player/NavThirdSlide.h"
#include "ini/IniFile.h"
#include "base/ByteString.h"

namespace {

// Shared by the tests and not reset between them, so they advance it and rely on differences
// rather than on a starting value.
uint32_t NavFakeNow = 100000;
uint32_t NavFakeTick() { return NavFakeNow; }

// Puts the fake tick in place for its lifetime and then restores the previous function, so tests
// that follow do not inherit a frozen clock.
class NavClockScope {
public:
  NavClockScope() : Saved(PlaybackTickFunc) { PlaybackTickFunc = &NavFakeTick; }
  ~NavClockScope() { PlaybackTickFunc = Saved; }

private:
  TPlaybackTickFunc Saved;
};

struct TNavMouseCall {
  int32_t Button, X, Y;
  TMouseAction Action;
};

// A bar of three buttons ("home", "exit", "pause" in its own order) whose
// bitmap is 100 x 20: a press left of x 50 clicks display entry 0, right of
// it entry 1.
class TNavTestBar : public TCustomNavBar {
public:
  explicit TNavTestBar(bool Video) : Video(Video) {
    Objects = {u"home", u"exit", u"pause"};
    Bitmap = AllocSysBitmap(100, 20, PF_BGRA8);
    if (Video) ExitBitmap = AllocSysBitmap(30, 10, PF_BGRA8);
  }
  bool Video;
  String Folder;
  double Time = -1, Volume = -1, VertScale = -1;
  int32_t BufferWidth = -1, BufferHeight = -1;
  std::vector<TNavMouseCall> Calls;

  void Init(TIniFile*, const String& AFolder) override { Folder = AFolder; }
  void DoMouse(int32_t Button, TShiftState, int32_t X, int32_t Y, TMouseAction Action) override {
    Calls.push_back({Button, X, Y, Action});
    // The callback runs inside DoMouse, so its result is ready when the panel's own mouse call
    // returns. The number passed is a position in Order, not an index into Objects. In video style
    // the strip right of x 90 stays empty.
    if (Action == mDown && OnObjectClick && Y < 20 && X < 100 && !(Video && X > 90)) OnObjectClick(this, X < 50 ? 0 : 1);
  }
  void SetTime(double T) override { Time = T; }
  void SetVolume(double V) override { Volume = V; }
  void SetBufferWidth(int32_t W) override { BufferWidth = W; }
  void SetBufferHeight(int32_t H) override { BufferHeight = H; }
  void SetVertScale(double S) override { VertScale = S; }
  // Renders: tells the panel its bitmaps changed.
  void Render() {
    // A callback may be unset: the panel leaves OnExitDraw empty for a plain bar.
    if (OnDraw) OnDraw(this, {0, 0, 100, 20});
    if (OnExitDraw) OnExitDraw(this, {0, 0, 30, 10});
  }

protected:
  void Dispose() override {
    TRefObject::Free(Bitmap);
    TRefObject::Free(ExitBitmap);
    TCustomNavBar::Dispose();
  }
};

// Points to the latest bar made. A second InitNavBar replaces it, so a pointer saved earlier must
// not be used afterwards, and the new bar starts with an empty Calls list.
TNavTestBar* NavLastBar = nullptr;
TCustomNavBar* NavTestAlloc(const String& Style) { return NavLastBar = new TNavTestBar(Style == u"video"); }

class NavPanelTest : public testing::Test {
protected:
  void SetUp() override {
    // The hook is global: TearDown clears it again so that this factory does not reach other
    // tests.
    AllocNavBar = &NavTestAlloc;
    NavLastBar = nullptr;
    Accessor = TRef<TFileAccessor>::Adopt(AllocRealFileAccessor());
    Panel = MakeRef<TNavPanel>();
    AlignOffsetToPosition(tca_Bottom, 0, BottomPos, BottomAnchor);
    Panel->FileAccessor = Accessor.Get();
    Panel->OnDrawPanel = [this](TImage*, const TRect& R, int32_t& Index) {
      // A negative index means the panel has no image entry yet. The handler assigns one, which
      // the panel keeps and hands back at later draws; 7 and 8 merely tell the panel from the exit
      // area.
      if (Index < 0) Index = 7;
      Drawn.push_back(R);
    };
    Panel->OnDrawExit = [this](TImage*, const TRect& R, int32_t& Index) {
      if (Index < 0) Index = 8;
      ExitDrawn.push_back(R);
    };
  }
  void TearDown() override { AllocNavBar = nullptr; }
  // Writes the bar description anew at each call. VideoStyle=1 makes the panel ask the factory for
  // the "video" style.
  String Description(bool Video) {
    std::ofstream(Temp.SysPath() + "/nav.ini") << "[Common]\nVideoStyle=" << (Video ? 1 : 0) << "\n";
    return Temp / u"nav.ini";
  }
  TTempFolder Temp;
  // Declared before Panel, so it is destroyed after it: the panel is given only a plain pointer to
  // the accessor.
  TRef<TFileAccessor> Accessor;
  TRef<TNavPanel> Panel;
  std::vector<TRect> Drawn, ExitDrawn;
  TFloatPoint BottomPos, BottomAnchor;
};

TEST(MouseMoveDetectorTest, MovesOfMoreThanFivePixelsCount) {
  NavClockScope Clock;
  auto D = MakeRef<TMouseMoveDetector>();
  EXPECT_FALSE(D->MoveDetect(10, 10)) << "the first call only records";
  struct {
    int32_t DX, DY;
    bool Moved;
  } const Cases[] = {{3, 2, false}, {3, 3, true}, {-5, 0, false}, {0, -6, true}, {-3, -3, true}};
  int32_t X = 10, Y = 10;
  for (const auto& C : Cases) {
    EXPECT_EQ(D->MoveDetect(X + C.DX, Y + C.DY), C.Moved) << C.DX << "," << C.DY;
    // The reference point follows only moves that count, so small steps are measured from the last
    // counted point and can add up. The distance is |DX| + |DY|: 3 + 2 = 5 is too short, 3 + 3 = 6
    // counts. The points run 10,10 then 13,13 then 13,7 then 10,4.
    if (C.Moved) X += C.DX, Y += C.DY;
  }
  EXPECT_EQ(D->LastX, X);
  EXPECT_EQ(D->LastY, Y);
}

TEST(MouseMoveDetectorTest, HidesAfterTheRestInterval) {
  NavClockScope Clock;
  auto D = MakeRef<TMouseMoveDetector>();
  D->HideInterval = 0;
  D->Reset(true);
  EXPECT_TRUE(D->IsHidden()) << "reset as hidden hides at once";
  D->MoveDetect(0, 0);
  D->MoveDetect(10, 0);
  EXPECT_FALSE(D->IsHidden());
  ++NavFakeNow;
  EXPECT_TRUE(D->IsHidden()) << "interval 0: hidden 1 ms after the move";

  D->HideInterval = 2000;
  D->Reset(false);
  // These 50 s do not count, because Reset(false) leaves the start of the interval to the next
  // IsHidden call. From there exactly 2000 ms is still visible and 2001 is hidden.
  NavFakeNow += 50000;
  EXPECT_FALSE(D->IsHidden()) << "a pending restart counts from the first question";
  NavFakeNow += 2000;
  EXPECT_FALSE(D->IsHidden());
  NavFakeNow += 1;
  EXPECT_TRUE(D->IsHidden());
  // The tick wraps: unsigned arithmetic keeps the interval.
  NavFakeNow = 0xFFFFFF00u;
  D->MoveDetect(100, 100);
  // From 0xFFFFFF00 to 0x100 is 0x200, or 512 ms, in 32-bit unsigned arithmetic, well inside the
  // 2000 ms interval. A signed or widened difference would give a wrong age.
  NavFakeNow = 0x00000100u;
  EXPECT_FALSE(D->IsHidden());
}

TEST_F(NavPanelTest, KnownButtonsFormTheOrderAndClicksBecomeActions) {
  // Names match the bar's objects without regard to case, and "Zoom", which the bar lacks, is
  // dropped. Order therefore holds the object indices 0 and 1.
  Panel->Buttons = {u"Home", u"Zoom", u"Exit"};
  Panel->SetScreenRect(10, BottomPos, BottomAnchor, {0, 0, 800, 600});
  Panel->InitNavBar(Description(false), 5000, 0.5, false, true);
  ASSERT_NE(NavLastBar, nullptr);
  EXPECT_EQ(Panel->NavBar, NavLastBar);
  EXPECT_EQ(NavLastBar->Order, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(NavLastBar->Folder, Temp.Path() + u"/");
  EXPECT_EQ(NavLastBar->BufferWidth, 800);
  EXPECT_DOUBLE_EQ(NavLastBar->VertScale, 1.0) << "no screen: 96 ppi";
  EXPECT_DOUBLE_EQ(NavLastBar->Volume, 0.5);
  EXPECT_DOUBLE_EQ(NavLastBar->Time, 0);
  EXPECT_FALSE(NavLastBar->OnExitDraw) << "plain style has no exit area";
  EXPECT_DOUBLE_EQ(NavLastBar->OnGetTotalTime(NavLastBar), 5000);

  NavLastBar->Render();
  ASSERT_EQ(Drawn.size(), 1u);
  // 10 % of 600 = 60 high, 300 wide, centred at the bottom.
  EXPECT_EQ(Panel->PanelRect, (TRect{250, 540, 550, 600}));
  EXPECT_EQ(Panel->PanelImageIndex, 7);

  TKivActionInfo A;
  // The panel is 300 x 60 for a 100 x 20 bitmap, so 10 pixels in from its corner becomes 10 / 3,
  // cut to 3, on both axes.
  Panel->MouseDown1(nullptr, 1, 0, 260, 550, A);  // bitmap x 3
  EXPECT_EQ(A.Kind, tpa_GoToSlide);
  ASSERT_FALSE(NavLastBar->Calls.empty());
  EXPECT_EQ(NavLastBar->Calls.back().X, 3);
  EXPECT_EQ(NavLastBar->Calls.back().Y, 3);
  EXPECT_TRUE(Panel->Pressed);
  Panel->MouseUp1(nullptr, 1, 0, 260, 550, A);
  EXPECT_EQ(A.Kind, tpa_Zaglushka) << "a release over the panel is consumed";
  // (500 - 250) / 3 gives bitmap x 83, in the right half: display entry 1, which is "exit".
  Panel->MouseDown1(nullptr, 1, 0, 500, 550, A);
  EXPECT_EQ(A.Kind, tpa_Exit);
}

TEST_F(NavPanelTest, EventsAwayFromThePanelLeaveTheAction) {
  Panel->Buttons = {u"home"};
  Panel->SetScreenRect(10, BottomPos, BottomAnchor, {0, 0, 800, 600});
  Panel->InitNavBar(Description(false), 0, 0, false, false);
  NavLastBar->Render();
  // The action is passed in and out: the slide's own choice must survive unless the panel takes
  // the event.
  TKivActionInfo A = ActionInfo(tpa_Next, 3, u"slide's own");
  Panel->MouseDown1(nullptr, 1, 0, 10, 10, A);
  EXPECT_EQ(A, ActionInfo(tpa_Next, 3, u"slide's own"));
  Panel->MouseDown1(nullptr, 2, 0, 260, 550, A);
  EXPECT_EQ(A.Kind, tpa_Next) << "only button 1 presses";
  EXPECT_TRUE(NavLastBar->Calls.empty());
  // Over the panel in an empty part of the bar: consumed.
  Panel->MouseMove1(nullptr, 0, 540, 599, A);
  EXPECT_EQ(A.Kind, tpa_Zaglushka);
  EXPECT_TRUE(Panel->UnderMouse);
  // Leaving the panel still reaches it once (UnderMouse), then not.
  Panel->MouseMove1(nullptr, 0, 10, 10, A);
  EXPECT_EQ(A.Kind, tpa_None);
  EXPECT_FALSE(Panel->UnderMouse);
}

TEST_F(NavPanelTest, VideoStyleSendsUpperHalfPressesToTheExitArea) {
  Panel->SetScreenRect(10, BottomPos, BottomAnchor, {0, 0, 800, 600});
  Panel->InitNavBar(Description(true), 0, 0, true, true);
  ASSERT_NE(NavLastBar, nullptr);
  EXPECT_TRUE(NavLastBar->Video);
  EXPECT_EQ(NavLastBar->BufferHeight, 60) << "video scale: 10 % of the area";
  NavLastBar->Render();
  EXPECT_EQ(Panel->PanelRect, (TRect{0, 580, 100, 600})) << "at its own size, bottom left";
  // The 30 x 10 exit bitmap ends at the right edge, 800 - 30 = 770, so the press at x 785 below
  // lands on its x 15.
  EXPECT_EQ(Panel->ExitRect, (TRect{770, 0, 800, 10})) << "top right";
  ASSERT_EQ(ExitDrawn.size(), 1u);

  TKivActionInfo A;
  Panel->MouseDown1(nullptr, 1, 0, 785, 5, A);
  ASSERT_FALSE(NavLastBar->Calls.empty());
  EXPECT_EQ(NavLastBar->Calls.back().X, 15) << "mapped into the exit bitmap";
  EXPECT_EQ(NavLastBar->Calls.back().Y, 5);
  // Negative numbers are fixed commands that bypass Order, so they work here although no buttons
  // were set.
  NavLastBar->OnObjectClick(NavLastBar, -2);
  EXPECT_EQ(Panel->Action.Kind, tpa_Exit);
  NavLastBar->OnObjectClick(NavLastBar, -1);
  EXPECT_EQ(Panel->Action.Kind, tpa_Pause);

  // Without the exit area every press maps into the panel bitmap.
  Panel->InitNavBar(Description(true), 0, 0, true, false);
  NavLastBar->Render();
  Panel->MouseDown1(nullptr, 1, 0, 10, 590, A);
  EXPECT_EQ(NavLastBar->Calls.back().X, 10);
  EXPECT_EQ(NavLastBar->Calls.back().Y, 10);
}

// A missing description and a missing factory both leave NavBar null, and mouse calls on such a
// panel must still work and leave the action alone.
TEST_F(NavPanelTest, NoDescriptionOrNoFactoryMakesNoBar) {
  Panel->SetScreenRect(10, BottomPos, BottomAnchor, {0, 0, 800, 600});
  Panel->InitNavBar(Temp / u"missing.ini", 0, 0, false, false);
  EXPECT_EQ(Panel->NavBar, nullptr);
  AllocNavBar = nullptr;
  Panel->InitNavBar(Description(false), 0, 0, false, false);
  EXPECT_EQ(Panel->NavBar, nullptr);
  TKivActionInfo A;
  Panel->MouseDown1(nullptr, 1, 0, 400, 580, A);
  EXPECT_EQ(A.Kind, tpa_None) << "no panel placed yet";
}

// The trailing separator is kept, so a file name can be appended directly. Both slash kinds are
// recognised, and a bare file name yields no folder.
TEST(NavBarFolderTest, FolderOfTheDescription) {
  EXPECT_EQ(NavBarFolder(u"/a/b/nav.ini"), u"/a/b/");
  EXPECT_EQ(NavBarFolder(u"C:\\nav\\bar.ini"), u"C:\\nav\\");
  EXPECT_EQ(NavBarFolder(u"bar.ini"), u"");
}

// ---- The preview's overlay with its panel ------------------------------------------

class NavOverlayTest : public NavPanelTest {
protected:
  // The text in Main follows the fixed options directly, so its lines fall into the same [Main]
  // section. The last two arguments are the total time, 4000 ms, and the volume, 0.75, which reach
  // the bar.
  TRef<TNavThirdSlide> Load(const std::string& Main, bool NoControls = false, bool ControlsOff = false) {
    Ini = MakeRef<TIniFile>();
    Ini->LoadFromText(Data2ByteString("[Main]\nopt_scr_width=800\nopt_scr_height=600\nopt_nav_inifile=" +
                                      WideStringToUTF8(Description(false)) + "\n" + Main));
    return TRef<TNavThirdSlide>::Adopt(LoadThirdSlide(
        Accessor.Get(), Ini.Get(), {800, 600}, [](TRefObject*) { return true; }, NoControls, nullptr, nullptr,
        nullptr, ControlsOff, nullptr, nullptr, 4000, 0.75));
  }
  TRef<TIniFile> Ini;
  NavClockScope Clock;
};

TEST_F(NavOverlayTest, PanelOnlyWhenTheOptionsAskForIt) {
  // A panel needs opt_fcp=1 and is suppressed by any one of a hidden cursor, NoControls or
  // ControlsOff; each case changes one condition.
  const struct {
    std::string Main;
    bool NoControls, ControlsOff, Panel;
  } Cases[] = {{"opt_fcp=1\n", false, false, true},      {"", false, false, false},
               {"opt_fcp=1\nopt_hidecursor=1\n", false, false, false},
               {"opt_fcp=1\n", true, false, false},     {"opt_fcp=1\n", false, true, false}};
  for (const auto& C : Cases) {
    TRef<TNavThirdSlide> S = Load(C.Main, C.NoControls, C.ControlsOff);
    EXPECT_EQ(S->HasNavPanel(), C.Panel) << C.Main << C.NoControls << C.ControlsOff;
    // The index stays at 999 until the bar first draws, even when a panel exists; the first draw
    // then creates the image entry.
    EXPECT_EQ(S->NavImageIndex, 999);
    if (!C.Panel) {
      EXPECT_EQ(S->GetNavPanelStatus(), nps_Hiden);
    }
  }
}

TEST_F(NavOverlayTest, OptionsReachThePanelAndItsBar) {
  TRef<TNavThirdSlide> S = Load(
      "opt_fcp=1\nopt_newnavbuttons_count=3\nopt_newnavbutton1=Exit\nopt_newnavbutton2=Zoom\n"
      "opt_newnavbutton3=Home\nopt_cp=right-TOP\nopt_nav_viewscale=20\nopt_nav_hue=30\nopt_nav_showbg=1\n");
  ASSERT_NE(S->NavPanel, nullptr);
  EXPECT_EQ(S->NavPanel->Buttons, (std::vector<String>{u"Exit", u"Zoom", u"Home"}));
  ASSERT_NE(NavLastBar, nullptr);
  // The panel keeps all three names as configured, while Order holds only those the bar knows, in
  // the configured order: Exit is object 1, Home is object 0.
  EXPECT_EQ(NavLastBar->Order, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(NavLastBar->Hue, 30);
  EXPECT_TRUE(NavLastBar->ShowBackground);
  EXPECT_DOUBLE_EQ(NavLastBar->Volume, 0.75);
  EXPECT_DOUBLE_EQ(NavLastBar->OnGetTotalTime(NavLastBar), 4000);
  EXPECT_TRUE(NavLastBar->OnIsPlaying(nullptr));
  EXPECT_FALSE(S->HideNavBar);
  EXPECT_FLOAT_EQ(S->NavOpacity, 100);
  NavLastBar->Render();
  // 20 % of 600 high, at the top right of the window.
  EXPECT_EQ(S->NavPanelRect, (TRect{200, 0, 800, 120}));
  EXPECT_EQ(S->NavImageIndex, 0);
  EXPECT_EQ(S->Images[0].Image, S->NavPanel->PanelImage);

  TKivActionInfo A;
  TKivObject* Hit = nullptr;
  bool Handled = false;
  // The panel starts at x 200 and is six times the bitmap's width, so x 210 maps to about 1, in
  // the left half.
  S->MouseProc(0, 210, 10, 1, mDown, A, Hit, Handled);  // display entry 0: "Exit"
  EXPECT_EQ(A.Kind, tpa_Exit);
  EXPECT_TRUE(Handled);
  EXPECT_EQ(S->GetNavPanelStatus(), nps_UnderMouse);
  S->MouseProc(0, 100, 500, 1, mUp, A, Hit, Handled);
  EXPECT_FALSE(S->NavPanel->Pressed) << "a release away from the panel still ends its press";
  EXPECT_EQ(A, DEFACTION);
  S->MouseProc(0, 100, 500, 1, mDown, A, Hit, Handled);
  EXPECT_EQ(A, DEFACTION);
  EXPECT_FALSE(Handled);

  // A new drawing area: the bar is made again for it.
  S->SetSize({400, 300}, true, false);
  EXPECT_EQ(S->ScreenSize, (TSize{400, 300}));
  EXPECT_EQ(S->FirstSize, (TSize{400, 300}));
  ASSERT_NE(NavLastBar, nullptr);
  EXPECT_EQ(NavLastBar->BufferWidth, 400);
  NavLastBar->Render();
  // 20 % of the new height of 300 is 60, and the 5:1 bitmap makes that 300 wide, so the panel
  // starts at 400 - 300 = 100.
  EXPECT_EQ(S->NavPanelRect, (TRect{100, 0, 400, 60}));
  EXPECT_EQ(S->NavImageIndex, 0) << "the entry is reused";
}

TEST_F(NavOverlayTest, PanelFadesWhenTheMouseRests) {
  TRef<TNavThirdSlide> S = Load("opt_fcp=1\nopt_hidenavbar=1\nopt_nav_hideinterval=2\n");
  ASSERT_NE(NavLastBar, nullptr);
  EXPECT_TRUE(S->HideNavBar);
  EXPECT_EQ(S->MouseDetector->HideInterval, 2000u);
  NavLastBar->Render();
  ASSERT_EQ(S->NavImageIndex, 0);
  // Reads the image entry afresh at each call, so it may be used only after the first draw has
  // created entry 0.
  auto Opacity = [&S] { return S->Images[0].Params.Opacity; };
  TKivActionInfo A;
  TKivObject* Hit = nullptr;
  bool Handled = false;
  S->Timer(0);
  EXPECT_FLOAT_EQ(Opacity(), 0) << "starts hidden";
  EXPECT_EQ(S->GetNavPanelStatus(), nps_Hiden);

  // The detector only records its first point, so a second one more than 5 pixels away is needed
  // to wake the panel.
  S->MouseProc(0, 10, 10, 0, mMove, A, Hit, Handled);  // the first point
  S->MouseProc(0, 13, 13, 0, mMove, A, Hit, Handled);  // 6 pixels: a move
  // Each step: advance the clock, run the timer, expect the opacity.
  const struct {
    uint32_t Step;
    float Opacity;
    const char* What;
  } Steps[] = {{0, 0, "flips to showing"},        {0, 0, "fade in starts"},       {250, 50, "half-way in"},
               {250, 100, "shown"},               {1500, 100, "resting"},         {501, 100, "2 s after the move: flips"},
               {0, 100, "fade out starts"},      {500, 50, "half-way out"}};
  for (const auto& St : Steps) {
    NavFakeNow += St.Step;
    // One timer call flips the hidden state and the next starts the fade, hence the steps of 0 ms.
    // Fading in takes 500 ms and fading out 1000, so 500 ms out leaves 50 %.
    S->Timer(0);
    EXPECT_NEAR(Opacity(), St.Opacity, 0.01) << St.What;
  }
  EXPECT_TRUE(S->NavHidden);
  // A move reverses the fade half-way: it goes on from 50 %.
  S->MouseProc(0, 30, 30, 0, mMove, A, Hit, Handled);
  S->Timer(0);
  EXPECT_FALSE(S->NavHidden);
  // The fade restarts from the current opacity, not from 0, so the panel does not jump when it
  // turns round.
  S->Timer(0);
  EXPECT_NEAR(Opacity(), 50, 0.01);
  // The fade in keeps its rate of 100 % in 500 ms: 125 ms adds 25, and the remaining half takes
  // 250 ms.
  NavFakeNow += 125;
  S->Timer(0);
  EXPECT_NEAR(Opacity(), 75, 0.01);
  NavFakeNow += 125;
  S->Timer(0);
  EXPECT_NEAR(Opacity(), 100, 0.01);
  EXPECT_EQ(S->GetNavPanelStatus(), nps_Visible);
  // The mouse over the panel keeps it up however long it rests.
  S->MouseProc(0, 400, 300, 0, mMove, A, Hit, Handled);  // the panel in the centre
  EXPECT_TRUE(Handled);
  // Five times the hide interval passes; NavHidden would flip at the first timer call if the mouse
  // over the panel did not hold it up.
  NavFakeNow += 10000;
  S->Timer(0);
  S->Timer(0);
  EXPECT_FALSE(S->NavHidden);
  EXPECT_NEAR(Opacity(), 100, 0.01);
}

}  // namespace
