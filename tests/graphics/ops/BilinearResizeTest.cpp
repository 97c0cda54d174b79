/*
 * Checks bilinear resizing against a second, slow computation that works one byte at a time.
 * RefAxis turns an axis into source indices and weights, RefPixel mixes the neighbouring pixels
 * through them, and ExpectNearReference compares the finished bitmap within a tolerance.
 * Hand-computed cases pin the column map, the refusals and the clipped row pointers exactly. The
 * two picture tests need ImageMagick and fail when it cannot make the picture.
 */
#include "graphics/ops/BilinearResize.h"

#include <gtest/gtest.h>

#include <cmath>

#include "OpsTestTools.h"
#include "graphics/ops/BitmapOps.h"

namespace {
// An independent bilinear reference: positions i * (S - 1) / (D - 1), the
// fraction as a weight of 256 (halves to even), the last column and row on the
// last source pixel; vertical first, then horizontal, each byte
// a + floor((b - a) * w / 256).
struct TAxis {
  // Parallel arrays, one entry per destination column or row: the first of two neighbouring source
  // pixels, and the share of the second in 256ths, from 0 to 256.
  std::vector<int32_t> Index, Weight;
};

// For 3 destination and 2 source pixels the positions are 0, 0.5 and 1, stored as (0, 0), (0, 128)
// and (0, 256). With one pixel on either side each entry is (0, 0).
TAxis RefAxis(int32_t D, int32_t S) {
  TAxis A;
  for (int32_t I = 0; I < D; ++I) {
    const double Pos = D > 1 ? I * (double(S - 1) / double(D - 1)) : 0;
    int32_t Idx = int32_t(Pos), W = int32_t(std::nearbyint((Pos - Idx) * 256));
    // Set outright because the floating-point product may land just below S - 1; index S - 2 with
    // weight 256 yields the last pixel exactly.
    if (I == D - 1 && D > 1 && S > 1) Idx = S - 2, W = 256;
    A.Index.push_back(Idx);
    A.Weight.push_back(W);
  }
  return A;
}

// Floor matters when the value falls: from 13 to 10 at weight 128 the change is -1.5, taken as -2,
// giving 11.
inline int Lerp(int A, int B, int W) { return A + int(std::floor((B - A) * W / 256.0)); }

// Byte Ch of destination pixel (X, Y); the vertical mix by the byte formula
// (the lane mixer may differ by one).
int RefPixel(TSysBitmap* S, const TAxis& AX, const TAxis& AY, int32_t X, int32_t Y, int32_t Ch) {
  const int32_t N = S->PixelSize();
  const int32_t IY = AY.Index[size_t(Y)], WY = AY.Weight[size_t(Y)];
  // With one source row the index is 0 and IY + 1 would lie past the bitmap; the clamp makes both
  // rows the same.
  const int32_t IY2 = std::min(IY + 1, S->Height - 1);
  const int32_t IX = AX.Index[size_t(X)], WX = AX.Weight[size_t(X)];
  const int32_t IX2 = std::min(IX + 1, S->Width - 1);
  auto V = [&](int32_t C) {
    const int B = S->Pixels8(IY)[C * N + Ch], A = S->Pixels8(IY2)[C * N + Ch];
    // Integer division truncates toward zero, unlike Lerp: from 13 to 10 at weight 128 this gives
    // 12, not 11.
    return B + (WY * (A - B)) / 256;
  };
  return uint8_t(Lerp(V(IX), V(IX2), WX));
}

// A failed ASSERT_LE leaves only this helper; the calling test goes on.
void ExpectNearReference(TSysBitmap* Dst, TSysBitmap* Src, int Tolerance) {
  const TAxis AX = RefAxis(Dst->Width, Src->Width), AY = RefAxis(Dst->Height, Src->Height);
  const int32_t N = Dst->PixelSize();
  for (int32_t Y = 0; Y < Dst->Height; ++Y)
    for (int32_t X = 0; X < Dst->Width; ++X)
      for (int32_t Ch = 0; Ch < N; ++Ch)
        ASSERT_LE(std::abs(Dst->Pixels8(Y)[X * N + Ch] - RefPixel(Src, AX, AY, X, Y, Ch)), Tolerance)
            << Src->Width << "x" << Src->Height << " -> " << Dst->Width << "x" << Dst->Height << " at " << X << ","
            << Y << " byte " << Ch;
}
}  // namespace

