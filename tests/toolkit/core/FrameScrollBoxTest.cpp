// The scroll box: choosing, making and dropping its bars, the view and the
// top panel's layout, clamping of the content origin and following the
// bars, with plain look-independent bars 16 pixels thick.
#include "toolkit/core/FrameScrollBox.h"

#include <gtest/gtest.h>

#include "ControlTestHost.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/TopPanel.h"

namespace {

// The tests resize the content or the box and read the bars, the view and the content origin
// straight afterwards, with no update pass, so the setters themselves must leave the layout
// settled. The fixture replaces the global bar allocator with one whose bars are 16 pixels thick,
// which lets the expected numbers be worked out by hand from a box of 200 x 100. Scrolling is
// checked in both directions, from the content's origin to the bar and from the bar to the origin.
class TScrollBoxTestBar : public TFrameScrollBar {
public:
  using TFrameScrollBar::TFrameScrollBar;
  // The base adjusts the size first, and then only the thickness is overridden: the width of a
  // vertical bar or the height of a horizontal one. The length stays as the base left it.
  void DoAdjustSize(int32_t& W, int32_t& H) override {
    TFrameScrollBar::DoAdjustSize(W, H);
    (GetOrientation() == orVertical ? W : H) = 16;
  }
};

// Matches the allocator's function type, so the box can create test bars without knowing their
// class.
TFrameScrollBar* AllocScrollBoxTestBar(TDrawFrame* F, TSide Side, const String& ID) {
  auto* B = new TScrollBoxTestBar(F, Side);
  B->SetName(ID);
  return B;
}

class TScrollBoxChangeCounter : public TEventHandler {
public:
  int32_t Changes = 0;
  // The comparison adds 1 for a change event and 0 for any other.
  void EventProc(TRefObject*, int32_t ID, TRefObject*) override { Changes += ID == CTRL_EVENT_CHANGE; }
};

struct FrameScrollBoxFixture : testing::Test {
  toolkittest::TControlTestHost Host;
  // Saved when the fixture is constructed, before SetUp replaces the global.
  TAllocFrameScrollBar SavedAlloc = ALLOCFRAMESCROLLBAR;
  TFrameScrollBox* Box = nullptr;

