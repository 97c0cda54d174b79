// Item view geometry: cell layout in the grid and in one row, item size
// rules, content size and scroll bar state, point-to-cell mapping with drop
// binds, the required size, timed re-layout with gliding cells, and the
// passes of long views that visit only the cells about the view.
#include <gtest/gtest.h>

#include "ItemViewTestKit.h"
#include "toolkit/core/FrameScrollBar.h"
#include "toolkit/lists/AnimationHelper.h"
#include "toolkit/lists/VirtualSelection.h"

using namespace toolkittest;

namespace {

TPoint LayoutCellOrigin(TFrameListView* V, int32_t I) { return V->GetItems(I)->GetOrigin(); }

TEST(ItemViewLayout, GridSpreadsColumnsWithHalfGapsAndSpacedRows) {
  TItemViewBench B(7, true);
  // 400 wide minus the styled bar's 16 pixels: 384 / 121 = 3 columns, gap (384 - 360) / 3 = 8.
  ASSERT_NE(B.View->VBar, nullptr);
  EXPECT_EQ(B.View->HBar, nullptr);
  EXPECT_EQ(B.View->Viewport->Width, 384);
  const TPoint Want[] = {{4, 0}, {132, 0}, {260, 0}, {4, 84}, {132, 84}, {260, 84}, {4, 168}};
  for (int32_t I = 0; I < 7; ++I) {
    EXPECT_EQ(LayoutCellOrigin(B.View, I).X, Want[I].X) << I;
    EXPECT_EQ(LayoutCellOrigin(B.View, I).Y, Want[I].Y) << I;
  }
  // Three rows: 3 x 80 + 2 x 4 fit in 300, so nothing to scroll.
  EXPECT_EQ(B.View->GetClientSize().cy, 248);
  EXPECT_FALSE(B.View->VBar->GetEnabled());
  // The content is centred in its cell.
  EXPECT_EQ(B.View->GetItems(0)->Content->GetOrigin().X, 10);  // (120 - 100) / 2
  EXPECT_EQ(B.View->GetItems(0)->Content->GetOrigin().Y, 10);
}

TEST(ItemViewLayout, SingleRowAbutsCellsCentredVerticallyAndScrollsWhenWider) {
  TItemViewBench B(5, false);
  ASSERT_NE(B.View->HBar, nullptr);
  EXPECT_EQ(B.View->VBar, nullptr);
  EXPECT_EQ(B.View->Viewport->Height, 284);
  for (int32_t I = 0; I < 5; ++I) {
    EXPECT_EQ(LayoutCellOrigin(B.View, I).X, 120 * I);
    EXPECT_EQ(LayoutCellOrigin(B.View, I).Y, 102);  // (284 - 80) / 2
  }
  // 5 x 120 + 4 x 4 = 616 against 400: page 400 / 616.
  EXPECT_EQ(B.View->Container->Width, 616);
  EXPECT_TRUE(B.View->HBar->GetEnabled());
  EXPECT_NEAR(B.View->HBar->PageSize, 400.0 / 616.0, 1e-5);
  // Moving the bar to the end shows the last pixels of the content.
  B.View->HBar->SetParams(1.0f, B.View->HBar->PageSize, true);
  EXPECT_EQ(B.View->Container->GetOrigin().X, -216);
}

TEST(ItemViewLayout, EdgeCasesOfSizesAndIndexes) {
  TItemViewBench B(0, true, 100, 300);
  // An empty view realigns and has no focused item.
  EXPECT_EQ(B.View->GetItemIndex(), -1);
  // Narrower than one cell: one column at x = 0.
  B.AddCell(0);
  B.AddCell(1);
  EXPECT_EQ(LayoutCellOrigin(B.View, 0).X, 0);
  EXPECT_EQ(LayoutCellOrigin(B.View, 1).X, 0);
  EXPECT_EQ(LayoutCellOrigin(B.View, 1).Y, 84);
  // A scale below 0.2 counts as 0.2.
  B.View->SetItemScale(0.1);
  EXPECT_EQ(B.View->GetItemSize().cx, 24);
  EXPECT_EQ(B.View->GetItemSize().cy, 16);
  B.View->SetItemScale(1.0);
  // Insert at -5 lands first, above the count appends.
  TFrameControl* First = B.AddCell(-5);
  TFrameControl* Last = B.AddCell(99);
  EXPECT_EQ(B.View->IndexOf(First), 0);
  EXPECT_EQ(B.View->IndexOf(Last), 3);
  EXPECT_EQ(B.View->IndexOf(nullptr), -1);
  EXPECT_FALSE(B.View->DeleteItem(4));
  EXPECT_TRUE(B.View->DeleteItem(0));
  EXPECT_EQ(B.View->GetCount(), 3);
  EXPECT_EQ(B.View->GetItemRect(7).Right, 0);
}

TEST(ItemViewLayout, RequiredSizes) {
  TItemViewBench B(7, true);
  // (250 - 10) / 120 = 2 columns, 4 rows: 3 x 4 + 4 x 80 + 10.
  EXPECT_EQ(B.View->GetRequiredHeight(250), 342);
  EXPECT_EQ(B.View->GetRequiredWidth(), 130);
  B.View->SetMultiline(false);
  EXPECT_EQ(B.View->GetRequiredHeight(250), 90);
  EXPECT_EQ(B.View->GetRequiredWidth(), 840);
  // A zero item width answers 0 instead of dividing by it.
  B.View->SetMultiline(true);
  B.View->SetBaseItemSize({0, 80});
  EXPECT_EQ(B.View->GetRequiredHeight(250), 0);
}

struct TItemViewBandCase {
  int32_t X;  // offset inside cell 1 of the single row
  TItemBind Bind;
};

class ItemViewBands : public testing::TestWithParam<TItemViewBandCase> {};

TEST_P(ItemViewBands, MouseToItemExBindsByOffsetInTheCell) {
  TItemViewBench B(3, false);
  const TRect R = B.View->GetItemRect(1);
  TItemBind Bind = ibAfter;
  EXPECT_EQ(B.View->MouseToItemEx({R.Left + GetParam().X, R.Top + 10}, Bind), 1);
  EXPECT_EQ(Bind, GetParam().Bind);
}

INSTANTIATE_TEST_SUITE_P(Offsets, ItemViewBands,
                         testing::Values(TItemViewBandCase{0, ibNone}, TItemViewBandCase{3, ibNone},
                                         TItemViewBandCase{4, ibBefore}, TItemViewBandCase{59, ibBefore},
                                         TItemViewBandCase{60, ibAfter}, TItemViewBandCase{115, ibAfter},
                                         TItemViewBandCase{116, ibNone}, TItemViewBandCase{119, ibNone}));

TEST(ItemViewLayout, PointsInGapsAndOutsideRowsMapToNeighbours) {
  TItemViewBench B(7, true);
  const TPoint O = B.View->Container->ClientToAbsolute(0, 0);
  TItemBind Bind;
  // The gap between columns 0 and 1 maps to the left cell; as a drop it is
  // a miss, and 0 stays 0.
  EXPECT_EQ(B.View->MouseToItem({O.X + 128, O.Y + 10}), 0);
  EXPECT_EQ(B.View->MouseToItemEx({O.X + 128, O.Y + 10}, Bind), 0);
  EXPECT_EQ(Bind, ibNone);
  EXPECT_EQ(B.View->MouseToItem({O.X + 255, O.Y + 10}), 1);
  // Left of the first cell of row 1 is that row's first candidate.
  EXPECT_EQ(B.View->MouseToItem({O.X + 1, O.Y + 90}), 3);
  // Below the last row: the count; at or above the top: -1.
  EXPECT_EQ(B.View->MouseToItem({O.X + 200, O.Y + 260}), 7);
  EXPECT_EQ(B.View->MouseToItem({O.X + 200, O.Y}), -1);
  // Right of the last cell in its row: the last index becomes the count.
  EXPECT_EQ(B.View->MouseToItemEx({O.X + 200, O.Y + 200}, Bind), 7);
}

TEST(ItemViewLayout, TimedEndUpdateGlidesCellsAndAPlainRealignPlacesThem) {
  TItemViewClockScope Clock;
  TItemViewBench B(4, false);
  B.Update();
  B.View->BeginUpdate();
  B.View->GetItems(3)->SetItemIndex(0);
  B.View->EndUpdate(250);
  TListViewItem* Moved = B.View->GetItems(0);
  ASSERT_NE(FindMoveHelper(Moved), nullptr);
  EXPECT_EQ(Moved->GetOrigin().X, 360);  // not moved yet
  Clock.Advance(125);
  B.Pulse();
  EXPECT_EQ(Moved->GetOrigin().X, 180);  // half way
  Clock.Advance(200);
  B.Pulse();
  EXPECT_EQ(Moved->GetOrigin().X, 0);
  // The next plain layout frees the helper and places at once.
  B.View->SetItemScale(0.5);
  EXPECT_EQ(FindMoveHelper(Moved), nullptr);
  EXPECT_EQ(B.View->GetItems(1)->GetOrigin().X, 60);
}

// A selection frame with a glow reaching GlowReach pixels round its cell,
// painted as one fill while the cell is selected.
constexpr int32_t GlowReach = 30;

class TGlowSelection : public TVirtualSelection {
public:
  using TVirtualSelection::TVirtualSelection;
  TRect Glow() const { return {-GlowReach, -GlowReach, Width + GlowReach, Height + GlowReach}; }
  void DoRefresh(TPaintRgn& Rgn) override { Rgn.AddRect(Glow()); }
  void DoPaint(TDrawSurface* Surface) override {
    if (Shown) Surface->FillRect(Glow(), {10, 20, 30, 255});
  }
};

TVirtualSelection* AllocGlowSelection(TDrawFrame* F, const TPoint& Origin, const TSize& Size) {
  auto* S = new TGlowSelection(F);
  S->SetOriginProp(Origin);
  S->SetSize(Size.cx, Size.cy);
  return S;
}

// A view of N selected cells with glowing selection frames; FullWalk puts a
// bare frame among the cells, so the passes walk every cell.
struct TItemViewRangeRig {
  TItemViewBench B{0, true};
  TItemViewRangeRig(int32_t N, bool Multiline, bool FullWalk) {
    B.View->SetMultiline(Multiline);
    B.View->AllocItemSelection = AllocGlowSelection;
    B.View->BeginUpdate();
    for (int32_t I = 0; I < N; ++I) B.AddCell(I);
    B.View->EndUpdate();
    B.View->SelectAll();
    if (FullWalk) B.View->Container->AddFrame();
  }
  TFrameScrollBar* Bar() { return B.View->Multiline ? B.View->VBar : B.View->HBar; }
  // What shows of the paint pass: the operations inside their clip.
  std::vector<TDrawOp> Shown() {
    B.Update();
    TRecordingSurface S;
    B.Device->Paint(&S, B.RootFrame, {0, 0}, {0, 0, 800, 600});
    std::vector<TDrawOp> R;
    for (const TDrawOp& Op : S.Ops) {
      TRect V;
      if (IntersectRect(V, Op.Rect, Op.Clip)) R.push_back(Op);
    }
    return R;
  }
};

// Both views show the same, every cell meeting the view is laid out, and
// the long view leaves the cells far from the view without a place.
void ExpectSameAsFullWalk(TItemViewRangeRig& R, TItemViewRangeRig& Full) {
  const std::vector<TDrawOp> A = R.Shown(), W = Full.Shown();
  ASSERT_EQ(A.size(), W.size());
  EXPECT_FALSE(A.empty());
  for (size_t I = 0; I < A.size(); ++I) {
    EXPECT_EQ(A[I].Kind, W[I].Kind) << I;
    EXPECT_EQ(A[I].Rect, W[I].Rect) << I;
    EXPECT_EQ(A[I].Clip, W[I].Clip) << I;
  }
  const TRect V = R.B.View->ViewportRect();
  int32_t Far = 0;
  for (int32_t I = 0; I < R.B.View->GetCount(); ++I) {
    const TRect C = R.B.View->GetItemRect(I);
    TRect X;
    if (IntersectRect(X, C, V)) {
      EXPECT_TRUE(R.B.View->GetItems(I)->Frame->IsLaidOut()) << I;
    }
    const bool IsFar = R.B.View->Multiline ? C.Bottom < V.Top - 200 || C.Top > V.Bottom + 200
                                           : C.Right < V.Left - 300 || C.Left > V.Right + 300;
    if (IsFar) {
      ++Far;
      EXPECT_FALSE(R.B.View->GetItems(I)->Frame->IsLaidOut()) << I;
      EXPECT_TRUE(Full.B.View->GetItems(I)->Frame->IsLaidOut()) << I;
    }
  }
  EXPECT_GT(Far, 0);
}

TEST(ItemViewCellRange, AGridShowsWhatAFullWalkShowsWhileScrollingAndChanging) {
  TItemViewRangeRig R(200, true, false), Full(200, true, true);
  // 3 columns, 67 rows of 80 with 4 between: 5624 high against 300.
  ASSERT_EQ(R.B.View->Container->Height, 5624);
  for (TItemViewRangeRig* G : {&R, &Full}) G->Bar()->SetParams(0.5f, G->Bar()->PageSize, true);
  ExpectSameAsFullWalk(R, Full);
  // Steps of a smooth scroll.
  for (int32_t K = 1; K <= 3; ++K) {
    SCOPED_TRACE(K);
    for (TItemViewRangeRig* G : {&R, &Full}) G->Bar()->SetParams(0.5f + 0.01f * K, G->Bar()->PageSize, true);
    ExpectSameAsFullWalk(R, Full);
  }
  // Row 30 ends 10 pixels above the view: its glow reaches 20 pixels in.
  const int32_t Top = 30 * 84 + 80 + 10;
  for (TItemViewRangeRig* G : {&R, &Full}) G->Bar()->SetParams(float(Top / 5324.0), G->Bar()->PageSize, true);
  ASSERT_EQ(R.B.View->Container->GetOrigin().Y, -Top);
  ExpectSameAsFullWalk(R, Full);
  const int32_t ViewTop = R.B.View->ViewportRect().Top;
  int32_t Glows = 0;
  for (const TDrawOp& Op : R.Shown()) Glows += Op.Kind == "fill" && Op.Rect.Bottom == ViewTop + 20;
  EXPECT_EQ(Glows, 3);
  // At the top, the first two rows go in one batch: the cells of row 5,
  // beyond the spare row, move into the view's last row while the
  // container stays; they are laid out and shown.
  for (TItemViewRangeRig* G : {&R, &Full}) {
    G->Bar()->SetParams(0.0f, G->Bar()->PageSize, true);
    G->Shown();
    G->B.View->BeginUpdate();
    for (int32_t I = 0; I < 6; ++I) ASSERT_TRUE(G->B.View->DeleteItem(0));
    G->B.View->EndUpdate();
  }
  ExpectSameAsFullWalk(R, Full);
  // A new scale lays every cell out anew.
  for (TItemViewRangeRig* G : {&R, &Full}) G->B.View->SetItemScale(0.5);
  ExpectSameAsFullWalk(R, Full);
}

TEST(ItemViewCellRange, ARowShowsWhatAFullWalkShows) {
  TItemViewRangeRig R(200, false, false), Full(200, false, true);
  for (const float P : {0.0f, 0.3f, 0.305f, 1.0f}) {
    SCOPED_TRACE(P);
    for (TItemViewRangeRig* G : {&R, &Full}) G->Bar()->SetParams(P, G->Bar()->PageSize, true);
    ExpectSameAsFullWalk(R, Full);
  }
}

TEST(ItemViewCellRange, ShortOrReorderedViewsWalkEveryCell) {
  TItemViewBench B(20, true);
  int32_t F = 0, L = 0;
  EXPECT_FALSE(B.View->GetCellsInRect({0, 0, 400, 300}, F, L));
  for (int32_t I = 20; I < 100; ++I) B.AddCell(I);
  ASSERT_TRUE(B.View->GetCellsInRect({0, 0, 384, 300}, F, L));
  // Rows 0 to 3 meet the rectangle, a row to spare below: cells 0 to 14.
  EXPECT_EQ(F, 0);
  EXPECT_EQ(L, 15);
  ASSERT_TRUE(B.View->GetCellsInRect({0, 1000, 384, 1100}, F, L));
  // Rows 11 to 13 (tops 924 to 1092), a row to spare on each side.
  EXPECT_EQ(F, 30);
  EXPECT_EQ(L, 45);
  // A cell whose frame is not at its item's place among the children.
  B.AddCell(0);
  EXPECT_FALSE(B.View->GetCellsInRect({0, 0, 384, 300}, F, L));
}

}  // namespace