TEST(BilinearMap, EntriesForTwoToThree) {
  std::vector<TMap> M;
  BuildColumnMap(M, 3, 2);
  ASSERT_GE(M.size(), 3u);
  EXPECT_EQ(M[0].Index, 0u);
  EXPECT_EQ(M[0].Weight, 0u);
  EXPECT_EQ(M[1].Index, 0u);
  EXPECT_EQ(M[1].Weight, 128u);
  EXPECT_EQ(M[2].Index, 0u);
  EXPECT_EQ(M[2].Weight, 256u);
  BuildColumnMap(M, 1, 9);
  EXPECT_EQ(M[0].Index, 0u);
  EXPECT_EQ(M[0].Weight, 0u);
  // 0.5 * 256 = 128 exactly; 5 columns to 9: positions 0, 0.5, ... at ratio 0.5.
  BuildColumnMap(M, 9, 5);
  EXPECT_EQ(M[1].Weight, 128u);
  EXPECT_EQ(M[8].Index, 3u);
  EXPECT_EQ(M[8].Weight, 256u);
}

TEST(BilinearResize, TwoColumnsToThree) {
  auto S = NewBmp(2, 1, PF_GRAY8);
  S->Pixels8(0)[0] = 10;
  S->Pixels8(0)[1] = 13;
  auto D = NewBmp(3, 2, PF_GRAY8);
  ASSERT_TRUE(BilinearResizeAuto(D.Get(), S.Get()));
  EXPECT_EQ(D->Pixels8(0)[0], 10);
  EXPECT_EQ(D->Pixels8(0)[1], 11);  // 10 + floor(3 / 2)
  EXPECT_EQ(D->Pixels8(0)[2], 13);
  EXPECT_EQ(D->Pixels8(1)[1], 11);  // one source row: identical rows
  S->Pixels8(0)[0] = 13;
  S->Pixels8(0)[1] = 10;
  ASSERT_TRUE(BilinearResizeAuto(D.Get(), S.Get()));
  EXPECT_EQ(D->Pixels8(0)[1], 11);  // 13 + floor(-3 / 2)
}

// PF holds the address of the format variable, which is read when the test runs, so its value
// while the parameter list is being built does not matter.
struct TResizeCase {
  int32_t SW, SH, DW, DH;
  TPixelFormat** PF;
};

class BilinearSizes : public testing::TestWithParam<TResizeCase> {};

