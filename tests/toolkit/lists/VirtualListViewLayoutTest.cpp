// The item view over caller controls: items in rows and wrapped rows with
// their own sizes, the required size (also before any item size), the item
// list rules of Insert, Delete and a destroyed control, scroll bars, the
// timed re-layout, scrolling to an item and the hit queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VirtualListViewTestKit.h"
#include "toolkit/core/FrameScrollBar.h"

using namespace toolkittest;

namespace {

std::vector<TRect> VirtualRectsOf(TVirtualListView* V) {
  std::vector<TRect> R;
  for (int32_t I = 0; I < V->GetCount(); ++I) R.push_back(V->GetItemRect(I));
  return R;
}

std::string VirtualRectText(const TRect& R) {
  return std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
         std::to_string(R.Bottom);
}

struct TVirtualLayoutCase {
  const char* Name;
  bool MultiLine;
  int32_t ViewW, ViewH;
  std::vector<TSize> Items;
  std::vector<const char*> Rects;  // "left,top,right,bottom" in Content coordinates
  TSize Extent;
};

class VirtualListLayout : public testing::TestWithParam<TVirtualLayoutCase> {};

TEST_P(VirtualListLayout, ItemRectsTileTheRowsAndSizeTheContent) {
  const TVirtualLayoutCase& C = GetParam();
  TVirtualViewBench B(0, C.MultiLine, C.ViewW, C.ViewH);
  B.View->BeginUpdate();
  for (const TSize& S : C.Items) B.Add(B.View->GetCount(), S.cx, S.cy);
  B.View->EndUpdate(0);
  const std::vector<TRect> R = VirtualRectsOf(B.View);
  ASSERT_EQ(R.size(), C.Rects.size());
  for (size_t I = 0; I < R.size(); ++I) {
    EXPECT_EQ(VirtualRectText(R[I]), C.Rects[I]) << "item " << I;
    // The item's container stands at its rectangle's corner.
    const TPoint O = GetFrameListItem(B.View->GetItemSelection(int32_t(I)))->GetOrigin();
    EXPECT_EQ(O.X, R[I].Left) << I;
    EXPECT_EQ(O.Y, R[I].Top) << I;
  }
  EXPECT_EQ(B.View->Content->Width, C.Extent.cx);
  EXPECT_EQ(B.View->Content->Height, C.Extent.cy);
}

// Scale 1: gap 4, the styled bars 16 wide. Wrapped rows: 384 client pixels
// beside the vertical bar; three 100-pixel items take 308, so (384 - 308) / 3 = 25.33
// spare pixels follow each item but the last; the last row reuses that
// spacing. One row: as high as the client area above the horizontal bar.
INSTANTIATE_TEST_SUITE_P(
    Table, VirtualListLayout,
    testing::Values(
        TVirtualLayoutCase{"WrappedRows",
                           true,
                           400,
                           300,
                           {{100, 60}, {100, 60}, {100, 60}, {100, 60}, {100, 60}, {100, 60}, {100, 60}},
                           {"0,0,129,60", "129,0,258,60", "258,0,358,60", "0,64,129,124", "129,64,258,124",
                            "258,64,358,124", "0,128,100,188"},
                           {358, 192}},
        TVirtualLayoutCase{"WrappedRowsOfMixedSizes",
                           true,
                           400,
                           300,
                           {{150, 40}, {150, 90}, {500, 30}, {80, 50}, {80, 50}},
                           // 150 + 4 + 150 = 304: spare (384 - 304) / 2 = 40; the row as high as its
                           // tallest item; the too-wide item alone, with no spare width (not a
                           // negative one); the last row keeps that spacing.
                           {"0,0,194,90", "194,0,344,90", "0,94,500,124", "0,128,84,178", "84,128,164,178"},
                           {500, 182}},
        TVirtualLayoutCase{"LastRowKeepsTheSpacingOfTheRowAbove",
                           true,
                           250,
                           300,
                           {{70, 70}, {70, 70}, {70, 70}, {70, 70}},
                           // 234 client: 70 + 4 + 70 + 4 + 70 = 218, spare 16 / 3 = 5.33.
                           {"0,0,79,70", "79,0,158,70", "158,0,228,70", "0,74,70,144"},
                           {228, 148}},
        TVirtualLayoutCase{"OneRowAsHighAsTheClientArea",
                           false,
                           400,
                           300,
                           {{100, 60}, {120, 80}, {100, 60}, {100, 60}, {100, 60}},
                           {"0,0,104,284", "104,0,228,284", "228,0,332,284", "332,0,436,284", "436,0,536,284"},
                           {536, 284}},
        TVirtualLayoutCase{"OneRowOfATallItem", false, 400, 100, {{100, 60}, {100, 150}}, {"0,0,104,150", "104,0,204,150"},
                           {204, 150}}),
    [](const testing::TestParamInfo<TVirtualLayoutCase>& I) { return std::string(I.param.Name); });

struct TVirtualRequiredCase {
  const char* Name;
  bool MultiLine;
  TSize Item;  // 0 x 0: never set
  int32_t Count;
  int32_t Width;
  int32_t Height;
};

class VirtualListRequired : public testing::TestWithParam<TVirtualRequiredCase> {};

TEST_P(VirtualListRequired, HeightForAWidth) {
  const TVirtualRequiredCase& C = GetParam();
  TVirtualViewBench B(C.Count, C.MultiLine);
  if (C.Item.cx > 0) B.View->SetItemSize(C.Item);
  B.View->SetMargins(Margins(2, 3, 4, 5));
  EXPECT_EQ(B.View->GetRequiredHeight(C.Width), C.Height);
}

// Rows = count div per row (+1 for a remainder), one per item when at most
// one fits; plus the bar width (10) and the top and bottom margins (8).
INSTANTIATE_TEST_SUITE_P(
    Table, VirtualListRequired,
    testing::Values(TVirtualRequiredCase{"ThreePerRow", true, {100, 80}, 7, 300, 3 * 80 + 2 * 4 + 18},
                    TVirtualRequiredCase{"ExactRows", true, {100, 80}, 6, 300, 2 * 80 + 4 + 18},
                    TVirtualRequiredCase{"OnePerRow", true, {100, 80}, 3, 199, 3 * 80 + 2 * 4 + 18},
                    TVirtualRequiredCase{"OneRow", false, {100, 80}, 9, 50, 80 + 18},
                    // No item size yet: nothing to divide by, no height.
                    TVirtualRequiredCase{"ZeroItemWidth", true, {0, 0}, 5, 300, 0},
                    TVirtualRequiredCase{"ZeroItemWidthOneRow", false, {0, 0}, 5, 300, 0}),
    [](const testing::TestParamInfo<TVirtualRequiredCase>& I) { return std::string(I.param.Name); });

TEST(VirtualListItems, InsertDeleteAndDestroyedControls) {
  TVirtualViewBench B(3, true);
  EXPECT_EQ(B.Selected(), "111");  // new items start selected
  TFrameControl* C1 = B.View->GetItems(1);
  // The same control again: the same selection frame, no second entry.
  EXPECT_EQ(B.View->Insert(0, C1), B.View->GetItemSelection(1));
  EXPECT_EQ(B.View->GetCount(), 3);
  // Outside 0..Count: nothing.
  auto* Loose = new TVirtualTestItem(B.View->AddFrame());
  EXPECT_EQ(B.View->Insert(5, Loose), nullptr);
  EXPECT_EQ(B.View->Insert(-1, Loose), nullptr);
  EXPECT_EQ(B.View->GetCount(), 3);
  EXPECT_NE(B.View->Insert(3, Loose), nullptr);
  EXPECT_EQ(B.View->IndexOf(Loose), 3);
  // A control outside any selection frame.
  auto* Outside = new TVirtualTestItem(B.Root->AddFrame());
  EXPECT_EQ(B.View->Insert(0, Outside), nullptr);
  EXPECT_EQ(B.View->IndexOf(Outside), -1);
  Outside->Free();
  EXPECT_EQ(B.View->GetItems(9), nullptr);
  EXPECT_EQ(B.View->GetItemSelection(-1), nullptr);
  EXPECT_EQ(VirtualRectText(B.View->GetItemRect(9)), "0,0,0,0");
  // Delete without freeing: the control stays.
  TFrameControl* C0 = B.View->GetItems(0);
  B.View->Delete(0, false);
  EXPECT_EQ(B.View->GetCount(), 3);
  EXPECT_EQ(B.View->IndexOf(C0), -1);
  EXPECT_EQ(B.View->GetItems(0), C1);
  B.View->Delete(7, true);  // outside: nothing
  EXPECT_EQ(B.View->GetCount(), 3);
  // A destroyed control leaves the view and the rest is laid out again.
  C1->Free();
  EXPECT_EQ(B.View->GetCount(), 2);
  EXPECT_EQ(B.View->GetItemRect(0).Left, 0);
  EXPECT_EQ(B.View->GetItemRect(1).Left, 104);  // one row, the last: no spare spacing
  B.Pulse();
  B.View->Delete(0, true);
  EXPECT_EQ(B.View->GetCount(), 1);
  B.View->Clear();
  EXPECT_EQ(B.View->GetCount(), 0);
  EXPECT_EQ(B.View->Content->Width, 0);
  EXPECT_EQ(B.View->GetItemIndex(), -1);
}

TEST(VirtualListItems, ItemSizeHasALowerBoundAndSizesTheControls) {
  TVirtualViewBench B(2, true);
  B.View->SetItemSize({10, 10});
  EXPECT_EQ(B.View->GetItemSize().cx, 64);
  EXPECT_EQ(B.View->GetItemSize().cy, 64);
  EXPECT_EQ(B.View->GetItems(1)->Width, 64);
  B.View->SetItemSize({120, 90});
  EXPECT_EQ(B.View->GetItems(0)->Height, 90);
  // The control's size reaches the selection frame and the layout.
  EXPECT_EQ(B.View->GetItemSelection(0)->Width, 120);
  EXPECT_EQ(B.View->GetItemRect(0).Bottom, 90);
  B.View->GetItems(0)->SetSize(200, 40);
  EXPECT_EQ(B.View->GetItemSelection(0)->Width, 200);
  EXPECT_EQ(GetFrameListItem(B.View->GetItemSelection(0))->Width, 200);
  EXPECT_EQ(B.View->GetItemRect(1).Left, 204);
}

TEST(VirtualListScroll, BarsComeEnableAndGoWithTheContent) {
  TVirtualViewBench B(3, false, 400, 200);
  // One row of 3 x 100 + 2 x 4 = 308 fits 400: the bar is there, disabled.
  ASSERT_NE(B.View->HScrollBar, nullptr);
  EXPECT_EQ(B.View->VScrollBar, nullptr);
  EXPECT_FALSE(B.View->HScrollBar->GetEnabled());
  for (int I = 0; I < 3; ++I) B.Add(B.View->GetCount());
  // 620 against 400.
  EXPECT_TRUE(B.View->HScrollBar->GetEnabled());
  EXPECT_NEAR(B.View->HScrollBar->PageSize, 400.0 / 620.0, 1e-5);
  EXPECT_NEAR(B.View->HScrollBar->SmallChange, 4.0 / 220.0, 1e-5);  // (ItemSize 0 + gap) / range
  B.View->HScrollBar->SetParams(1.0f, B.View->HScrollBar->PageSize, true);
  EXPECT_EQ(B.View->Content->GetOrigin().X, -220);
  EXPECT_FLOAT_EQ(B.View->ScrollPos.X, -220.0f);
  B.View->HScrollBar->SetParams(0.5f, B.View->HScrollBar->PageSize, true);
  EXPECT_EQ(B.View->Content->GetOrigin().X, -110);
  // Hidden while disabled with HideScroll.
  B.View->SetHideScroll(true);
  EXPECT_TRUE(B.View->HScrollBar->GetVisible());
  B.View->SetSize(700, 200);
  EXPECT_FALSE(B.View->HScrollBar->GetEnabled());
  EXPECT_FALSE(B.View->HScrollBar->GetVisible());
  EXPECT_EQ(B.View->Content->GetOrigin().X, 0);
  // Wrapped rows: the vertical bar scrolls, no horizontal one while it fits.
  B.View->SetMultiLine(true);
  EXPECT_EQ(B.View->HScrollBar, nullptr);
  ASSERT_NE(B.View->VScrollBar, nullptr);
}

TEST(VirtualListScroll, EndUpdateWithATimeGlidesPlacedItemsAndPutsNewOnesAtOnce) {
  TItemViewClockScope Clock;
  TVirtualViewBench B(3, true);
  B.View->BeginUpdate();
  B.Add(0);
  B.View->EndUpdate(250);
  // The new item is at its place; the others glide right by one slot.
  EXPECT_EQ(GetFrameListItem(B.View->GetItemSelection(0))->GetOrigin().X, 0);
  TFrameControl* L1 = GetFrameListItem(B.View->GetItemSelection(1));
  EXPECT_EQ(L1->GetOrigin().X, 0);
  EXPECT_TRUE(B.View->IsAnimated());
  Clock.Advance(125);
  B.Pulse();
  EXPECT_EQ(L1->GetOrigin().X, 64);  // half of 129, halves to even
  Clock.Advance(125);
  B.Pulse();
  EXPECT_EQ(L1->GetOrigin().X, 129);
  Clock.Advance(1);
  B.Pulse();
  EXPECT_FALSE(B.View->IsAnimated());
  TFrameControl* L3 = GetFrameListItem(B.View->GetItemSelection(3));
  EXPECT_EQ(L3->GetOrigin().X, 0);
  EXPECT_EQ(L3->GetOrigin().Y, 64);
}

TEST(VirtualListScroll, ScrollToAnItemTakesAtMostOneAndAHalfTimesAndIsNotRestarted) {
  TItemViewClockScope Clock;
  TVirtualViewBench B(40, false, 400, 200);
  TFrameScrollBar* H = B.View->HScrollBar;
  ASSERT_NE(H, nullptr);
  // Item 39 is far: 300 ms at most, ending at the end of the content.
  B.View->SetItemIndex(39);
  EXPECT_EQ(B.View->GetItemIndex(), 39);
  EXPECT_EQ(B.View->AnchorIndex, 39);
  ASSERT_TRUE(B.View->IsAnimated());
  EXPECT_EQ(B.View->ScrollHelper->Duration, 300u);
  EXPECT_FLOAT_EQ(B.View->ScrollHelper->TargetPos.X, 1.0f);
  Clock.Advance(150);
  B.Pulse();
  const float Half = H->Pos;
  EXPECT_NEAR(Half, 0.5f, 0.01f);
  // The same request again does not restart it.
  const uint32_t Started = B.View->ScrollHelper->StartTime;
  B.View->DoScrollToRect(B.View->GetItemRect(39));
  EXPECT_EQ(B.View->ScrollHelper->StartTime, Started);
  Clock.Advance(150);
  B.Pulse();
  EXPECT_FLOAT_EQ(H->Pos, 1.0f);
  B.Pulse();
  EXPECT_FALSE(B.View->IsAnimated());
  // 104 pixels to the left: 200 x 104 / 1000 = 21 ms, without animation at once.
  B.View->SetItemIndexEx(35, true, false);
  EXPECT_FALSE(B.View->IsAnimated());
  EXPECT_EQ(B.View->Content->GetOrigin().X, -(35 * 104));
  // Both neighbours in view already: nothing.
  B.View->ScrollToItemEx(36, 37);
  EXPECT_EQ(B.View->Content->GetOrigin().X, -(35 * 104));
  B.View->SetItemIndex(-1);
  EXPECT_EQ(B.View->GetItemIndex(), -1);
}

TEST(VirtualListHits, QueriesMapPointsToItemsAndDropPositions) {
  TVirtualViewBench B(7, true);
  // Rows as in the wrapped-rows layout: items at x 0, 129, 258, rows 64 apart.
  struct THit {
    TPoint P;  // Content coordinates
    int32_t ToItem;
    int32_t ToItemEx;
    TItemBind Bind;
    int32_t InRect;
  };
  const THit Cases[] = {
      {{2, 10}, 0, 0, ibNone, 0},         // 2 pixels inside the left edge: unbound
      {{30, 10}, 0, 0, ibBefore, 0},      // left half
      {{70, 10}, 1, 0, ibAfter, 0},       // right half
      {{98, 10}, 1, 0, ibNone, 0},        // the last 4 pixels
      {{120, 30}, 1, 1, ibNone, 0},       // in the spacing: nearest is item 1's left
      {{300, 70}, 5, 5, ibBefore, 5},
      {{330, 150}, 7, 7, ibNone, -1},     // beside the last item, right of it: after the end
      {{50, 150}, 6, 6, ibAfter, 6},
  };
  for (const THit& C : Cases) {
    const TPoint W = B.FromContent(C.P.X, C.P.Y);
    EXPECT_EQ(B.View->MouseToItem(W), C.ToItem) << C.P.X << "," << C.P.Y;
    TItemBind Bind = ibAfter;
    EXPECT_EQ(B.View->MouseToItemEx(W, Bind), C.ToItemEx) << C.P.X << "," << C.P.Y;
    EXPECT_EQ(Bind, C.Bind) << C.P.X << "," << C.P.Y;
    EXPECT_EQ(B.View->MouseInItemRect(W), C.InRect) << C.P.X << "," << C.P.Y;
  }
  // The caller control under a point; none in the spacing.
  EXPECT_EQ(B.View->CtrlAtMouse(B.FromContent(140, 10)), B.View->GetItems(1));
  EXPECT_EQ(B.View->CtrlAtMouse(B.FromContent(120, 10)), nullptr);
  EXPECT_TRUE(B.View->IsItemIntersect(2, {B.FromContent(300, 50).X, B.FromContent(300, 50).Y,
                                          B.FromContent(400, 70).X, B.FromContent(400, 70).Y}));
  EXPECT_FALSE(B.View->IsItemIntersect(2, {B.FromContent(300, 60).X, B.FromContent(300, 60).Y,
                                           B.FromContent(400, 63).X, B.FromContent(400, 63).Y}));
  TVirtualViewBench Empty(0, true);
  EXPECT_EQ(Empty.View->MouseToItem({50, 50}), -1);
}

TEST(VirtualListHits, OriginHelpers) {
  TVirtualViewBench B(1, true);
  TFrameControl* C = B.View->GetItems(0);
  TPoint P{7, 7};
  EXPECT_TRUE(GetCtrlOriginAtBase(B.View, C, P));
  const TPoint A = C->ClientToAbsolute(0, 0), V = B.View->ClientToAbsolute(0, 0);
  EXPECT_EQ(P.X, A.X - V.X);
  EXPECT_EQ(P.Y, A.Y - V.Y);
  EXPECT_FALSE(GetCtrlOriginAtBase(C, B.View, P));
  EXPECT_EQ(P.X, 0);
  EXPECT_FALSE(GetCtrlOriginAtBase(nullptr, C, P));
  EXPECT_EQ(GetFrameListItem(C), GetFrameListItem(B.View->GetItemSelection(0)));
  EXPECT_EQ(GetFrameListItem(B.View), nullptr);
  EXPECT_EQ(TVirtualListView::GetItemOwner(C), B.View->GetItemSelection(0));
}

}  // namespace
