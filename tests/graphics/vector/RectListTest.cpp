// Rectangle lists and regions: appending, bounds, hit tests, and region
// splits checked to cover exactly what was appended without overlaps.
#include "graphics/vector/RectList.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>

namespace {

// Covers both ways to fill a rectangle list: plain appends, which keep every non-empty rectangle
// at its own index, and region appends, which store only area not yet covered. Rectangles are
// half-open, so right and bottom edges lie outside. The random test compares the resulting region,
// cell by cell, with a set built independently.
TEST(RectListBasics, AddBoundsAndHits) {
  TRectList L;
  EXPECT_EQ(AddRect(L, Rect(5, 5, 5, 10)), -1);
  EXPECT_EQ(L.Count, 0);
  EXPECT_EQ(GetAroundRect(L), EmptyRect);
  for (int32_t I = 0; I < 4; ++I) EXPECT_EQ(AddRect(L, Rect(I, 0, I + 1, 1)), I);
  // Items is storage and may be longer than Count: four rectangles fill it, the fifth grows it to
  // 8. Loops must therefore stop at Count.
  EXPECT_EQ(L.Items.size(), 4u);
  EXPECT_EQ(AddRect(L, Rect(-3, 2, 0, 7)), 4);
  EXPECT_EQ(L.Items.size(), 8u);
  EXPECT_EQ(GetAroundRect(L), Rect(-3, 0, 4, 7));
  EXPECT_TRUE(PtInRectList(L, -3, 2));
  EXPECT_FALSE(PtInRectList(L, 0, 2));  // right edge
  EXPECT_FALSE(PtInRectList(L, -1, 7));  // bottom edge
  RectsMove(L, 10, -1);
  EXPECT_EQ(L.Items[4], Rect(7, 1, 10, 6));
  // The wrapper has to hold its own copy of the list, because L is cleared next and all five
  // rectangles are still expected in W.
  TRef<TRectListWrapper> W = MakeRef<TRectListWrapper>(L);
  ClearRects(L);
  EXPECT_TRUE(IsRectsEmpty(L));
  EXPECT_EQ(W->List.Count, 5);
  EXPECT_EQ(W->List.Items[0], Rect(10, -1, 11, 0));
  TRectList Dst;
  AssignRectList(Dst, W->List);
  EXPECT_EQ(Dst.Count, 5);
  EXPECT_EQ(Dst.Items[4], Rect(7, 1, 10, 6));
}

TEST(RectListRegion, SpecifiedSplits) {
  TRectList L;
  AppendRectToRgn(L, Rect(0, 0, 10, 10));
  ASSERT_EQ(L.Count, 1);
  EXPECT_EQ(L.Items[0], Rect(0, 0, 10, 10));
  AppendRectToRgn(L, Rect(2, 2, 4, 4));
  EXPECT_EQ(L.Count, 1);
  // A rectangle that encloses the stored one replaces it, so Count stays 1.
  AppendRectToRgn(L, Rect(-1, -1, 11, 11));
  ASSERT_EQ(L.Count, 1);
  EXPECT_EQ(L.Items[0], Rect(-1, -1, 11, 11));

  TRectList M;
  AppendRectToRgn(M, Rect(0, 0, 10, 10));
  // The overlap (5,5)-(10,10) is already covered, so only 100 - 25 = 75 cells are added: 50 below
  // the first square and 25 to its right.
  AppendRectToRgn(M, Rect(5, 5, 15, 15));
  ASSERT_EQ(M.Count, 3);
  EXPECT_EQ(M.Items[0], Rect(0, 0, 10, 10));
  EXPECT_EQ(M.Items[1], Rect(5, 10, 15, 15));
  EXPECT_EQ(M.Items[2], Rect(10, 5, 15, 10));
  AppendRectToRgn(M, Rect(3, 3, 3, 9));  // empty
  EXPECT_EQ(M.Count, 3);
}

// Random rectangles on a small grid: afterwards the region covers exactly
// the union of what was appended, and no cell lies in two rectangles.
TEST(RectListRegion, RandomAppendsNeverOverlap) {
  std::mt19937 Rnd(1234);
  auto Pick = [&](int32_t N) { return int32_t(Rnd() % uint32_t(N)); };
  for (int32_t Round = 0; Round < 40; ++Round) {
    TRectList L;
    std::set<std::pair<int32_t, int32_t>> Want;
    for (int32_t K = 0; K < 8; ++K) {
      // Corners run from -2 to 13 and sides from 0 to 7, so negative coordinates and empty
      // rectangles both occur.
      const int32_t X = Pick(16) - 2, Y = Pick(16) - 2;
      const TRect R = Rect(X, Y, X + Pick(8), Y + Pick(8));
      AppendRectToRgn(L, R);
      for (int32_t YY = R.Top; YY < R.Bottom; ++YY)
        for (int32_t XX = R.Left; XX < R.Right; ++XX) Want.insert({XX, YY});
    }
    std::set<std::pair<int32_t, int32_t>> Got;
    for (int32_t I = 0; I < L.Count; ++I) {
      const TRect& R = L.Items[size_t(I)];
      EXPECT_FALSE(IsRectEmpty(R));
      for (int32_t YY = R.Top; YY < R.Bottom; ++YY)
        for (int32_t XX = R.Left; XX < R.Right; ++XX) EXPECT_TRUE(Got.insert({XX, YY}).second) << "overlap";
    }
    EXPECT_EQ(Got, Want) << "round " << Round;
  }
}

}  // namespace