TEST_P(BilinearSizes, MatchesTheReference) {
  const auto& C = GetParam();
  auto S = RandomBmp(C.SW, C.SH, *C.PF, uint32_t(C.SW * 7 + C.DW));
  auto D = NewBmp(C.DW, C.DH, *C.PF);
  ASSERT_TRUE(BilinearResizeAuto(D.Get(), S.Get()));
  ExpectNearReference(D.Get(), S.Get(), 1);
  // At equal sizes the reference weights are only 0 or 256, so an exact copy is required and the
  // tolerance of 1 would be too loose.
  if (C.SW == C.DW && C.SH == C.DH) {
    EXPECT_TRUE(SameBytes(D.Get(), S.Get()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, BilinearSizes,
    testing::Values(TResizeCase{1, 1, 3, 5, &PF_BGRA8}, TResizeCase{1, 7, 4, 3, &PF_BGR8},
                    TResizeCase{7, 1, 3, 4, &PF_GRAY8}, TResizeCase{3, 5, 3, 5, &PF_BGRA8},
                    TResizeCase{3, 5, 1, 1, &PF_BGR8}, TResizeCase{3, 5, 11, 17, &PF_BGRA8},
                    TResizeCase{40, 30, 13, 9, &PF_BGRA8}, TResizeCase{13, 9, 40, 30, &PF_GRAY8},
                    TResizeCase{5, 5, 5, 9, &PF_BGR8}, TResizeCase{64, 2, 7, 7, &PF_BGRA8}));

TEST(BilinearResize, RefusesAndWritesNothing) {
  auto S = RandomBmp(4, 4, PF_BGRA8, 3);
  auto D = NewBmp(2, 2, PF_RGBA8);
  EXPECT_FALSE(BilinearResizeAuto(D.Get(), S.Get()));
  EXPECT_EQ(D->Pixels32(0)[0], CLA_TRANSPARENT);
  // Matching formats are not enough: this one is refused even against itself.
  auto W = NewBmp(2, 2, GetPixelFormat(u"A16R16G16B16"));
  EXPECT_FALSE(BilinearResizeAuto(W.Get(), W.Get()));
  auto E = NewBmp(0, 3, PF_BGRA8);
  EXPECT_TRUE(BilinearResizeAuto(E.Get(), S.Get()));  // nothing to write
  // Rows of the wrong size are not overrun.
  BilinearResize32(SysBitmap2BitmapParams(NewBmp(2, 2, PF_BGR8).Get()), SysBitmap2BitmapParams(S.Get()));
}

TEST(BilinearResize, RectanglesAndTheThirtyTwoBitVariant) {
  auto S = RandomBmp(10, 8, PF_BGR8, 5);
  // Clipping to the 10 x 8 bitmap leaves columns 8 and 9 and rows 0 and 1, so each row pointer
  // starts 8 * 3 = 24 bytes in.
  TBitmapParams P = SysBitmap2BitmapParamsEx(S.Get(), Rect(8, -3, 20, 2));
  EXPECT_EQ(P.Width, 2);
  EXPECT_EQ(P.Height, 2);
  EXPECT_EQ(P.Rows[1], S->Pixels8(1) + 24);
  EXPECT_EQ(SysBitmap2BitmapParamsEx(S.Get(), Rect(20, 20, 30, 30)).Width, 0);
  auto Dir = MakeRef<TDirectBitmap>(6, 4, PF_BGR8);
  TBitmapParams DP = DirectBitmap2BitmapParamsEx(Dir.Get(), Rect(1, 1, 3, 3));
  EXPECT_EQ(DP.Rows[0], Dir->Row(1) + 3);

  // 24 to 32: the fourth bytes are kept, except for a one-row source.
  auto D = NewBmp(5, 4, PF_BGRA8);
  D->FillRect(Rect(0, 0, 5, 4), FColorA(0, 0, 0, 77));
  BilinearResize24To32(SysBitmap2BitmapParams(D.Get()), SysBitmap2BitmapParams(S.Get()));
  EXPECT_EQ(D->Pixels32(3)[4].A, 77);
  EXPECT_EQ(D->Pixels32(0)[0].Color(), S->Pixels24(0)[0]);
  EXPECT_EQ(D->Pixels32(3)[4].Color(), S->Pixels24(7)[9]);
  auto Row = RandomBmp(3, 1, PF_BGR8, 6);
  BilinearResize24To32(SysBitmap2BitmapParams(D.Get()), SysBitmap2BitmapParams(Row.Get()));
  EXPECT_EQ(D->Pixels32(2)[0], FColorA(Row->Pixels24(0)[0].R, Row->Pixels24(0)[0].G, Row->Pixels24(0)[0].B, 0));

  std::vector<uint8_t> Buf;
  // Rows are packed without padding, 3 * 3 = 9 bytes each, and point into Buf, which must outlive
  // the use of M.
  TBitmapParams M = AllocMemBitmap(3, 2, 24, Buf);
  EXPECT_EQ(Buf.size(), 18u);
  EXPECT_EQ(M.Rows[1], Buf.data() + 9);
  TBitmapParams Neg = AllocMemBitmap(-1, 2, 0, Buf);
  EXPECT_EQ(Neg.Width, 0);
  EXPECT_EQ(Neg.BitsPerPixel, 1);
}

TEST(BilinearResize, OutsidePictureMatchesTheReference) {
  auto Pic = PlasmaPicture(1001, 751);
  ASSERT_TRUE(Pic) << "ImageMagick's convert (" << ImageMagickConvert() << ") could not make the test picture";
  for (TSize To : {Size(320, 181), Size(1500, 1127)}) {
    auto D = NewBmp(To.cx, To.cy, PF_BGRA8);
    ASSERT_TRUE(BilinearResizeAuto(D.Get(), Pic.Get()));
    ExpectNearReference(D.Get(), Pic.Get(), 1);
  }
}

TEST(Halving, OutsidePictureDownToOnePixel) {
  auto Level = PlasmaPicture(1001, 751);
  ASSERT_TRUE(Level) << "ImageMagick's convert (" << ImageMagickConvert() << ") could not make the test picture";
  // 1001 x 751 reaches 1 x 1 in ten steps; a side already at 1 stays there, since (1 + 1) / 2 is
  // 1.
  while (Level->Width > 1 || Level->Height > 1) {
    auto Next = NewBmp((Level->Width + 1) / 2, (Level->Height + 1) / 2, PF_BGRA8);
    ASSERT_TRUE(Bmp32_MakeMipLevel(Level.Get(), Next.Get()));
    for (int32_t Y = 0; Y < Next->Height; ++Y)
      for (int32_t X = 0; X < Next->Width; ++X)
        for (int32_t Ch = 0; Ch < 4; ++Ch) ASSERT_EQ(Next->Pixels8(Y)[X * 4 + Ch], RefHalf(Level.Get(), X, Y, Ch));
    Level = Next;
  }
}