  void SetUp() override {
    // The allocator has to be in place before the box is made, because a box keeps using the one
    // it found at its creation.
    ALLOCFRAMESCROLLBAR = &AllocScrollBoxTestBar;
    Box = AllocFrameScrollBox(Host.Root->AddFrame(), u"box");
    Box->SetBoundsRect({10, 10, 210, 110});  // 200 x 100
  }
  // The allocator is global, so leaving the test one in place would affect later tests in the same
  // process.
  void TearDown() override { ALLOCFRAMESCROLLBAR = SavedAlloc; }
  void Content(int32_t W, int32_t H) { Box->ContentPanel->SetSize(W, H); }
};

TEST_F(FrameScrollBoxFixture, BarsComeOnlyWhenTheContentOutgrowsTheView) {
  EXPECT_EQ(Box->ViewPanel->Parent, Box);
  EXPECT_EQ(Box->ContentPanel->Parent, Box->ViewPanel);
  auto* Child = new TGroupControl(Box->AddFrame());
  // A frame added to the box lands in the content panel, so the child scrolls with the content.
  EXPECT_EQ(Child->Parent, Box->ContentPanel);
  // The box itself takes no hits.
  EXPECT_EQ(Box->HitTest(5, 5), 0);
  struct TCase {
    int32_t W, H;
    bool HBar, VBar;
  };
  // Each bar takes 16 pixels from the other direction, so one bar can force the second. At 200 x
  // 101 the vertical bar leaves 184 of width, too little for 200. At 201 x 84 the horizontal bar
  // leaves exactly 84 of height, so no vertical bar is needed, while 85 needs both.
  const TCase Cases[] = {
      {200, 100, false, false},  // exactly as large: no bar
      {200, 101, true, true},    // the vertical bar narrows the view below 200
      {184, 101, false, true},
      {201, 84, true, false},
      {201, 85, true, true},
      {10, 10, false, false},
  };
  // One box goes through all the cases, so bars are also dropped again on the way, as in the last
  // case.
  for (const TCase& K : Cases) {
    Content(K.W, K.H);
    EXPECT_EQ(Box->HScrollBar != nullptr, K.HBar) << K.W << "x" << K.H;
    EXPECT_EQ(Box->VScrollBar != nullptr, K.VBar) << K.W << "x" << K.H;
    EXPECT_EQ(HasScrollBar(Box->ScrollBars, orHorizontal), K.HBar);
    EXPECT_EQ(Box->ViewPanel->Width, 200 - (K.VBar ? 16 : 0));
    EXPECT_EQ(Box->ViewPanel->Height, 100 - (K.HBar ? 16 : 0));
    EXPECT_EQ(Box->ContentPanel->GetOrigin(), (TPoint{0, 0}));
  }
  Content(300, 300);
  // With both bars shown each stops short of the other, which leaves the 16 x 16 corner at (184,
  // 84) free.
  EXPECT_EQ(Box->VScrollBar->GetBounds(), (TRect{184, 0, 200, 84}));
  EXPECT_EQ(Box->HScrollBar->GetBounds(), (TRect{0, 84, 184, 100}));
  EXPECT_EQ(Box->VScrollBar->Side, sRight);
  EXPECT_EQ(Box->HScrollBar->Side, sBottom);
}

TEST_F(FrameScrollBoxFixture, TheContentOriginIsClampedToTheRangeAndTheBarFollows) {
  // The width of 184 is just what the vertical bar leaves, so no horizontal bar appears. The range
  // is 356 - 100 = 256, a power of two, which keeps the fractions below exact.
  Content(184, 356);  // 256 pixels to scroll vertically
  ASSERT_NE(Box->VScrollBar, nullptr);
  ASSERT_EQ(Box->HScrollBar, nullptr);
  auto* Counter = new TScrollBoxChangeCounter;
  Box->GetEvents()->Add(CTRL_EVENT_CHANGE, Counter);
  Box->ContentPanel->SetOrigin(0, -1000);
  // Scrolling down makes the origin negative, so it runs from 0 to -256.
  EXPECT_EQ(Box->ContentPanel->GetOrigin(), (TPoint{0, -256}));
  EXPECT_EQ(Box->VScrollBar->Pos, 1.0f);
  // The page is the visible share of the content, view height over content height.
  EXPECT_FLOAT_EQ(Box->VScrollBar->PageSize, float(100.0 / 356));
  // How many events one scroll sends is left open; at least one must arrive.
  EXPECT_GE(Counter->Changes, 1);
  Box->ContentPanel->SetOrigin(0, 40);
  EXPECT_EQ(Box->ContentPanel->GetOrigin(), (TPoint{0, 0}));
  // A horizontal origin without a horizontal bar goes back to 0.
  Box->ContentPanel->SetOrigin(-5, -64);
  EXPECT_EQ(Box->ContentPanel->GetOrigin(), (TPoint{0, -64}));
  // 64 of 256 pixels is a quarter.
  EXPECT_EQ(Box->VScrollBar->Pos, 0.25f);
  // The bar moves the content: pixels from its fraction, ties to even.
  Box->VScrollBar->SetPos(0.5f);
  EXPECT_EQ(Box->ContentPanel->GetOrigin(), (TPoint{0, -128}));
  Box->VScrollBar->SetPos(1.0f / 512);  // half a pixel: 0
  EXPECT_EQ(Box->ContentPanel->GetOrigin(), (TPoint{0, 0}));
  Box->VScrollBar->SetPos(3.0f / 512);  // one and a half: 2
  EXPECT_EQ(Box->ContentPanel->GetOrigin(), (TPoint{0, -2}));
  // Shrinking the content scrolls back as far as needed; growing the view
  // too.
  Box->ContentPanel->SetOrigin(0, -256);
  Content(184, 184);
  // The range is now 184 - 100 = 84, so the old origin of -256 is pulled back to its end.
  EXPECT_EQ(Box->ContentPanel->GetOrigin(), (TPoint{0, -84}));
  Box->SetSize(200, 150);
  // 184 - 150 = 34.
  EXPECT_EQ(Box->ContentPanel->GetOrigin(), (TPoint{0, -34}));
  Box->SetSize(200, 400);
  // The content fits now, so the bar goes and the origin returns to 0.
  EXPECT_EQ(Box->VScrollBar, nullptr);
  EXPECT_EQ(Box->ContentPanel->GetOrigin(), (TPoint{0, 0}));
  Counter->Free();
}

TEST_F(FrameScrollBoxFixture, StepsAreFractionsOfTheRangeAndEqualParamsChangeNothing) {
  Content(184, 300);
  TFrameScrollBar* Bar = Box->VScrollBar;
  // The range is 300 - 100 = 200, and the default steps are 8 and 64 pixels.
  EXPECT_FLOAT_EQ(Bar->SmallChange, float(8.0 / 200));
  EXPECT_FLOAT_EQ(Bar->LargeChange, float(64.0 / 200));
  auto* Counter = new TScrollBoxChangeCounter;
  Bar->GetEvents()->Add(CTRL_EVENT_CHANGE, Counter);
  // The steps are given in pixels and reach the bar as fractions: 20 / 200 = 0.1 and 100 / 200 =
  // 0.5.
  Box->SetVParams(ScrollParams(20, 100));
  const int32_t After = Counter->Changes;
  EXPECT_EQ(After, 2);  // small and large step
  Box->SetVParams(ScrollParams(20, 100));
  EXPECT_EQ(Counter->Changes, After);
  EXPECT_FLOAT_EQ(Bar->SmallChange, 0.1f);
  EXPECT_FLOAT_EQ(Bar->LargeChange, 0.5f);
  Counter->Free();
}

TEST_F(FrameScrollBoxFixture, FixedBarsStayUntilChangedAndTinyBoxesKeepBarsAtLeast48Long) {
  Box->SetScrollBars(ScrollBarBit(orVertical));  // ignored while AutoBars
  EXPECT_EQ(Box->VScrollBar, nullptr);
  // Automatic choice has to be off first, or the bars set next would be ignored as above.
  Box->SetAutoBars(false);
  Box->SetScrollBars(ScrollBarBit(orVertical) | ScrollBarBit(orHorizontal));
  ASSERT_NE(Box->VScrollBar, nullptr);
  ASSERT_NE(Box->HScrollBar, nullptr);
  EXPECT_FALSE(Box->VScrollBar->GetEnabled());  // nothing to scroll
  Box->SetSize(30, 20);
  // The 16 pixel bars leave a view of 30 - 16 = 14 by 20 - 16 = 4. Bars that short would be
  // unusable, so their length is held at 48 and reaches past the box.
  EXPECT_EQ(Box->VScrollBar->Height, 48);
  EXPECT_EQ(Box->HScrollBar->Width, 48);
  EXPECT_EQ(Box->ViewPanel->Width, 14);
  EXPECT_EQ(Box->ViewPanel->Height, 4);
  Box->SetScrollBars(0);
  EXPECT_EQ(Box->VScrollBar, nullptr);
  EXPECT_EQ(Box->HScrollBar, nullptr);
}

TEST_F(FrameScrollBoxFixture, TheTopPanelSitsAboveTheViewAsWideAsTheViewBesideTheVerticalBar) {
  TTopPanel* Top = Box->GetTopPanel();
  EXPECT_EQ(Box->GetTopPanel(), Top);
  // Only the height of 30 is taken; the box sets the width itself.
  Top->SetSize(10, 30);
  EXPECT_EQ(Top->Width, 200);
  EXPECT_EQ(Box->ViewPanel->GetBounds(), (TRect{0, 30, 200, 100}));
  Content(150, 71);  // taller than the 70 pixels left under the top panel
  ASSERT_NE(Box->VScrollBar, nullptr);
  // The bar runs the full height of the box, beside the top panel and not below it, so the panel
  // narrows to 200 - 16 = 184.
  EXPECT_EQ(Box->VScrollBar->GetBounds(), (TRect{184, 0, 200, 100}));
  EXPECT_EQ(Top->Width, 184);
  EXPECT_EQ(Box->ViewPanel->GetBounds(), (TRect{0, 30, 184, 100}));
  // Drawn over the view: its frame comes after the view's.
  EXPECT_GT(Top->Frame->Index, Box->ViewPanel->Frame->Index);
}

TEST(FrameScrollBoxAlone, WithoutAScrollBarAllocatorTheBoxShowsNoBars) {
  toolkittest::TControlTestHost Host;
  const TAllocFrameScrollBar Saved = ALLOCFRAMESCROLLBAR;
  ALLOCFRAMESCROLLBAR = nullptr;
  TFrameScrollBox* Box = AllocFrameScrollBox(Host.Root->AddFrame(), u"bare");
  // Restored before the content grows: the box still shows no bars, since it took the null
  // allocator when it was made.
  ALLOCFRAMESCROLLBAR = Saved;
  Box->SetSize(100, 100);
  Box->ContentPanel->SetSize(300, 300);
  Box->ContentPanel->SetOrigin(0, -50);
  EXPECT_EQ(Box->VScrollBar, nullptr);
  // Without a bar there is no way to scroll, so the origin goes back to 0 although the content is
  // larger than the view.
  EXPECT_EQ(Box->ContentPanel->GetOrigin(), (TPoint{0, 0}));
}

}  // namespace
