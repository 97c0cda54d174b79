// The comb measure of a picture's fields, on luma planes drawn here: a
// picture of one moment (flat, with edges, with detail one row high) does
// not comb; two moments of a moving picture woven into one do, at 8 bits
// and at 10, also where only a quarter of it moves among still detail.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "media/ffmpeg/FieldComb.h"

namespace {

constexpr int32_t W = 256, H = 48;

// Bars 8 samples wide at moment Shift (samples moved to the right), lines
// one row high at every 12th row and bands two rows high between them, on
// the right three quarters, when Lines (detail that stays).
int32_t Scene(int32_t X, int32_t Y, int32_t Shift, bool Lines) {
  if (Lines && Y % 12 == 5) return 235;
  if (Lines && X >= W / 4) return Y % 12 == 8 || Y % 12 == 9 ? 220 : 60;
  return ((X + Shift) / 8) % 2 ? 200 : 40;
}

// The picture of Shift, or its top field at Shift and bottom field at
// Shift + Motion, as samples of Bits bits.
std::vector<uint16_t> Picture(int32_t Shift, int32_t Motion, bool Lines, int32_t Bits) {
  std::vector<uint16_t> P(size_t(W) * H);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X)
      P[size_t(Y) * W + X] = uint16_t(Scene(X, Y, Shift + (Y % 2 ? Motion : 0), Lines) << (Bits - 8));
  return P;
}

bool Combed(const std::vector<uint16_t>& P, int32_t Bits) {
  if (Bits > 8) return LumaFieldsCombed(reinterpret_cast<const uint8_t*>(P.data()), W * 2, W, H, 2, Bits);
  std::vector<uint8_t> B(P.begin(), P.end());
  return LumaFieldsCombed(B.data(), W, W, H, 1, 8);
}

TEST(FieldComb, OnlyTwoMomentsWovenComb) {
  for (const int32_t Bits : {8, 10}) {
    SCOPED_TRACE(Bits);
    EXPECT_FALSE(Combed(std::vector<uint16_t>(size_t(W) * H, uint16_t(128 << (Bits - 8))), Bits));
    EXPECT_FALSE(Combed(Picture(0, 0, false, Bits), Bits));
    EXPECT_FALSE(Combed(Picture(3, 0, true, Bits), Bits));
    EXPECT_TRUE(Combed(Picture(0, 4, false, Bits), Bits));
    EXPECT_TRUE(Combed(Picture(0, 4, true, Bits), Bits));
  }
}

TEST(FieldComb, UnreadableLumaIsTakenAsCombed) {
  const std::vector<uint8_t> Flat(size_t(W) * H * 4, 128);
  EXPECT_TRUE(LumaFieldsCombed(Flat.data(), W * 4, W, H, 4, 32));
  EXPECT_TRUE(PictureFieldsCombed(nullptr, 0));
  // Too few rows to tell: nothing to deinterlace.
  EXPECT_FALSE(LumaFieldsCombed(Flat.data(), W, W, 4, 1, 8));
}

}  // namespace
