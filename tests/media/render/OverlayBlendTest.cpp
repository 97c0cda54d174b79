#include "media/render/OverlayBlend.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "gpu/compositor/DeviceWrapper.h"

namespace {

// A 6 x 5 picture (chroma 3 x 3, the last chroma row from the bottom row
// alone): Y 100, Cb 110, Cr 120 everywhere.
struct TBlendPicture {
  static constexpr int32_t W = 6, H = 5, CW = 3, CH = 3;
  std::vector<uint8_t> Planes;
  TBlendPicture() : Planes(Planes420Bytes(TSize{W, H})) {
    std::fill(Planes.begin(), Planes.begin() + W * H, 100);
    std::fill(Planes.begin() + W * H, Planes.begin() + W * H + CW * CH, 110);
    std::fill(Planes.begin() + W * H + CW * CH, Planes.end(), 120);
  }
  uint8_t Y(int32_t X, int32_t Yy) const { return Planes[size_t(Yy * W + X)]; }
  uint8_t Cb(int32_t X, int32_t Yy) const { return Planes[size_t(W * H + Yy * CW + X)]; }
  uint8_t Cr(int32_t X, int32_t Yy) const { return Planes[size_t(W * H + CW * CH + Yy * CW + X)]; }
};

// Premultiplied RGBA floats of a Rect-sized rectangle, all Fill.
std::vector<float> BlendRect(const TRect& R, std::array<float, 4> Fill) {
  std::vector<float> P;
  for (int32_t I = 0; I < (R.Right - R.Left) * (R.Bottom - R.Top); ++I) P.insert(P.end(), Fill.begin(), Fill.end());
  return P;
}

constexpr TVideoYUVCoding BlendLimited709{vm_BT709, false};

// Opaque colours come out as the output's coding of the colour (studio
// range BT.709: red is Y 63, Cb 102, Cr 240; white Y 235, Cb and Cr 128);
// a transparent rectangle leaves the picture as it was.
TEST(OverlayBlend, OpaqueColoursAreCodedAndTransparentOnesLeaveThePicture) {
  const struct TCase {
    const char* Name;
    std::array<float, 4> Colour;
    int Y, Cb, Cr;
  } Cases[] = {
      {"red", {1, 0, 0, 1}, 63, 102, 240},
      {"white", {1, 1, 1, 1}, 235, 128, 128},
      {"black", {0, 0, 0, 1}, 16, 128, 128},
      {"transparent", {0, 0, 0, 0}, 100, 110, 120},
      // A fifth of white over the picture: four fifths of it left, rounded.
      {"a fifth of white", {0.2f, 0.2f, 0.2f, 0.2f}, 127, 114, 122},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TBlendPicture P;
    const TRect R{0, 0, 6, 5};
    const std::vector<float> Pixels = BlendRect(R, C.Colour);
    BlendOverlay420(P.Planes.data(), {6, 5}, R, Pixels.data(), OverlayCoding(BlendLimited709));
    for (int32_t Y = 0; Y < 5; ++Y)
      for (int32_t X = 0; X < 6; ++X) EXPECT_EQ(P.Y(X, Y), C.Y) << X << "," << Y;
    for (int32_t Y = 0; Y < 3; ++Y)
      for (int32_t X = 0; X < 3; ++X) {
        EXPECT_EQ(P.Cb(X, Y), C.Cb) << X << "," << Y;
        EXPECT_EQ(P.Cr(X, Y), C.Cr) << X << "," << Y;
      }
  }
}

// Only the rectangle's bytes change, and a chroma byte takes its block's
// left column alone: each of its two rows coded and rounded, then their
// rounded average; past an odd height the bottom row counts twice.
TEST(OverlayBlend, ChromaTakesTheLeftColumnOfItsBlock) {
  const struct TCase {
    const char* Name;
    TRect Rect;
    // Cr of each chroma sample, row by row; the Y bytes changed.
    std::array<int, 9> Cr;
    int YChanged;
  } Cases[] = {
      // Red at pixel (2, 1): the bottom row of block (1, 0): (120 + 240 + 1) / 2.
      {"bottom row", {2, 1, 3, 2}, {120, 180, 120, 120, 120, 120, 120, 120, 120}, 1},
      // Red at pixel (3, 0): no block's left column.
      {"right column", {3, 0, 4, 1}, {120, 120, 120, 120, 120, 120, 120, 120, 120}, 1},
      // Red on row 4, the last row alone in its block: both rows are it.
      {"odd height", {0, 4, 6, 5}, {120, 120, 120, 120, 120, 120, 240, 240, 240}, 6},
      // A whole block.
      {"block", {2, 2, 4, 4}, {120, 120, 120, 120, 240, 120, 120, 120, 120}, 4},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TBlendPicture P;
    const std::vector<float> Pixels = BlendRect(C.Rect, {1, 0, 0, 1});
    BlendOverlay420(P.Planes.data(), {6, 5}, C.Rect, Pixels.data(), OverlayCoding(BlendLimited709));
    for (int32_t I = 0; I < 9; ++I) EXPECT_EQ(P.Cr(I % 3, I / 3), C.Cr[size_t(I)]) << "chroma " << I;
    int Changed = 0;
    for (int32_t Y = 0; Y < 5; ++Y)
      for (int32_t X = 0; X < 6; ++X) {
        const bool In = X >= C.Rect.Left && X < C.Rect.Right && Y >= C.Rect.Top && Y < C.Rect.Bottom;
        EXPECT_EQ(P.Y(X, Y), In ? 63 : 100) << X << "," << Y;
        Changed += P.Y(X, Y) != 100 ? 1 : 0;
      }
    EXPECT_EQ(Changed, C.YChanged);
  }
}

// A rectangle that leaves the picture is refused whole: nothing is written.
TEST(OverlayBlend, ARectangleOutsideThePictureWritesNothing) {
  for (const TRect& R : {TRect{4, 3, 7, 5}, TRect{-1, 0, 2, 2}, TRect{2, 2, 2, 4}}) {
    TBlendPicture P;
    const std::vector<float> Pixels = BlendRect(R, {1, 1, 1, 1});
    BlendOverlay420(P.Planes.data(), {6, 5}, R, Pixels.data(), OverlayCoding(BlendLimited709));
    EXPECT_EQ(P.Planes, TBlendPicture().Planes);
  }
}

}  // namespace
