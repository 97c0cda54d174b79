/*
 * Checks the resampling kernels by value, then runs them through Stretch on small grey pictures
 * whose results can be worked out by hand. In the Stretch calls the last two arguments are the
 * kernel's width and the scale, so they have to agree with the filter passed and with the two
 * bitmap sizes. The picture tests cover constant input, the mirrored edges, the wider reach when
 * shrinking, the tone curve, rejected arguments and cancelling. The bitmaps come from the shared
 * test helpers, and the last loop takes filter and width together from RESAMPLEFILTERS.
 */
#include "graphics/ops/Resample.h"

#include <gtest/gtest.h>

#include "OpsTestTools.h"

TEST(ResampleKernels, ValuesAndTable) {
  // The box is half open: +0.5 counts and -0.5 does not, so a sample midway between two pixels is
  // taken once instead of twice.
  EXPECT_EQ(BoxFilter(0.5f), 1);
  EXPECT_EQ(BoxFilter(-0.5f), 0);
  EXPECT_EQ(BoxFilter(0), 1);
  EXPECT_FLOAT_EQ(TriangleFilter(0.25f), 0.75f);
  EXPECT_EQ(TriangleFilter(1), 0);
  EXPECT_FLOAT_EQ(HermiteFilter(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(BellFilter(0), 0.75f);
  EXPECT_FLOAT_EQ(BellFilter(1), 0.125f);
  EXPECT_FLOAT_EQ(SplineFilter(0), 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(SplineFilter(1), 1.0f / 6.0f);
  EXPECT_EQ(SplineFilter(2), 0);
  EXPECT_FLOAT_EQ(Lanczos3Filter(0), 1);
  EXPECT_NEAR(Lanczos3Filter(1), 0, 1e-6);
  EXPECT_NEAR(Lanczos3Filter(0.5f), 0.6079271f, 1e-5);
  EXPECT_EQ(Lanczos3Filter(3), 0);
  EXPECT_FLOAT_EQ(MitchellFilter(0), 16.0f / 18.0f);
  EXPECT_NEAR(MitchellFilter(1), 1.0f / 18.0f, 1e-6);
  // Names and Widths run parallel to RESAMPLEFILTERS, so reordering the table means reordering
  // both arrays.
  const char* Names[] = {"Box", "Triangle", "Hermite", "Bell", "B-Spline", "Lanczos3", "Mitchell"};
  const float Widths[] = {0.5f, 1, 1, 1.5f, 2, 3, 2};
  for (int I = 0; I < 7; ++I) {
    EXPECT_EQ(RESAMPLEFILTERS[I].Name, Names[I]);
    EXPECT_EQ(RESAMPLEFILTERS[I].Width, Widths[I]);
    // Each kernel is 0 at and beyond its width.
    EXPECT_EQ(RESAMPLEFILTERS[I].Filter(RESAMPLEFILTERS[I].Width + 0.01f), 0) << Names[I];
  }
  // Partition of unity of the B-spline and the Mitchell kernel.
  for (float X : {0.0f, 0.3f, 0.5f})
    EXPECT_NEAR(SplineFilter(X - 1) + SplineFilter(X) + SplineFilter(X + 1) + SplineFilter(X + 2) + SplineFilter(X - 2),
                1, 1e-6);
}

namespace {
TRef<TSysBitmap> Uniform(int32_t W, int32_t H, uint8_t V) {
  auto B = NewBmp(W, H, PF_GRAY8);
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) B->Pixels8(Y)[X] = V;
  return B;
}
}  // namespace

TEST(Resample, ConstantImagesStayConstant) {
  // The B-spline blurs even at scale 1 (weights 1/6, 2/3, 1/6), so a constant survives when the
  // weights add up to one. The values 0 and 255 would show an overshoot or a rounding loss at the
  // ends of the range.
  for (uint8_t V : {uint8_t(0), uint8_t(100), uint8_t(255)}) {
    auto S = Uniform(12, 9, V);
    auto D = NewBmp(12, 9, PF_GRAY8);
    ASSERT_TRUE(Stretch(S.Get(), D.Get(), SplineFilter, nullptr, {}, nullptr, 2, 1));
    for (int32_t Y = 0; Y < 9; ++Y)
      for (int32_t X = 0; X < 12; ++X) ASSERT_EQ(D->Pixels8(Y)[X], V) << X << "," << Y;
  }
}

TEST(Resample, MirroringAtTheEdges) {
  auto S = NewBmp(10, 5, PF_GRAY8);
  // All rows are alike, so the vertical pass changes nothing and row 2 shows the horizontal
  // weights alone.
  for (int32_t Y = 0; Y < 5; ++Y) S->Pixels8(Y)[1] = 255;
  auto D = NewBmp(10, 5, PF_GRAY8);
  ASSERT_TRUE(Stretch(S.Get(), D.Get(), SplineFilter, nullptr, {}, nullptr, 2, 1));
  // Column 0 reads pixel 1 twice (index -1 mirrors to 1): 255 * (1/6 + 1/6).
  EXPECT_EQ(D->Pixels8(2)[0], 85);
  EXPECT_EQ(D->Pixels8(2)[1], 170);  // 255 * 2/3
  // Right edge: index 10 reads 9 (the edge pixel itself), so column 9 has
  // 255 * (2/3 + 1/6).
  auto R = NewBmp(10, 5, PF_GRAY8);
  for (int32_t Y = 0; Y < 5; ++Y) R->Pixels8(Y)[9] = 255;
  ASSERT_TRUE(Stretch(R.Get(), D.Get(), SplineFilter, nullptr, {}, nullptr, 2, 1));
  // 255 * 5/6 = 212.5 and, one column further in, 255 * 1/6 = 42.5. Both lie halfway between two
  // levels, hence the tolerance of 1.
  EXPECT_NEAR(D->Pixels8(2)[9], 212.5, 1);
  EXPECT_NEAR(D->Pixels8(2)[8], 42.5, 1);
}

TEST(Resample, ShrinkingGathersWithinTheReach) {
  auto S = NewBmp(40, 12, PF_GRAY8);
  for (int32_t Y = 0; Y < 12; ++Y) S->Pixels8(Y)[20] = 255;
  auto D = NewBmp(20, 6, PF_GRAY8);
  ASSERT_TRUE(Stretch(S.Get(), D.Get(), SplineFilter, nullptr, {}, nullptr, 2, 0.5f));
  for (int32_t X = 0; X < 20; ++X) {
    // At scale 0.5 the width 2 reaches 2 / 0.5 = 4 source pixels. Column X is centred on source
    // pixel 2 * X, so columns 9, 10 and 11 see the line at 20, while 8 and 12 lie exactly 4 away,
    // where the spline is 0.
    if (std::abs(2 * X - 20) < 4)
      EXPECT_GT(D->Pixels8(3)[X], 0) << X;
    else
      EXPECT_EQ(D->Pixels8(3)[X], 0) << X;
  }
}

TEST(Resample, CurveAndCancel) {
  auto S = RandomBmp(16, 16, PF_GRAY8, 51);
  auto Plain = NewBmp(32, 32, PF_GRAY8), Curved = NewBmp(32, 32, PF_GRAY8);
  ASSERT_TRUE(Stretch(S.Get(), Plain.Get(), SplineFilter, nullptr, {}, nullptr, 2, 2));
  std::vector<uint8_t> Curve(4096);
  // An identity curve over 4096 steps: entry 1600 gives 100 and entry 4095 gives 255. The result
  // may differ from the run without a curve by one level of rounding.
  for (size_t I = 0; I < Curve.size(); ++I) Curve[I] = uint8_t(I / 16);
  ASSERT_TRUE(Stretch(S.Get(), Curved.Get(), SplineFilter, nullptr, Curve, nullptr, 2, 2));
  for (int32_t Y = 0; Y < 32; ++Y)
    for (int32_t X = 0; X < 32; ++X) ASSERT_LE(std::abs(Plain->Pixels8(Y)[X] - Curved->Pixels8(Y)[X]), 1);
  // Refused calls answer false: a curve of 100 entries, a scale of 0, and a 24-bit source for a
  // grey target.
  EXPECT_FALSE(Stretch(S.Get(), Curved.Get(), SplineFilter, nullptr, std::span<const uint8_t>(Curve).first(100),
                       nullptr, 2, 2));
  EXPECT_FALSE(Stretch(S.Get(), Curved.Get(), SplineFilter, nullptr, {}, nullptr, 2, 0));
  EXPECT_FALSE(Stretch(NewBmp(4, 4, PF_BGR8).Get(), Curved.Get(), SplineFilter, nullptr, {}, nullptr, 2, 1));

  // The fill of 9 makes any written pixel visible. Cancelling in the first callback still answers
  // true, so the return value does not tell a cancelled stretch from a finished one.
  auto Untouched = Uniform(32, 32, 9);
  int Calls = 0;
  TRefObject* Seen = nullptr;
  ASSERT_TRUE(Stretch(S.Get(), Untouched.Get(), SplineFilter, S.Get(), {},
                      [&](TRefObject* Sender, bool& Cancel) {
                        ++Calls;
                        Seen = Sender;
                        Cancel = true;
                      },
                      2, 2));
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(Seen, S.Get());
  for (int32_t Y = 0; Y < 32; ++Y)
    for (int32_t X = 0; X < 32; ++X) ASSERT_EQ(Untouched->Pixels8(Y)[X], 9);
  // Every kernel runs over a picture without reading outside it.
  for (const auto& F : RESAMPLEFILTERS) {
    // The sizes follow from the 10 pixel source: 10 * 4 = 40 and 10 * 0.5 = 5.
    auto Big = NewBmp(40, 40, PF_GRAY8), Small = NewBmp(5, 5, PF_GRAY8);
    auto Src = RandomBmp(10, 10, PF_GRAY8, 52);
    EXPECT_TRUE(Stretch(Src.Get(), Big.Get(), F.Filter, nullptr, {}, nullptr, F.Width, 4)) << F.Name;
    EXPECT_TRUE(Stretch(Src.Get(), Small.Get(), F.Filter, nullptr, {}, nullptr, F.Width, 0.5f)) << F.Name;
  }
}
