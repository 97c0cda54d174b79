// The tile grid: cell rectangles from grid lines, the grid-wide tile and
// the fans it hands each cell.
#include <gtest/gtest.h>

#include "RecordingTiles.h"

namespace {

TEST(EffController, CellRectanglesTruncateTowardZero) {
  TRef<TRecController> C = MakeRef<TRecController>();
  C->Init({2.7f, 10.9f}, {-0.5f, 5.2f});
  EXPECT_EQ(C->GetTile(0, 0)->Rect, (TRect{2, 0, 10, 5}));
  EXPECT_EQ(C->GetBounds(), (TRect{2, 0, 10, 5}));
  // Kept until Clear, then made again.
  TEffTile* T = C->GetTile(0, 0);
  EXPECT_EQ(C->GetTile(0, 0), T);
  C->Clear();
  C->Clear();
  EXPECT_NE(C->GetTile(0, 0), nullptr);
}

TEST(EffController, SingleLineMakesNoGrid) {
  TRef<TRecController> C = MakeRef<TRecController>();
  C->Init({5}, {0, 10});
  EXPECT_EQ(C->CountX, 0);
  EXPECT_EQ(C->GetBounds(), NullRect);
  C->Init({0, 10}, {});
  EXPECT_EQ(C->GetBounds(), NullRect);
}

TEST(EffController, MultiTileOpensEveryCellAndHandsFans) {
  TRef<TRecController> C = MakeRef<TRecController>();
  C->Init({0, 10, 20}, {0, 20, 30});
  TEffTile* M = C->GetMultiTile();
  EXPECT_EQ(M->Rect, (TRect{0, 0, 20, 30}));
  M->BeginDraw(false, true);
  const TPointInfo T[3] = {FloatPointEx(0, 0, 0), FloatPointEx(20, 0, 100), FloatPointEx(0, 20, 200)};
  M->AddTransTriangle(T);
  M->AddColorTriangle(T, nullptr);  // dropped by the grid-wide tile
  M->EndDraw();
  // Row by row; the bottom row gets nothing but is opened and closed.
  EXPECT_EQ(C->Log, "B00tTTEB10tTEB01tEB11tE");
  ASSERT_EQ(C->Tris.size(), 3u);
  // The left cell's quadrilateral (0,0) (10,0) (10,10) (0,20) as a fan.
  const auto Pt = [](const TPointInfo& P) { return std::make_pair(P.Point.X, P.Point.Y); };
  using P = std::pair<float, float>;
  EXPECT_EQ(Pt(C->Tris[0].P[0]), P(0, 0));
  EXPECT_EQ(Pt(C->Tris[0].P[1]), P(10, 0));
  EXPECT_EQ(Pt(C->Tris[0].P[2]), P(10, 10));
  EXPECT_EQ(Pt(C->Tris[1].P[0]), P(0, 0));
  EXPECT_EQ(Pt(C->Tris[1].P[1]), P(10, 10));
  EXPECT_EQ(Pt(C->Tris[1].P[2]), P(0, 20));
  // Values carried along the cut.
  EXPECT_FLOAT_EQ(C->Tris[0].P[1].Value, 50);
  EXPECT_FLOAT_EQ(C->Tris[0].P[2].Value, 150);
  // A second frame starts from empty cells.
  C->Log.clear();
  M->BeginDraw(true, false);
  M->EndDraw();
  EXPECT_EQ(C->Log, "B00tEB10tEB01tEB11tE");
}

}  // namespace
