// The scroll panel on a recording device: scroll parameters from the
// content's height, the thumb's size and place, track clicks, drags and
// their cancel, the wheel steps, the 300 ms fade on the fake toolkit clock,
// content that shrinks and grows, a growing panel, Scroll2Rect and the
// container's size from its children's edges.
#include <gtest/gtest.h>

#include <cmath>

#include "ControlTestBench.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/ToolkitClock.h"
#include "toolkit/tabs/FrameScrollPanel.h"

namespace {

using toolkittest::TControlBench;

// Shared by the whole file, so a value advanced in one test would leak into the next. The
// fixture's SetUp puts it back to 5000, and tests move time only by adding milliseconds to it,
// which makes each fade step exact.
uint32_t ScrollPanelFakeNow = 5000;
uint32_t ScrollPanelFakeClock() { return ScrollPanelFakeNow; }

// Sets 1000 pixels of content in a panel 250 high, and the expected numbers below follow from
// that. A quarter shows at a time, and Position 0 to 1 spans 1000 - 250 = 750 pixels of scrolling.
struct ScrollPanelFixture : testing::Test {
  TControlBench Bench;
  TFrameScrollPanel* Panel = nullptr;
  TFrameControl* Content = nullptr;

  // The clock is installed before the panel exists, so whatever the panel times from its creation
  // on already uses the fake time.
  void SetUp() override {
    ScrollPanelFakeNow = 5000;
    TOOLKITCLOCK = &ScrollPanelFakeClock;
    Panel = AllocFrameScrollPanel(Bench.Root->AddFrame(), u"panel");
    Panel->SetOrigin(20, 20);
    Panel->SetSize(200, 250);
    Content = new TGroupControl(Panel->AddFrame());
    Content->SetBoundsRect({0, 0, 150, 1000});
  }
  // The clock pointer is global, so it is cleared here to keep the fake from reaching later tests.
  void TearDown() override { TOOLKITCLOCK = nullptr; }

