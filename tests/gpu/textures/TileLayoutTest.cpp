/*
 * Checks how a picture is split into tiles that carry a one-pixel border around their share of it,
 * and when a tile counts as rested. The expected tiles come from the table of sizes, from a plan
 * for a whole picture, or from allocator callbacks that refuse or return tiny tiles. The rest
 * delay is a global, which its test saves and puts back.
 */
#include <gtest/gtest.h>

#include "gpu/textures/TileLayout.h"

namespace {

TEST(TileLayout, BestTileSize) {
  struct TCase {
    int32_t W, H;
    TSize Want;
  };
  for (const TCase& C : {TCase{1002, 702, {512, 512}}, TCase{64, 64, {64, 64}}, TCase{65, 65, {256, 128}},
                         TCase{2, 200, {64, 256}}, TCase{200, 2, {256, 64}}, TCase{2, 300, {256, 512}}, TCase{1, 1, {64, 64}}}) {
    const int32_t I = GetBestTileIndex(TileSizes.data(), int32_t(TileSizes.size()), C.W, C.H);
    ASSERT_GE(I, 0);
    EXPECT_EQ(TileSizes[size_t(I)], C.Want) << C.W << "x" << C.H;
  }
  // An empty side has no fitting tile, so the index is -1 and must be checked before it is used.
  EXPECT_EQ(GetBestTileIndex(TileSizes.data(), int32_t(TileSizes.size()), 0, 10), -1);
  int32_t Used, Total;
  GetTileSpaces({256, 128}, 65, 65, Used, Total);
  EXPECT_EQ(Used, 65 * 65);
  EXPECT_EQ(Total, 256 * 128);
}

TEST(TileLayout, ImagesAreCoveredOnceWithBorders) {
  // 62 x 62 fills one 64 x 64 tile; 63 x 63 one 256 x 128 tile.
  auto Small = PlanTiles(62, 62);
  ASSERT_EQ(Small.size(), 1u);
  EXPECT_EQ(Small[0].Offset, (TPoint{-1, -1}));
  EXPECT_EQ(Small[0].UsedSize, (TSize{64, 64}));
  auto Odd = PlanTiles(63, 63);
  ASSERT_EQ(Odd.size(), 1u);
  EXPECT_EQ(Odd[0].UsedSize, (TSize{65, 65}));

  // 1000 x 700: the first tile covers (0, 0)-(509, 509), the strip goes on
  // at X = 510.
  auto Big = PlanTiles(1000, 700);
  ASSERT_GE(Big.size(), 2u);
  EXPECT_EQ(Big[0].Offset, (TPoint{-1, -1}));
  EXPECT_EQ(Big[0].UsedSize, (TSize{512, 512}));
  EXPECT_EQ(Big[1].Offset, (TPoint{509, -1}));
  // Every image pixel lies in the interior of exactly one tile.
  for (const TSize Img : {TSize{1000, 700}, TSize{63, 63}, TSize{4000, 3000}, TSize{1, 1}, TSize{511, 1025}}) {
    std::vector<uint8_t> Hits(size_t(Img.cx) * size_t(Img.cy));
    for (const TTilePlace& T : PlanTiles(Img.cx, Img.cy)) {
      // The outermost pixel on each side is border, so a 64-wide tile at offset -1 counts for
      // columns 0 to 61 only.
      for (int32_t Y = T.Offset.Y + 1; Y < T.Offset.Y + T.UsedSize.cy - 1; ++Y)
        for (int32_t X = T.Offset.X + 1; X < T.Offset.X + T.UsedSize.cx - 1; ++X) {
          ASSERT_TRUE(X >= 0 && Y >= 0 && X < Img.cx && Y < Img.cy) << X << "," << Y;
          ++Hits[size_t(Y) * size_t(Img.cx) + size_t(X)];
        }
    }
    for (size_t I = 0; I < Hits.size(); ++I) ASSERT_EQ(Hits[I], 1) << Img.cx << "x" << Img.cy << " at " << I;
  }
}

TEST(TileLayout, ReturnDelay) {
  const uint32_t Saved = MINRETURNDELAY;
  MINRETURNDELAY = 3;
  for (uint32_t Now = 100; Now <= 103; ++Now) EXPECT_EQ(TileRested(Now, 100), Now >= 103) << Now;
  // Unsigned subtraction gives 1 - 0xFFFFFFFE = 3, which just meets the delay of 3.
  EXPECT_TRUE(TileRested(1, 0xFFFFFFFEu));  // across the counter's wrap
  MINRETURNDELAY = 0;
  EXPECT_TRUE(TileRested(100, 100));
  MINRETURNDELAY = Saved;
}

TEST(TileLayout, FailedAllocationLeavesThePartCovered) {
  int32_t Calls = 0;
  std::vector<TTilePlace> Placed;
  LayoutTiles(
      0, 0, 1000, 700,
      [&](int32_t W, int32_t H) -> std::optional<TSize> {
        // The third request is refused, so exactly the two tiles already granted may be placed.
        if (++Calls > 2) return std::nullopt;
        return TSize{std::min(W, 512), std::min(H, 512)};
      },
      [&](const TTilePlace& P) { Placed.push_back(P); });
  EXPECT_EQ(Placed.size(), 2u);
  // A tile too small to cover anything ends the layout instead of looping.
  Placed.clear();
  LayoutTiles(
      0, 0, 10, 10, [](int32_t, int32_t) -> std::optional<TSize> { return TSize{2, 2}; },
      [&](const TTilePlace& P) { Placed.push_back(P); });
  // A 2 x 2 tile is all border: it is placed once, but its interior is 0 pixels wide and makes no
  // progress.
  EXPECT_EQ(Placed.size(), 1u);
}

}  // namespace
