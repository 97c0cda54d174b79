/*
 * Pins 16.16 fixed-point conversion and sums to exact integers, so a change of even one low bit
 * fails.
 */
#include "graphics/geometry/FixedTypes.h"

#include <gtest/gtest.h>

#include <limits>

TEST(FixedTypes, FloatToFixedValues) {
  // The wanted values fit X * 65536 - 0.5 rounded to nearest, ties to even: 1/65536 gives 0.5, so
  // 0; 3/65536 gives 2.5, so 2.
  const struct {
    float X;
    int32_t Want;
  } Cases[] = {
      {1.0f, 65536},        {0.5f, 32768},        {1.0f / 65536, 0},       {3.0f / 65536, 2},
      {2.0f / 65536, 2},    {-1.0f, -65536},      {0.0f, 0},               {1.25e-6f, 0},
      {0.3f, 19660},        {-0.3f, -19661},      {32767.5f, 2147450880},  {-32768.0f, -2147483647 - 1},
  };
  for (auto C : Cases) EXPECT_EQ(FloatToFixed(C.X).Value, C.Want) << C.X;
  // Far out of range and NaN give the low bits of the indefinite value.
  EXPECT_EQ(FloatToFixed(std::numeric_limits<float>::quiet_NaN()).Value, 0);
  EXPECT_EQ(FloatToFixed(1e30f).Value, 0);
  // 65536 wraps into the low 32 bits.
  EXPECT_EQ(FloatToFixed(65536.0f).Value, 0);
}

TEST(FixedTypes, PartsAndSums) {
  EXPECT_FLOAT_EQ(FixedToFloat({98304}), 1.5f);
  const TFixed F{-65536 - 16384};  // -1.25
  // Int rounds down, not toward zero, and Frac stays non-negative: -81920 = -2 * 65536 + 49152.
  EXPECT_EQ(F.Int(), -2);
  EXPECT_EQ(F.Frac(), 49152);
  // Overflow wraps to the lowest value instead of saturating.
  EXPECT_EQ(FixedSum({2147483647}, {1}).Value, -2147483647 - 1);
  const TFixedPoint P = FloatPointToFixedPoint({1, 0.5f});
  EXPECT_EQ(P.X.Value, 65536);
  EXPECT_EQ(P.Y.Value, 32768);
  // The factor scales both parts: 1 * 0.25 * 65536 = 16384.
  const TFixedPoint V = FlatVectorToFixedPointEx({1, 2}, 0.25f);
  EXPECT_EQ(V.X.Value, 16384);
  EXPECT_EQ(V.Y.Value, 32768);
  EXPECT_EQ(FixedPointSum(P, V), (TFixedPoint{{81920}, {65536}}));
  EXPECT_EQ(FlatVectorToFixedPoint({-1, 0}).X.Value, -65536);
}
