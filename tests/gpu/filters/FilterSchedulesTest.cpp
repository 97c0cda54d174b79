#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "gpu/filters/FilterSchedules.h"

namespace {

TEST(GaussSchedule, PassesByRadius) {
  struct TCase {
    double R;
    bool MixOnly;
    int32_t Doublings;
    double Mix;  // MixFactor or LastMix
  };
  for (const TCase& C : {TCase{-3, false, 0, 0}, TCase{0, false, 0, 0}, TCase{0.000005, false, 0, 0},
                         TCase{0.00001, true, 0, 0}, TCase{0.5, true, 0, (0.5 - 0.00001) / 0.99999},
                         TCase{1, false, 0, 0}, TCase{4, false, 0, 0.5}, TCase{7, false, 0, 1},
                         TCase{14, false, 1, 1}, TCase{28, false, 2, 1}, TCase{7.07, false, 1, std::log2(7.07 / 7)},
                         TCase{21, false, 2, std::log2(3.0) - 1}}) {
    const TGaussSchedule S = GaussSchedule(C.R);
    EXPECT_EQ(S.MixOnly, C.MixOnly) << C.R;
    EXPECT_EQ(S.Doublings, C.Doublings) << C.R;
    EXPECT_NEAR(S.MixOnly ? S.MixFactor : S.LastMix, C.Mix, 1e-12) << C.R;
  }
  // Just above 7 the last pair is almost nothing: continuous with r = 7.
  EXPECT_LT(GaussSchedule(7.0001).LastMix, 1e-4);
}

TEST(GaussSchedule, WeightsSumToOneAndFollowTheKernel) {
  for (float M : {0.0f, 0.25f, 1.0f}) {
    const auto W = GaussWeights(M);
    EXPECT_NEAR(W[3] + 2 * (W[0] + W[1] + W[2]), 1.0, 1e-6) << M;
  }
  // exp(-|i|/2) normalised over i = -3..3.
  double Sum = 0;
  for (int I = -3; I <= 3; ++I) Sum += std::exp(-std::abs(I) / 2.0);
  const auto W = GaussWeights(1);
  for (int D = 0; D <= 3; ++D) EXPECT_NEAR(W[size_t(3 - D)], std::exp(-D / 2.0) / Sum, 1e-5) << D;
  EXPECT_EQ(GaussWeights(0), (std::array<float, 4>{0, 0, 0, 1}));
}

TEST(BoxLevels, LongBlursSplitIntoMultiplyingSteps) {
  // r = 20.5: 20 samples one pixel apart, then 1.075 samples 20 apart.
  auto L = BoxPassLevels(20.5);
  ASSERT_EQ(L.size(), 2u);
  EXPECT_EQ(L[0].Step, 1);
  EXPECT_EQ(L[0].N, 20);
  EXPECT_EQ(L[0].M, 20);
  EXPECT_EQ(L[1].Step, 20);
  EXPECT_NEAR(L[1].N, 1.075, 1e-12);
  EXPECT_NEAR(L[1].M, 1 + std::sqrt(0.075), 1e-12);
  // r = 1000: three levels, the last about 2.5 samples 400 apart.
  L = BoxPassLevels(1000);
  ASSERT_EQ(L.size(), 3u);
  EXPECT_EQ(L[2].Step, 400);
  EXPECT_NEAR(L[2].N, 1001.0 / 400, 1e-12);
  // The product of the counts is the reach.
  double P = 1;
  for (const TBoxLevel& B : L) P *= B.N;
  EXPECT_NEAR(P, 1001, 1e-9);
  // Bokeh levels stop at the reach itself.
  auto K = BokehPassLevels(50);
  ASSERT_EQ(K.size(), 2u);
  EXPECT_EQ(K[1].Step, 20);
  EXPECT_NEAR(K[1].N, 2.5, 1e-12);
  EXPECT_NEAR(K[1].M, 2 + std::sqrt(0.5), 1e-12);
  EXPECT_TRUE(BokehPassLevels(1).empty());
}

TEST(EdgeRepeat, SidesAndStrips) {
  const TFloatRect Item{10, 20, 110, 70};
  // Clip equal to the item: every side and corner.
  auto S = EdgeRepeatSides(Item, Item, 4);
  EXPECT_TRUE(S.Left && S.Top && S.Right && S.Bottom);
  auto Strips = EdgeRepeatStrips(Item, S, 4, {5, -2});
  ASSERT_EQ(Strips.size(), 8u);
  // The left strip: two texel columns stretched to 4 pixels left of the clip.
  EXPECT_EQ(Strips[0].Texels.Left, 10);
  EXPECT_EQ(Strips[0].Texels.Right, 12);
  EXPECT_EQ(Strips[0].Texels.Bottom - Strips[0].Texels.Top, 50);
  EXPECT_EQ(Strips[0].At.X, 10 + 5 - 4);
  EXPECT_EQ(Strips[0].ScaleX, 2);
  EXPECT_EQ(Strips[0].ScaleY, 1);
  // The bottom-right corner comes last.
  EXPECT_EQ(Strips[7].Texels.Left, 108);
  EXPECT_EQ(Strips[7].Texels.Top, 68);
  EXPECT_EQ(Strips[7].At.X, 110 + 5);
  EXPECT_EQ(Strips[7].At.Y, 70 - 2);
  // A clip edge further than r inside the item gets no strip on that side.
  S = EdgeRepeatSides({0, 0, 200, 65}, Item, 4);
  EXPECT_FALSE(S.Left);
  EXPECT_FALSE(S.Top);
  EXPECT_FALSE(S.Right);
  EXPECT_TRUE(S.Bottom);
  EXPECT_EQ(EdgeRepeatStrips({0, 0, 200, 65}, S, 4, {0, 0}).size(), 1u);
}

TEST(DirVector, ScalesTheDirection) {
  const TFlatVector V = DirVector(2, 3, std::numbers::pi / 2);
  EXPECT_NEAR(V.X, 0, 1e-6);
  EXPECT_NEAR(V.Y, 3, 1e-6);
}

}  // namespace
