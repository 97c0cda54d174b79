/*
 * Checks integer HSL conversion, with hue, saturation and lightness all on a 0 to 255 scale, and
 * the bitmap adjustment that shifts them inside a rectangle. The first tests convert single
 * colours through by-value wrappers. The bitmap tests fill a small picture with one colour, adjust
 * it in place and read bytes back, so they also show which pixels must stay as they were.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "graphics/core/SysBitmap.h"
#include "slideshow/filters/HSLInt.h"

namespace {

using T3 = std::array<int32_t, 3>;

// The conversion overwrites its three arguments. Taking the colour by value leaves the caller's
// copy alone and lets the result be compared as a whole.
T3 ToHSL(T3 C) {
  RGBToHSLInt(C[0], C[1], C[2]);
  return C;
}
T3 ToRGB(T3 C) {
  HSLToRGBInt(C[0], C[1], C[2]);
  return C;
}

TEST(HSLInt, PrimariesAndGreys) {
  EXPECT_EQ(ToHSL({255, 0, 0}), (T3{0, 255, 128}));
  EXPECT_EQ(ToHSL({0, 255, 0}), (T3{85, 255, 128}));
  EXPECT_EQ(ToHSL({0, 0, 255}), (T3{170, 255, 128}));
  // Pure red does not come back exactly: its lightness 127.5 was rounded up to 128, and at full
  // saturation the smallest channel becomes 2 * 128 - 255 = 1.
  EXPECT_EQ(ToRGB({0, 255, 128}), (T3{255, 1, 1}));
  for (int32_t V : {0, 1, 77, 128, 254, 255}) {
    EXPECT_EQ(ToHSL({V, V, V}), (T3{0, 0, V}));
    EXPECT_EQ(ToRGB({0, 0, V}), (T3{V, V, V}));
  }
  EXPECT_EQ(RGBToLInt(255, 0, 0), 128);
  EXPECT_EQ(RGBToLInt(3, 0, 0), 2);  // 1.5 to the even 2
  EXPECT_EQ(RGBToLInt(5, 0, 0), 2);  // 2.5 to the even 2
}

TEST(HSLInt, RoundTripStaysClose) {
  // The steps 15, 17 and 51 all divide 255, so both ends of every channel are covered.
  for (int32_t R = 0; R < 256; R += 15)
    for (int32_t G = 0; G < 256; G += 17)
      for (int32_t B = 0; B < 256; B += 51) {
        const T3 Back = ToRGB(ToHSL({R, G, B}));
        for (int32_t C = 0; C < 3; ++C) {
          EXPECT_GE(Back[size_t(C)], 0);
          EXPECT_LE(Back[size_t(C)], 255);
        }
        EXPECT_NEAR(Back[0], R, 4) << R << "," << G << "," << B;
        EXPECT_NEAR(Back[1], G, 4) << R << "," << G << "," << B;
        EXPECT_NEAR(Back[2], B, 4) << R << "," << G << "," << B;
      }
}

TEST(HSLInt, HueRampEnds) {
  EXPECT_EQ(HueToRGBInt(0, 1, 300), HueToRGBInt(0, 1, 45));  // reduced by 255 once
  EXPECT_EQ(HueToRGBInt(0, 1, -10), HueToRGBInt(0, 1, 245));
  // Hue 100 lies on the upper plateau, 0.8 * 255 = 204, and hue 200 on the lower one, 0.2 * 255 =
  // 51.
  EXPECT_EQ(HueToRGBInt(0.2, 0.8, 100), 204);
  EXPECT_EQ(HueToRGBInt(0.2, 0.8, 200), 51);
}

// A small bitmap with direct access to its pixels.
struct TTestBitmap {
  TRef<TSysBitmap> Bmp;
  TTestBitmap(int32_t W, int32_t H, TPixelFormat* Format) : Bmp(TRef<TSysBitmap>::Adopt(AllocSysBitmap(W, H, Format))) {}
  uint8_t* Px(int32_t X, int32_t Y) { return Bmp->Pixels8(Y) + X * Bmp->PixelSize(); }
  void Fill(uint8_t R, uint8_t G, uint8_t B, uint8_t A) {
    for (int32_t Y = 0; Y < Bmp->Height; ++Y)
      for (int32_t X = 0; X < Bmp->Width; ++X) {
        uint8_t* P = Px(X, Y);
        P[0] = B;
        P[1] = G;
        P[2] = R;
        // A three-byte pixel has no alpha byte; P[3] would belong to the next pixel or lie past
        // the row.
        if (Bmp->PixelSize() == 4) P[3] = A;
      }
  }
  std::vector<uint8_t> Bytes() {
    std::vector<uint8_t> R;
    // Copies only the bytes that hold pixels, so padding at the end of a row cannot affect a
    // comparison.
    for (int32_t Y = 0; Y < Bmp->Height; ++Y)
      R.insert(R.end(), Bmp->Pixels8(Y), Bmp->Pixels8(Y) + Bmp->Width * Bmp->PixelSize());
    return R;
  }
};

class AdjustColor : public testing::Test {
protected:
  void SetUp() override { InitDefPixelFormats(); }
};

TEST_F(AdjustColor, ShiftsHueOfRectKeepingAlpha) {
  TTestBitmap B(4, 3, PF_BGRA8);
  B.Fill(255, 0, 0, 77);
  // The right and bottom edges are exclusive: only x 1 and 2 of row 1 change.
  AdjustColorS32(B.Bmp.Get(), {1, 1, 3, 2}, nullptr, 180, 0, 0);
  // Red (hue 0) shifted by 128 of 256 steps.
  T3 Expect = ToRGB({128, 255, 128});
  EXPECT_EQ((T3{B.Px(1, 1)[2], B.Px(1, 1)[1], B.Px(1, 1)[0]}), Expect);
  EXPECT_EQ(B.Px(1, 1)[3], 77);
  EXPECT_EQ(B.Px(0, 1)[2], 255);  // outside the rectangle
  EXPECT_EQ(B.Px(1, 0)[2], 255);
  EXPECT_EQ(B.Px(3, 1)[2], 255);
}

TEST_F(AdjustColor, FullTurnIsOnlyTheRoundTrip) {
  TTestBitmap B(2, 2, PF_BGRA8);
  B.Fill(255, 0, 0, 255);
  AdjustColorS32(B.Bmp.Get(), {0, 0, 2, 2}, nullptr, -360, 0, 0);
  EXPECT_EQ((T3{B.Px(1, 1)[2], B.Px(1, 1)[1], B.Px(1, 1)[0]}), (T3{255, 1, 1}));
}

TEST_F(AdjustColor, LeavesUntouchedWhenNothingApplies) {
  TTestBitmap B(2, 2, PF_BGRA8);
  B.Fill(10, 200, 30, 255);
  const auto Before = B.Bytes();
  AdjustColorS32(B.Bmp.Get(), {0, 0, 2, 2}, nullptr, 0, 0, 0);
  // These two rectangles miss the bitmap entirely, one past the lower right corner and one before
  // the upper left.
  AdjustColorS32(B.Bmp.Get(), {5, 5, 9, 9}, nullptr, 90, 10, 10);
  AdjustColorS32(B.Bmp.Get(), {-9, -9, -1, -1}, nullptr, 90, 10, 10);
  AdjustColorS32(nullptr, {0, 0, 2, 2}, nullptr, 90, 10, 10);
  EXPECT_EQ(B.Bytes(), Before);
  TTestBitmap Other(2, 2, PF_BGR8);
  Other.Fill(10, 200, 30, 255);
  const auto OtherBefore = Other.Bytes();
  AdjustColorS32(Other.Bmp.Get(), {0, 0, 2, 2}, nullptr, 90, 10, 10);
  EXPECT_EQ(Other.Bytes(), OtherBefore);
}

TEST_F(AdjustColor, StopsWhenCallbackSaysSo) {
  TTestBitmap B(1, 3, PF_BGRA8);
  B.Fill(128, 128, 128, 255);
  const TLoadCallBack Old = LoadCallBack;
  // The callback refuses at once, yet row 0 is still adjusted, so a refusal stops the rows that
  // follow. The global is restored before the checks.
  LoadCallBack = [](TRefObject*) { return false; };
  AdjustColorS32(B.Bmp.Get(), {0, 0, 1, 3}, nullptr, 0, 0, 50);
  LoadCallBack = Old;
  EXPECT_EQ(B.Px(0, 0)[0], 255);  // lightness 128 + 128 clamped
  EXPECT_EQ(B.Px(0, 1)[0], 128);
  EXPECT_EQ(B.Px(0, 2)[0], 128);
}

}  // namespace
