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

namespace {

uint32_t NavFakeNow = 100000;
uint32_t NavFakeTick() { return NavFakeNow; }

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
    if (Action == mDown && OnObjectClick && Y < 20 && X < 100 && !(Video && X > 90)) OnObjectClick(this, X < 50 ? 0 : 1);
  }
  void SetTime(double T) override { Time = T; }
  void SetVolume(double V) override { Volume = V; }
  void SetBufferWidth(int32_t W) override { BufferWidth = W; }
  void SetBufferHeight(int32_t H) override { BufferHeight = H; }
  void SetVertScale(double S) override { VertScale = S; }
  // Renders: tells the panel its bitmaps changed.
  void Render() {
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

TNavTestBar* NavLastBar = nullptr;
TCustomNavBar* NavTestAlloc(const String& Style) { return NavLastBar = new TNavTestBar(Style == u"video"); }

class NavPanelTest : public testing::Test {
protected:
  void SetUp() override {
    AllocNavBar = &NavTestAlloc;
    NavLastBar = nullptr;
    Accessor = TRef<TFileAccessor>::Adopt(AllocRealFileAccessor());
    Panel = MakeRef<TNavPanel>();
    AlignOffsetToPosition(tca_Bottom, 0, BottomPos, BottomAnchor);
    Panel->FileAccessor = Accessor.Get();
    Panel->OnDrawPanel = [this](TImage*, const TRect& R, int32_t& Index) {
      if (Index < 0) Index = 7;
      Drawn.push_back(R);
    };
    Panel->OnDrawExit = [this](TImage*, const TRect& R, int32_t& Index) {
      if (Index < 0) Index = 8;
      ExitDrawn.push_back(R);
    };
  }
  void TearDown() override { AllocNavBar = nullptr; }
  String Description(bool Video) {
    std::ofstream(Temp.SysPath() + "/nav.ini") << "[Common]\nVideoStyle=" << (Video ? 1 : 0) << "\n";
    return Temp / u"nav.ini";
  }
  TTempFolder Temp;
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
  NavFakeNow += 50000;
  EXPECT_FALSE(D->IsHidden()) << "a pending restart counts from the first question";
  NavFakeNow += 2000;
  EXPECT_FALSE(D->IsHidden());
  NavFakeNow += 1;
  EXPECT_TRUE(D->IsHidden());
  // The tick wraps: unsigned arithmetic keeps the interval.
  NavFakeNow = 0xFFFFFF00u;
  D->MoveDetect(100, 100);
  NavFakeNow = 0x00000100u;
  EXPECT_FALSE(D->IsHidden());
}

TEST_F(NavPanelTest, KnownButtonsFormTheOrderAndClicksBecomeActions) {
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
  Panel->MouseDown1(nullptr, 1, 0, 260, 550, A);  // bitmap x 3
  EXPECT_EQ(A.Kind, tpa_GoToSlide);
  ASSERT_FALSE(NavLastBar->Calls.empty());
  EXPECT_EQ(NavLastBar->Calls.back().X, 3);
  EXPECT_EQ(NavLastBar->Calls.back().Y, 3);
  EXPECT_TRUE(Panel->Pressed);
  Panel->MouseUp1(nullptr, 1, 0, 260, 550, A);
  EXPECT_EQ(A.Kind, tpa_Zaglushka) << "a release over the panel is consumed";
  Panel->MouseDown1(nullptr, 1, 0, 500, 550, A);
  EXPECT_EQ(A.Kind, tpa_Exit);
}

TEST_F(NavPanelTest, EventsAwayFromThePanelLeaveTheAction) {
  Panel->Buttons = {u"home"};
  Panel->SetScreenRect(10, BottomPos, BottomAnchor, {0, 0, 800, 600});
  Panel->InitNavBar(Description(false), 0, 0, false, false);
  NavLastBar->Render();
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
  EXPECT_EQ(Panel->ExitRect, (TRect{770, 0, 800, 10})) << "top right";
  ASSERT_EQ(ExitDrawn.size(), 1u);

  TKivActionInfo A;
  Panel->MouseDown1(nullptr, 1, 0, 785, 5, A);
  ASSERT_FALSE(NavLastBar->Calls.empty());
  EXPECT_EQ(NavLastBar->Calls.back().X, 15) << "mapped into the exit bitmap";
  EXPECT_EQ(NavLastBar->Calls.back().Y, 5);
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

TEST(NavBarFolderTest, FolderOfTheDescription) {
  EXPECT_EQ(NavBarFolder(u"/a/b/nav.ini"), u"/a/b/");
  EXPECT_EQ(NavBarFolder(u"C:\\nav\\bar.ini"), u"C:\\nav\\");
  EXPECT_EQ(NavBarFolder(u"bar.ini"), u"");
}

}  // namespace
