/*
 * Checks how a picture's visible rectangle and border width follow from border parameters and a
 * size. A table case starts from the defaults, lets a small function change a few fields and
 * compares the four sides GetFoolproofRect returns. Plain tests cover the border width, which
 * comes back through the last argument, and the comparison of two parameter sets.
 */
#include "slideshow/imagery/BorderGenerator.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct TBorderCase {
  const char* Name;
  std::function<void(TBorderParams&)> Set;
  TSize Size;
  float PixelScale;
  TFloatRect Expected;
};

class FoolproofRect : public ::testing::TestWithParam<TBorderCase> {};

TEST_P(FoolproofRect, VisibleRectangle) {
  const TBorderCase& C = GetParam();
  TBorderParams P = DEF_BORDERPARAMS;
  C.Set(P);
  // Starts at -1 so that the check for 0 fails if the call leaves it unwritten.
  float Border = -1;
  const TFloatRect R = GetFoolproofRect(P, C.Size, C.PixelScale, Border);
  EXPECT_FLOAT_EQ(R.Left, C.Expected.Left);
  EXPECT_FLOAT_EQ(R.Top, C.Expected.Top);
  EXPECT_FLOAT_EQ(R.Right, C.Expected.Right);
  EXPECT_FLOAT_EQ(R.Bottom, C.Expected.Bottom);
  EXPECT_EQ(Border, P.EnableBorder ? Border : 0.0f);
}

// Captures by value, as the case table keeps the function after the arguments are gone. The offset
// is a percentage of half the free width: at zoom 50 the square leaves 150 free, so offset 100
// moves its left side from 75 to 150.
auto Aspect(float A, float Zoom = 100, float OffX = 0) {
  return [=](TBorderParams& P) {
    P.EnableAspect = true;
    P.Aspect = A;
    P.Zoom = Zoom;
    P.Offset.X = OffX;
  };
}

// Percentages of the width: 10 takes 20 off 200. At 50 and 50 a width of 1 is kept; at 70 and 70
// the sides cross and the full rectangle comes back.
auto Crop(float L, float R) {
  return [=](TBorderParams& P) {
    P.EnableCrop = true;
    P.CropRect = {L, 0, R, 0};
  };
}

// The aspect is divided by the pixel scale: 2 at scale 2 gives 100 x 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, FoolproofRect,
    ::testing::Values(TBorderCase{"Off", [](TBorderParams&) {}, {200, 100}, 1, {0, 0, 200, 100}},
                      TBorderCase{"OffScaled", [](TBorderParams&) {}, {200, 100}, 3, {0, 0, 200, 100}},
                      TBorderCase{"Square", Aspect(1), {200, 100}, 1, {50, 0, 150, 100}},
                      TBorderCase{"Right", Aspect(1, 100, 100), {200, 100}, 1, {100, 0, 200, 100}},
                      TBorderCase{"Left", Aspect(1, 100, -100), {200, 100}, 1, {0, 0, 100, 100}},
                      TBorderCase{"ZoomRight", Aspect(1, 50, 100), {200, 100}, 1, {150, 25, 200, 75}},
                      TBorderCase{"OwnRatio", Aspect(0), {200, 100}, 1, {0, 0, 200, 100}},
                      TBorderCase{"Crop", Crop(10, 10), {200, 100}, 1, {20, 0, 180, 100}},
                      TBorderCase{"Collapsed", Crop(50, 50), {200, 100}, 1, {100, 0, 101, 100}},
                      TBorderCase{"OverCropped", Crop(70, 70), {200, 100}, 1, {0, 0, 200, 100}},
                      TBorderCase{"Scaled", Aspect(2), {200, 100}, 2, {50, 0, 150, 100}}),
    [](const ::testing::TestParamInfo<TBorderCase>& I) { return std::string(I.param.Name); });

TEST(BorderParams, BorderFollowsVisibleHeight) {
  TBorderParams P = DEF_BORDERPARAMS;
  P.EnableBorder = true;
  float Border = 0;
  GetFoolproofRect(P, {200, 100}, 1, Border);
  EXPECT_FLOAT_EQ(Border, 1.5f);
  P.EnableAspect = true;
  P.Aspect = 1;
  // Halves the visible height to 50, and the border with it.
  P.Zoom = 50;
  GetFoolproofRect(P, {200, 100}, 1, Border);
  EXPECT_FLOAT_EQ(Border, 0.75f);
}

TEST(BorderParams, Equality) {
  TBorderParams A = DEF_BORDERPARAMS;
  TBorderParams B = DEF_BORDERPARAMS;
  // The text takes no part in the comparison.
  B.Text = u"other";
  EXPECT_TRUE(IsEqualBorderParams(A, B));
  A.BorderColor = {1, 2, 3, 0};
  B.BorderColor = {4, 5, 6, 0};
  EXPECT_FALSE(IsEqualBorderParams(A, B));
  B = A;
  B.Offset.Y = 1;
  EXPECT_FALSE(IsEqualBorderParams(A, B));
  B = A;
  B.Zoom = std::numeric_limits<float>::quiet_NaN();
  A.Zoom = B.Zoom;
  EXPECT_FALSE(IsEqualBorderParams(A, B));  // unordered counts as different
  EXPECT_EQ(DEF_BORDERPARAMS.BorderColor.Value(), 0xFFFFFFFFu);
  EXPECT_EQ(DEF_BORDERPARAMS.Zoom, 100.0f);
}

}  // namespace