  // Reads the container's origin, not Content's, because scrolling moves the container. The value
  // is 0 at the top and falls to -750 at the end.
  int32_t ContentTop() { return Panel->Container->GetOrigin().Y; }
  // A root point on the bar strip at panel height Y.
  TPoint BarPoint(int32_t Y) {
    // With the strip at 150 to 160, X is 20 + 150 + 5 = 175, its middle. The 20s are the panel's
    // origin from SetUp.
    const TRect B = Panel->ScrollBar->GetBounds();
    return {20 + B.Left + 5, 20 + Y};
  }
  // Hands the event straight to the panel with no sending control, so neither hit testing nor
  // another control's coordinates play a part.
  void Wheel(int32_t Delta) {
    auto M = MakeRef<TMouseData>();
    M->Action = mWheel;
    M->Wheel.WheelDelta = Delta;
    M->Pos = {50, 50};
    Panel->DoMouseWheel(M.Get(), nullptr);
  }
};

TEST_F(ScrollPanelFixture, ParametersAndThumbFollowTheContent) {
  ASSERT_NE(Panel->ScrollBar, nullptr);
  TFrameVTabScrollBar* B = Panel->ScrollBar;
  EXPECT_TRUE(B->GetVisible());
  EXPECT_DOUBLE_EQ(B->PageSize, 0.25);
  // A page click moves 250 of the 750 scrollable pixels, so the step as a share of Position is
  // 0.25 / (1 - 0.25) = 1/3, not PageSize itself.
  EXPECT_DOUBLE_EQ(B->LargeChange, 1.0 / 3);
  EXPECT_EQ(B->GetBounds(), (TRect{150, 0, 160, 250})) << "the strip at the content's right edge";
  EXPECT_EQ(Panel->Thumb->GetBarRect(), (TRect{0, 0, 10, 62})) << "round(62.5) is 62";
  B->SetParams(0.5, B->PageSize);
  EXPECT_EQ(Panel->Container->GetOrigin(), (TPoint{0, -375}));
  // The thumb travels the free part of the track: 0.5 * (250 - 62) = 94.
  EXPECT_EQ(Panel->Thumb->GetBarRect().Top, 94);
  // Only the band that shows through the panel is painted.
  EXPECT_EQ(Panel->Container->Frame->ClipRect, (TRect{0, 375, 150, 625}));
  EXPECT_TRUE(Panel->Container->Frame->GetClipped());
  // The client width is the panel's 200 less the 10 reserved for the bar.
  EXPECT_EQ(Panel->GetClientRect(), (TRect{0, 0, 190, 250}));
  EXPECT_EQ(Panel->GetScrollWidth(), 10);
  Panel->ReserveScrollWidth = false;
  EXPECT_EQ(Panel->GetScrollWidth(), 0);
}

// A page outside 0 to 1 becomes 1.0 whichever side it misses on, so -0.1 does not turn into 0.
// With a full page nothing is left to scroll, and Position goes to 0 whatever was asked.
TEST_F(ScrollPanelFixture, SetParamsClampsAndAlwaysAnnounces) {
  TFrameVTabScrollBar* B = Panel->ScrollBar;
  Bench.Log->Watch(B, {CTRL_EVENT_CHANGE});
  B->SetName(u"bar");
  struct TCase {
    double Pos, Page, WantPos, WantPage;
  } Cases[] = {{0.5, 0.25, 0.5, 0.25}, {1.5, 0.25, 1.0, 0.25}, {-1, 0.25, 0.0, 0.25},
               {0.7, 1.5, 0.0, 1.0},  {0.7, -0.1, 0.0, 1.0}, {0.7, 0.25, 0.7, 0.25}};
  for (const TCase& C : Cases) {
    B->SetParams(C.Pos, C.Page);
    EXPECT_DOUBLE_EQ(B->Position, C.WantPos);
    EXPECT_DOUBLE_EQ(B->PageSize, C.WantPage);
  }
  B->SetParams(0.7, 0.25);
  // Six table cases and the repeated call make seven events.
  EXPECT_EQ(Bench.Log->Take().size(), 7u) << "also when nothing changed";
  B->SetLargeChange(3);
  B->SetSmallChange(-1);
  EXPECT_DOUBLE_EQ(B->LargeChange, 1.0);
  EXPECT_DOUBLE_EQ(B->SmallChange, 0.0);
}

TEST_F(ScrollPanelFixture, TrackClicksMoveAPageAndStopAtTheEnds) {
  TFrameVTabScrollBar* B = Panel->ScrollBar;
  B->SetParams(0.5, B->PageSize);
  const TPoint Above = BarPoint(10), Below = BarPoint(240);
  Bench.Click(Above.X, Above.Y);
  // Position is now about 0.167 and the thumb's top near 31, so the next click at height 10 still
  // lands above the thumb.
  EXPECT_NEAR(B->Position, 0.5 - 1.0 / 3, 1e-9);
  Bench.Click(Above.X, Above.Y);
  EXPECT_DOUBLE_EQ(B->Position, 0.0);
  Bench.Click(Above.X, Above.Y);
  EXPECT_DOUBLE_EQ(B->Position, 0.0);
  // Three steps of 1/3 reach the end. The thumb then covers 188 to 250, so the fourth click at 240
  // falls on it and must change nothing.
  for (int I = 0; I < 4; ++I) Bench.Click(Below.X, Below.Y);
  EXPECT_DOUBLE_EQ(B->Position, 1.0);
  EXPECT_EQ(ContentTop(), -750);
}

TEST_F(ScrollPanelFixture, DragsFollowTheMouseAndAnotherButtonCancels) {
  TFrameVTabScrollBar* B = Panel->ScrollBar;
  // Height 30 lies inside the thumb, which covers 0 to 62 while Position is 0. A press outside it
  // would page instead of starting a drag.
  const TPoint T = BarPoint(30);
  Bench.Mouse(mMove, T.X, T.Y);
  Bench.Mouse(mDown, T.X, T.Y, MOUSE_LEFT);
  ASSERT_TRUE(Panel->Thumb->Dragging);
  Bench.Mouse(mMove, T.X, T.Y + 94);
  EXPECT_NEAR(B->Position, 0.5, 1e-9) << "94 of the 188 free pixels";
  EXPECT_EQ(ContentTop(), -375);
  Bench.Mouse(mDown, T.X, T.Y + 94, MOUSE_RIGHT);
  EXPECT_DOUBLE_EQ(B->Position, 0.0) << "back where the drag began";
  EXPECT_FALSE(Panel->Thumb->Dragging);
  Bench.Mouse(mUp, T.X, T.Y + 94, MOUSE_LEFT);
  // A right press without a drag leaves the content where it is.
  B->SetParams(0.6, B->PageSize);
  Bench.Mouse(mDown, T.X, T.Y, MOUSE_RIGHT);
  EXPECT_DOUBLE_EQ(B->Position, 0.6);
}

TEST_F(ScrollPanelFixture, WheelNotchesScrollATenthOfAPageOrWheelStep) {
  Wheel(-1);
  // A tenth of the 250 pixel page is 25.
  EXPECT_EQ(ContentTop(), -25);
  Wheel(-3);  // only the sign counts
  EXPECT_EQ(ContentTop(), -50);
  Wheel(1);
  EXPECT_EQ(ContentTop(), -25);
  Panel->WheelStep = 40;
  Wheel(-1);
  EXPECT_EQ(ContentTop(), -65);
  Wheel(0);
  EXPECT_EQ(ContentTop(), -65);
  // Through a control's mouse event, at a point outside the panel: nothing.
  Content->GetEvents()->Add(CTRL_EVENT_MOUSE, Panel);
  auto M = MakeRef<TMouseData>();
  M->Action = mWheel;
  M->Wheel.WheelDelta = -1;
  M->Pos = {10, 65 + 10};
  Panel->DoMouseWheel(M.Get(), Content);
  EXPECT_EQ(ContentTop(), -105);
  // X 300 is past the panel's width of 200. Positions are relative to the sending control, here
  // Content, so Y 75 with the content at -105 is also outside, at -30.
  M->Pos = {300, 65 + 10};
  Panel->DoMouseWheel(M.Get(), Content);
  EXPECT_EQ(ContentTop(), -105);
}

TEST_F(ScrollPanelFixture, TheThumbFadesIn300msAndTurnsBackFromWhereItWas) {
  TVerticalScroll* Th = Panel->Thumb;
  const TFColorA N = Th->NormalColor, K = Th->HotColor;
  // The two colours share red, green and blue, which is why the checks during the fade can compare
  // alpha alone.
  EXPECT_EQ(N.Value() & 0x00FFFFFFu, K.Value() & 0x00FFFFFFu);
  EXPECT_EQ(N.A, 0x40);
  EXPECT_EQ(Th->GetThumbColor().Value(), N.Value());
  auto Mix = [&](double T) {
    return uint8_t(N.A + std::nearbyint((int32_t(K.A) - N.A) * T));
  };
  const TPoint P = BarPoint(20);
  Bench.Mouse(mMove, P.X, P.Y);
  ASSERT_TRUE(Th->Hot);
  ScrollPanelFakeNow += 150;
  EXPECT_EQ(Th->GetThumbColor().A, Mix(0.5));
  ScrollPanelFakeNow += 150;
  EXPECT_EQ(Th->GetThumbColor().Value(), K.Value());
  EXPECT_FALSE(Th->Animating);
  // Leave after 100 ms of a new fade: back from the colour reached, in 100 ms.
  Bench.Mouse(mMove, 5, 5);
  ASSERT_FALSE(Th->Hot);
  // A full 300 ms lets the fade out finish, so the next one starts from NormalColor.
  ScrollPanelFakeNow += 300;
  Bench.Mouse(mMove, P.X, P.Y);
  ScrollPanelFakeNow += 100;
  const uint8_t Reached = Th->GetThumbColor().A;
  EXPECT_EQ(Reached, Mix(1.0 / 3));
  Bench.Mouse(mMove, 5, 5);
  EXPECT_EQ(Th->GetThumbColor().A, Reached) << "no jump";
  ScrollPanelFakeNow += 50;
  // Halfway through the 100 ms return, half of the 1/3 reached is left.
  EXPECT_EQ(Th->GetThumbColor().A, Mix(1.0 / 6));
  ScrollPanelFakeNow += 50;
  EXPECT_EQ(Th->GetThumbColor().Value(), N.Value());
  // The pulses run while the fade does.
  Bench.Mouse(mMove, P.X, P.Y);
  EXPECT_GT(Th->AnimSlot, 0);
}

TEST_F(ScrollPanelFixture, ContentThatShrinksAndGrowsHidesAndShowsTheSameBar) {
  TFrameVTabScrollBar* B = Panel->ScrollBar;
  B->SetParams(0.5, B->PageSize);
  Content->SetSize(150, 100);
  EXPECT_FALSE(B->GetVisible());
  EXPECT_FALSE(B->GetEnabled());
  EXPECT_EQ(ContentTop(), 0);
  Content->SetSize(150, 500);
  // The bar is hidden and disabled rather than replaced, so the pointer taken before the shrink
  // still names the panel's bar.
  EXPECT_EQ(Panel->ScrollBar, B);
  EXPECT_TRUE(B->GetVisible());
  EXPECT_TRUE(B->GetEnabled());
  EXPECT_DOUBLE_EQ(B->PageSize, 0.5);
}

TEST_F(ScrollPanelFixture, AGrowingPanelScrolledToTheEndKeepsTheEndAtItsBottom) {
  Panel->ScrollBar->SetParams(1.0, Panel->ScrollBar->PageSize);
  ASSERT_EQ(ContentTop(), -750);
  Panel->SetSize(200, 300);
  // The range shrinks to 1000 - 300 = 700 while Position stays 1.0, so the content moves down by
  // 50.
  EXPECT_EQ(ContentTop(), -700);
  EXPECT_DOUBLE_EQ(Panel->ScrollBar->Position, 1.0);
  EXPECT_DOUBLE_EQ(Panel->ScrollBar->PageSize, 0.3);
}

TEST_F(ScrollPanelFixture, Scroll2RectScrollsTheLeastAmount) {
  // Scroll2Rect takes absolute coordinates, so this shifts heights measured from the panel's
  // visible top, whatever the scroll offset.
  auto Abs = [&](int32_t Top, int32_t Bottom) {
    const TPoint O = Panel->ClientToAbsolute(0, 0);
    return TRect{O.X + 10, O.Y + Top, O.X + 60, O.Y + Bottom};
  };
  Panel->Scroll2Rect(Abs(10, 100));
  EXPECT_EQ(ContentTop(), 0) << "already in view";
  Panel->Scroll2Rect(Abs(200, 300));
  // The bottom at 300 is 50 below the panel's 250.
  EXPECT_EQ(ContentTop(), -50) << "its bottom comes to the panel's bottom";
  Panel->Scroll2Rect(Abs(-20, 10));
  // The top at -20 is 20 above the view, so -50 goes back to -30.
  EXPECT_EQ(ContentTop(), -30) << "its top comes to the panel's top";
}

TEST(ScrollPanelContainer, SizeReachesTheChildrensRightAndBottomEdges) {
  TControlBench Bench;
  TFrameScrollPanel* Panel = AllocFrameScrollPanel(Bench.Root->AddFrame(), u"panel");
  Panel->SetSize(300, 50);
  auto* A = new TGroupControl(Panel->AddFrame());
  A->SetBoundsRect({10, 10, 110, 60});
  auto* B = new TGroupControl(Panel->AddFrame());
  B->SetBoundsRect({10, 70, 60, 90});
  // Sizes run from the container's origin to the farthest edge, so the 10 pixel margins count: A
  // gives the right edge 110, B the bottom 90.
  EXPECT_EQ(Panel->Container->Width, 110);
  EXPECT_EQ(Panel->Container->Height, 90);
  // Scrolled to the end, the lowest child shows at the panel's bottom.
  Panel->ScrollBar->SetParams(1.0, Panel->ScrollBar->PageSize);
  EXPECT_EQ(B->ClientToAbsolute(0, 20).Y, Panel->ClientToAbsolute(0, 50).Y);
  // A child that goes no longer counts.
  B->Free();
  EXPECT_EQ(Panel->Container->Height, 60);
  // Children with empty bounds only: nothing to show.
  A->SetSize(0, 0);
  // A still sits at 10, 10, yet an empty child adds nothing, not even its offset.
  EXPECT_EQ(Panel->Container->Height, 0);
  EXPECT_FALSE(Panel->ScrollEnable());
}

TEST(ScrollPanelBackground, SettingTheSameImageOnlyChangesOwnership) {
  TControlBench Bench;
  TFrameScrollPanel* Panel = AllocFrameScrollPanel(Bench.Root->AddFrame(), u"panel");
  Panel->SetSize(100, 100);
  TImage* I = ALLOCIMAGEFROMBITMAP(new TDirectBitmap(4, 4, PF_BGRA8), true, String());
  Panel->SetBkgnd(I, false);
  EXPECT_FALSE(Panel->OwnsBkgnd);
  // The second call passes the image already set, so it must survive the call and only its owner
  // changes. Ending on true matters, as the test itself never frees the image.
  Panel->SetBkgnd(I, true);
  EXPECT_EQ(Panel->Bkgnd, I);
  EXPECT_TRUE(Panel->OwnsBkgnd);
  toolkittest::TRecordingSurface S;
  Bench.Paint(S);
  bool Drawn = false;
  for (const auto& Op : S.Ops) Drawn = Drawn || Op.Object == I;
  EXPECT_TRUE(Drawn);
  // The panel frees the image it owns when it goes (the test main counts).
}

}  // namespace
