// The dialog helpers: the centring offset, the shared constants the windows
// lay out with, and the splitter panel between two panes.
#include <gtest/gtest.h>

#include "ControlTestHost.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/SplitHelper_.h"
#include "toolkit/lists/DialogTheme.h"
#include "toolkit/lists/SplitterPanel.h"

namespace {

// The offset is half the size difference in whole pixels: 40 - 25 = 15 gives 7. When the inner
// size is the larger one the result is 0, not a negative offset, so content that does not fit
// starts at the edge.
TEST(DialogThemeCentre, HalfTheDifferenceWhenPositive) {
  EXPECT_EQ(GetValInGCenter(40, 25), 7);
  EXPECT_EQ(GetValInGCenter(20, 25), 0);
  EXPECT_EQ(GetValInGCenter(26, 25), 0);
  EXPECT_EQ(GetValInGCenter(27, 25), 1);
  toolkittest::TControlTestHost H;
  auto* A = AllocFramePanel(H.Root->AddFrame(), u"a");
  auto* B = AllocFramePanel(H.Root->AddFrame(), u"b");
  A->SetSize(10, 40);
  B->SetSize(10, 25);
  // The control overload compares heights. Both widths are 10, which would give 0, so the 7 can
  // come only from 40 and 25.
  EXPECT_EQ(GetValInGCenter(A, B), 7);
  EXPECT_EQ(GetValInGCenter(B, A), 0);
}

TEST(DialogThemeConstants, SizesAndColours) {
  EXPECT_EQ(CPANELMARGINS, (TSize{13, 13}));
  EXPECT_EQ(CSPLITSIZEWIDE, (TSize{8, 6}));
  EXPECT_EQ(CCTRLSPACE, 10);
  EXPECT_EQ(CDEFBTNWIDTH, 75);
  EXPECT_EQ(CDEFBTNHEIGHT, 25);
  EXPECT_EQ(CDLGEFFECTSIZE, (TSize{464, 548}));
  EXPECT_EQ(CPOPUPDELAY, 500);
  EXPECT_EQ(MINSCROLLTHUMBSIZE, 17);
  EXPECT_EQ(CLA_BORDERCOLOR, FColorA(129, 134, 144, 255));
  EXPECT_EQ(CCOLOR_GROUP_LINE, FColorA(213, 223, 229, 255));
  EXPECT_EQ(CCOLOR_GROUP_TEXT, FColorA(37, 103, 170, 255));
  EXPECT_EQ(CCOLOR_GROUP_TEXTDISABLE, FColorA(229, 223, 213, 255));
  EXPECT_EQ(CCOLORLISTBOX, FColorA(130, 135, 144, 255));
}

TEST(SplitterPanel, LineAlongItsEdgeAndNoMouseUntilAHitRect) {
  toolkittest::TControlTestHost H;
  auto* V = new TSplitterPanel(H.Root->AddFrame(), orHorizontal);
  V->SetBoundsRect({100, 0, 106, 200});
  EXPECT_EQ(V->Line->GetBounds(), (TRect{0, 0, 1, 200}));
  V->SetLineAtStart(false);
  // The line is one pixel thick, so at the far edge of a panel 6 wide it covers x 5 to 6, still
  // over the full height.
  EXPECT_EQ(V->Line->GetBounds(), (TRect{5, 0, 6, 200}));
  EXPECT_NE(V->SplitHelper, nullptr);
  EXPECT_EQ(V->SplitHelper->Mode, smHorz);

  auto* Hz = new TSplitterPanel(H.Root->AddFrame(), orVertical);
  Hz->SetBoundsRect({0, 250, 300, 258});
  EXPECT_EQ(Hz->Line->GetBounds(), (TRect{0, 0, 300, 1}));
  Hz->SetLineAtStart(false);
  EXPECT_EQ(Hz->Line->GetBounds(), (TRect{0, 7, 300, 8}));
  EXPECT_EQ(Hz->SplitHelper->Mode, smVert);

  // A press on the new panel falls through to the root.
  EXPECT_NE(H.HitAt(103, 50), V);
  // The hit rectangle is in the panel's own coordinates: root x 103 is x 3 here, inside 0 to 6.
  // The y of 250 tested below lies past the bottom of 200 and misses.
  V->SetHitRect({0, 0, 6, 200});
  EXPECT_EQ(H.HitAt(103, 50), V);
  EXPECT_EQ(V->HitTest(3, 250), 0);

  // The fill covers one pixel more on the right and bottom.
  V->SetColor(CLA_RED);
  bool Filled = false;
  // The panel covers {100, 0, 106, 200}, so its fill is expected to reach 107 and 201.
  for (const auto& Op : H.PaintAll())
    if (Op.Kind == "fill" && Op.Color == CLA_RED && Op.Rect == (TRect{100, 0, 107, 201})) Filled = true;
  EXPECT_TRUE(Filled);
}

}  // namespace
