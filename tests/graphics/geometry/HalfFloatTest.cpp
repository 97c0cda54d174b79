/*
 * Checks the conversion between 32-bit floats and 16-bit halves in both directions. Chosen values
 * pin rounding, overflow and denormals, then a sweep over the 16-bit patterns sends each finite
 * half to float and back.
 */
#include "graphics/geometry/HalfFloat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

TEST(HalfFloat, FloatToHalfValues) {
  const struct {
    float X;
    uint16_t Want;
  } Cases[] = {
      {1.0f, 0x3C00},       {-2.0f, 0xC000},    {65504.0f, 0x7BFF},   {65520.0f, 0x7C00},
      {1.9999f, 0x4000},    {-0.0f, 0x0000},    {0.0f, 0x0000},       {std::ldexp(1.0f, -24), 0x0001},
      {std::ldexp(1.0f, -14), 0x0400},          {std::ldexp(1.0f, -26), 0x0000},
      {std::ldexp(1.0f, -25), 0x0001},          {std::ldexp(1.5f, -25), 0x0001},
      {1e10f, 0x7C00},      {-1e10f, 0xFC00},   {0.5f, 0x3800},       {-65519.0f, 0xFBFF},
      {std::numeric_limits<float>::infinity(), 0x7C00},
      {-std::numeric_limits<float>::infinity(), 0xFC00},
  };
  // 65504 is the largest finite half; 65520 lies midway to 65536 and becomes infinity, while
  // -65519 stays finite. At the low end 2^-25, half the smallest denormal, rounds up to 1 and
  // 2^-26 drops to 0.
  for (auto C : Cases) EXPECT_EQ(FloatToHalf(C.X), C.Want) << C.X;
  // A NaN keeps the top ten mantissa bits.
  EXPECT_EQ(FloatToHalf(std::bit_cast<float>(0x7FC00000u)), 0x7E00);
  // Rounding half away from zero in the ordinary range: 1 + 2^-11 is a tie.
  EXPECT_EQ(FloatToHalf(1.0f + std::ldexp(1.0f, -11)), 0x3C01);
  // Largest denormal rounding up lands on the smallest normal.
  EXPECT_EQ(FloatToHalf(std::ldexp(1.0f, -14) - std::ldexp(1.0f, -26)), 0x0400);
}

TEST(HalfFloat, HalfToFloatValues) {
  EXPECT_EQ(HalfToFloat(0x0001), std::ldexp(1.0f, -24));
  EXPECT_EQ(HalfToFloat(0x03FF), std::ldexp(1023.0f, -24));
  EXPECT_EQ(HalfToFloat(0x7BFF), 65504.0f);
  EXPECT_EQ(HalfToFloat(0xFC00), -std::numeric_limits<float>::infinity());
  // This direction keeps the sign of zero, unlike FloatToHalf, which is why the sweep below leaves
  // 0x8000 out.
  EXPECT_EQ(std::bit_cast<uint32_t>(HalfToFloat(0x8000)), 0x80000000u);
  EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));
  THalfFloat H;
  H.Init(0.5f);
  EXPECT_EQ(H.Value, 0x3800);
  EXPECT_EQ(H.ToSingle(), 0.5f);
}

TEST(HalfFloat, EveryFiniteHalfRoundTrips) {
  for (uint32_t H = 0; H < 0x10000; ++H) {
    if (((H >> 10) & 0x1F) == 0x1F) continue;  // infinities and NaNs
    if (H == 0x8000) continue;                 // negative zero becomes +0
    ASSERT_EQ(FloatToHalf(HalfToFloat(uint16_t(H))), H) << H;
  }
}
