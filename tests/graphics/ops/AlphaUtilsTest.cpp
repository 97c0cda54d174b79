/*
 * Pins the exact arithmetic and edge cases of the alpha helpers: opacity checks, repair of an
 * empty alpha channel, mask conversion, recovery of alpha from pictures over black and white, byte
 * blending, and colouring of hidden pixels. Most tests run a helper on bitmaps of a few pixels and
 * compare with values worked out by hand. Blending and reduction run on random data against a
 * plain reference formula instead, with a tolerance of one. Several tests carry one bitmap through
 * a chain of edits, so the order of their statements matters.
 */
#include "graphics/ops/AlphaUtils.h"

#include <gtest/gtest.h>

#include "OpsTestTools.h"
#include "graphics/ops/CorrectInvisiblePixels.h"

TEST(AlphaTests, OpaqueAndCorrectAlpha) {
  EXPECT_FALSE(IsOpaqueBitmap(nullptr));
  auto B24 = NewBmp(2, 2, PF_BGR8);  // zero pixels, yet opaque by format
  EXPECT_TRUE(IsOpaqueBitmap(B24.Get()));
  auto B = NewBmp(3, 2, PF_BGRA8);
  B->FillRect(Rect(0, 0, 3, 2), CLA_WHITE);
  EXPECT_TRUE(IsOpaqueBitmap(B.Get()));
  // A single pixel just below 255 is enough to make the bitmap count as not opaque.
  B->Pixels32(1)[2].A = 254;
  EXPECT_FALSE(IsOpaqueBitmap(B.Get()));
  auto Q = NewBmp(2, 1, PF_PREMULRGBA8);
  Q->FillRect(Rect(0, 0, 2, 1), CLA_RED);
  EXPECT_TRUE(IsOpaqueBitmap(Q.Get()));

  auto Z = NewBmp(4, 3, PF_BGRA8);
  // Alpha is zero everywhere, which is taken as a missing channel, so every pixel is made opaque.
  ASSERT_TRUE(Bmp32_CorrectAlpha(Z.Get()));
  EXPECT_EQ(Z->Pixels32(2)[3].A, 255);
  auto One = NewBmp(4, 3, PF_BGRA8);
  // One non-zero alpha anywhere marks the channel as real, so the zeros stay. The call still
  // returns true, because finding nothing to repair is no failure.
  One->Pixels32(2)[3].A = 1;
  ASSERT_TRUE(Bmp32_CorrectAlpha(One.Get()));
  EXPECT_EQ(One->Pixels32(0)[0].A, 0);
  // A rectangle hanging out of the bitmap is cut.
  auto R = NewBmp(4, 3, PF_BGRA8);
  // The cut leaves columns 2 to 3 of rows 1 to 2; row 0 lies outside and keeps its zero alpha.
  ASSERT_TRUE(Bmp32_CorrectAlphaRect(R.Get(), Rect(2, 1, 100, 100)));
  EXPECT_EQ(R->Pixels32(2)[3].A, 255);
  EXPECT_EQ(R->Pixels32(0)[3].A, 0);
  EXPECT_FALSE(Bmp32_CorrectAlpha(B24.Get()));
  // Cut to the bitmap, this rectangle is the single pixel (0, 0).
  ASSERT_TRUE(Bmp32_FillAlpha(R.Get(), Rect(-1, -1, 1, 1), 9));
  EXPECT_EQ(R->Pixels32(0)[0].A, 9);
}

TEST(AlphaTests, RestoreByRGBAndMasks) {
  auto B = NewBmp(3, 1, PF_BGRA8);
  B->Pixels32(0)[0] = FColorA(100, 100, 100, 0);
  B->Pixels32(0)[1] = FColorA(255, 0, 0, 0);
  B->Pixels32(0)[2] = FColorA(200, 100, 50, 0);
  ASSERT_TRUE(RestoreAlphaChannelByRGB(B.Get()));
  // The largest channel becomes the alpha, and a grey turns white: its channels do not differ, so
  // the brightening factor described below is 1.
  EXPECT_EQ(B->Pixels32(0)[0], FColorA(255, 255, 255, 100));
  EXPECT_EQ(B->Pixels32(0)[1], FColorA(255, 0, 0, 255));
  // The factors are 255 minus the differences between each two channels: 50, 100 and 150. K = 205
  // * 155 * 105 = 3,336,375, about 0.2 of 255 cubed (16,581,375), so each channel moves that share
  // of its way to 255: 200, 100, 50 become 211, 131, 91. Pure red has differences of 255, so K is
  // 0 and its colour stays.
  const int64_t K = int64_t(255 - 50) * (255 - 100) * (255 - 150);
  EXPECT_EQ(B->Pixels32(0)[2], FColorA(uint8_t(200 + 55 * K / 16581375), uint8_t(100 + 155 * K / 16581375),
                                       uint8_t(50 + 205 * K / 16581375), 200));

  auto M = NewBmp(2, 1, PF_BGR8);
  M->Pixels24(0)[1] = FColor(100, 50, 200);
  auto D = NewBmp(2, 1, PF_BGRA8);
  ASSERT_TRUE(BGR8Mask_To_BGRA8Mask(M.Get(), D.Get()));
  // Black gets alpha 1, not 0.
  EXPECT_EQ(D->Pixels32(0)[0], FColorA(0, 0, 0, 1));
  // The largest channel, 200, becomes the alpha and the colour is stretched by 255/200: 100 gives
  // 127.5, cut to 127, and 50 gives 63.75, cut to 63.
  EXPECT_EQ(D->Pixels32(0)[1], FColorA(127, 63, 255, 200));
  auto G = NewBmp(1, 1, PF_BGR8);
  G->Pixels24(0)[0] = FColor(90, 91, 92);
  auto GD = NewBmp(1, 1, PF_BGRA8);
  ASSERT_TRUE(BGR8Mask_To_BGRA8Mask(G.Get(), GD.Get()));
  // Channels this close count as grey and become plain white; stretching by 255/92 would have
  // given 249, 252, 255.
  EXPECT_EQ(GD->Pixels32(0)[0], FColorA(255, 255, 255, 92));
  EXPECT_FALSE(BGR8Mask_To_BGRA8Mask(G.Get(), D.Get()));  // sizes differ

  bool Gray = false;
  auto N = NewBmp(2, 1, PF_BGRA8);
  N->Pixels32(0)[0] = FColorA(10, 11, 12, 255);
  N->Pixels32(0)[1] = FColorA(50, 50, 50, 255);
  // Every alpha is 255, so the mask's strength can only be in its colours and a correction is
  // needed. Gray reports separately whether the colours are near grey.
  EXPECT_TRUE(NeedCorrectBGRA8Mask(N.Get(), Gray));
  EXPECT_TRUE(Gray);
  N->Pixels32(0)[1].A = 0;
  EXPECT_FALSE(NeedCorrectBGRA8Mask(N.Get(), Gray));  // mixed 0 and 255
  N->Pixels32(0)[1].A = 7;
  // An alpha that varies already carries the mask, whatever its values, so it must not be
  // overwritten.
  EXPECT_FALSE(NeedCorrectBGRA8Mask(N.Get(), Gray));
  N->Pixels32(0)[1] = FColorA(100, 0, 0, 255);
  EXPECT_TRUE(NeedCorrectBGRA8Mask(N.Get(), Gray));
  EXPECT_FALSE(Gray);
  ASSERT_TRUE(CorrectBGRA8Mask(N.Get(), false));
  EXPECT_EQ(N->Pixels32(0)[1], FColorA(255, 0, 0, 100));

  auto E = NewBmp(3, 1, PF_BGRA8);
  EXPECT_TRUE(NeedEmulateIgnoreColorMaskBug(E.Get()));  // nothing visible
  E->Pixels32(0)[0] = FColorA(1, 2, 3, 5);
  E->Pixels32(0)[1] = FColorA(1, 2, 3, 255);
  E->Pixels32(0)[2] = FColorA(9, 9, 9, 0);
  // The two visible pixels share one colour; the third differs but is hidden, so it does not
  // count.
  EXPECT_TRUE(NeedEmulateIgnoreColorMaskBug(E.Get()));
  E->Pixels32(0)[2].A = 1;
  EXPECT_FALSE(NeedEmulateIgnoreColorMaskBug(E.Get()));
  // Does not ask the check above, which has just said false: the colours are made white in any
  // case and each pixel keeps its alpha.
  ASSERT_TRUE(EmulateIgnoreColorMaskBug(E.Get()));
  EXPECT_EQ(E->Pixels32(0)[0], FColorA(255, 255, 255, 5));
}

TEST(AlphaRecovery, OverBlackAndWhite) {
  auto Black = NewBmp(2, 1, PF_BGRA8);
  auto White = NewBmp(2, 1, PF_BGR8);
  White->Pixels24(0)[0] = CL_WHITE;
  Black->Pixels32(0)[1] = FColorA(200, 0, 0, 0);
  White->Pixels24(0)[1] = FColor(255, 55, 55);
  const TFColorA T = FColorA(1, 2, 3, 0);
  // Copied first, because RestoreAlpha writes its result into Black and the premultiplied variant
  // needs the same input.
  auto B2 = Copy(Black.Get());
  ASSERT_TRUE(RestoreAlpha(Black.Get(), White.Get(), T));
  // Black over black and white over white differ by the full 255, so nothing covers the background
  // and the pixel gets the given transparent colour.
  EXPECT_EQ(Black->Pixels32(0)[0], T);
  // The pictures differ by 55, so alpha is 255 - 55 = 200. The colour is then divided by alpha
  // through the table: 200 * 326 / 256 = 254.7, cut to 254.
  EXPECT_EQ(Black->Pixels32(0)[1], FColorA(254, 0, 0, 200));
  ASSERT_TRUE(RestoreAlphaPremul(B2.Get(), White.Get()));
  EXPECT_EQ(B2->Pixels32(0)[0], CLA_TRANSPARENT);
  // The premultiplied variant finds the same alpha but leaves the colour as it was over black.
  EXPECT_EQ(B2->Pixels32(0)[1], FColorA(200, 0, 0, 200));
  EXPECT_FALSE(RestoreAlpha(Black.Get(), White.Get(), 3, 1, T));  // block larger than the pictures

  auto P = NewBmp(3, 1, PF_BGRA8);
  P->Pixels32(0)[0] = FColorA(0, 64, 0, 128);
  P->Pixels32(0)[1] = FColorA(5, 5, 5, 0);
  P->Pixels32(0)[2] = FColorA(5, 5, 5, 255);
  ASSERT_TRUE(RestorePremulAlpha(P.Get(), T));
  EXPECT_EQ(P->Pixels32(0)[0], FColorA(0, uint8_t(64 * DivTable[128] / 256), 0, 128));
  // Zero alpha has no colour to recover, so the stray 5, 5, 5 is replaced by T.
  EXPECT_EQ(P->Pixels32(0)[1], T);
  EXPECT_EQ(P->Pixels32(0)[2], FColorA(5, 5, 5, 255));
  // A factor of 256/256, so a lookup with zero alpha leaves the value alone instead of dividing by
  // zero.
  EXPECT_EQ(DivTable[0], 256);
  // 255 * 256 / 200 = 326.4, cut to a whole number.
  EXPECT_EQ(DivTable[200], 326);

  bool AllZero;
  auto Z = NewBmp(2, 2, PF_BGRA8);
  EXPECT_FALSE(IsAlphaEnabled(Z.Get(), AllZero));
  EXPECT_TRUE(AllZero);
  // Despite its name this call writes: an entirely zero picture is filled with T and reported as
  // corrected.
  EXPECT_TRUE(IsPremulCorrected(Z.Get(), T));
  EXPECT_EQ(Z->Pixels32(1)[1], T);
  Z->Pixels32(1)[1] = FColorA(1, 0, 0, 0);
  EXPECT_FALSE(IsAlphaEnabled(Z.Get(), AllZero));
  EXPECT_FALSE(AllZero);
  // Colour without any alpha cannot be premultiplied data, so the call refuses.
  EXPECT_FALSE(IsPremulCorrected(Z.Get(), T));
  Z->Pixels32(0)[1] = FColorA(0, 20, 0, 40);
  EXPECT_TRUE(IsAlphaEnabled(Z.Get(), AllZero));
  // One pixel with alpha 40 is enough for the channel to count, and the hidden pixel at (1, 1)
  // then becomes T.
  EXPECT_TRUE(IsPremulCorrected(Z.Get(), T));
  EXPECT_EQ(Z->Pixels32(1)[1], T);
}

TEST(MixBytesAlpha, LanesStayWithinOneOfTheByteFormula) {
  uint8_t A[7] = {200, 0, 255, 10, 200, 1, 255}, B[7] = {100, 255, 0, 10, 100, 2, 0}, D[7];
  // The weight runs from 0 to 256 inclusive, not to 255: 256 yields A exactly and 0 yields B
  // exactly.
  MixBytesAlpha(D, A, B, 7, 256);
  EXPECT_EQ(0, memcmp(D, A, 7));
  MixBytesAlpha(D, A, B, 7, 0);
  EXPECT_EQ(0, memcmp(D, B, 7));
  MixBytesAlpha(D, A, B, 7, 128);
  // 100 + 128 * (200 - 100) / 256 = 150. Index 4 holds the same pair of bytes, so its result must
  // agree.
  EXPECT_EQ(D[0], 150);
  EXPECT_EQ(D[4], 150);
  Randomize32(21);
  // 4099 is 4096 + 3, which leaves three bytes for the tail that is compared exactly below.
  std::vector<uint8_t> RA(4099), RB(4099), RD(4099);
  for (int Round = 0; Round < 20; ++Round) {
    for (size_t I = 0; I < RA.size(); ++I) RA[I] = uint8_t(Random32() >> 24), RB[I] = uint8_t(Random32() >> 24);
    const int32_t W = int32_t(Random32() % 257);
    MixBytesAlpha(RD.data(), RA.data(), RB.data(), int32_t(RA.size()), W);
    for (size_t I = 0; I < RA.size(); ++I) {
      // Integer division cuts towards zero, so a negative difference rounds up: from 255 to 0 at
      // weight 128 this gives 255 - 127 = 128. The lanes may land one beside it.
      const int Want = RB[I] + (W * (RA[I] - RB[I])) / 256;
      ASSERT_LE(std::abs(RD[I] - Want), 1) << I << " w " << W;
      if (I >= 4096) {
        ASSERT_EQ(RD[I], Want);  // the tail is byte by byte
      }
    }
  }
}

TEST(InvisiblePixels, TakeColoursOfVisibleNeighbours) {
  auto B = NewBmp(2, 2, PF_BGRA8);
  B->Pixels32(1)[0] = FColorA(10, 20, 30, 200);
  ASSERT_TRUE(SysCorrectInvisiblePixels32(B.Get()));
  // Only the colour is taken over; alpha stays 0, so the pixel remains hidden.
  EXPECT_EQ(B->Pixels32(0)[0], FColorA(10, 20, 30, 0));
  EXPECT_EQ(B->Pixels32(0)[1], FColorA(10, 20, 30, 0));
  EXPECT_EQ(B->Pixels32(1)[1], FColorA(10, 20, 30, 0));
  EXPECT_EQ(B->Pixels32(1)[0], FColorA(10, 20, 30, 200));
  for (int32_t S : {8, 16}) {
    auto E = RandomBmp(S, S, PF_BGRA8, uint32_t(S));
    // The random colours stay under the zero alpha. With no visible pixel to take a colour from,
    // any write at all would show in the comparison.
    for (int32_t Y = 0; Y < S; ++Y)
      for (int32_t X = 0; X < S; ++X) E->Pixels32(Y)[X].A = 0;
    auto Before = Copy(E.Get());
    ASSERT_TRUE(SysCorrectInvisiblePixels32(E.Get()));
    EXPECT_TRUE(SameBytes(E.Get(), Before.Get()));
  }
  // A far corner reaches a visible pixel through the coarser levels.
  auto F = NewBmp(16, 16, PF_BGRA8);
  F->Pixels32(15)[15] = FColorA(7, 8, 9, 255);
  ASSERT_TRUE(SysCorrectInvisiblePixels32(F.Get()));
  EXPECT_EQ(F->Pixels32(15)[14], FColorA(7, 8, 9, 0));
  EXPECT_EQ(F->Pixels32(15)[15].A, 255);
  auto D = MakeRef<TDirectBitmap>(2, 2, PF_BGRA8);
  D->Row32(0)[0] = FColorA(1, 1, 1, 1);
  // The same filling for a TDirectBitmap; an alpha of 1 is enough to count as visible.
  ASSERT_TRUE(CorrectInvisiblePixels32(D.Get()));
  EXPECT_EQ(D->Row32(1)[1], FColorA(1, 1, 1, 0));
  EXPECT_FALSE(SysCorrectInvisiblePixels32(NewBmp(2, 2, PF_BGR8).Get()));
}

namespace {
// The inside pixel (X, Y) of a reduction with offset O, straight from the
// weights 1 1 1 / 1 2 1 / 1 1 1 over visible pixels.
TFColorA RefReduced(TSysBitmap* S, int32_t X, int32_t Y, int32_t O) {
  uint32_t Sum[4] = {}, N = 0;
  for (int32_t J = -1; J <= 1; ++J)
    for (int32_t I = -1; I <= 1; ++I) {
      const TFColorA& C = S->Pixels32(2 * Y + O + J)[2 * X + O + I];
      // A hidden pixel adds neither colour nor weight, so its colour cannot leak into the average.
      if (!C.A) continue;
      const uint32_t W = I == 0 && J == 0 ? 2 : 1;
      Sum[0] += C.B * W, Sum[1] += C.G * W, Sum[2] += C.R * W, Sum[3] += C.A * W, N += W;
    }
  // Without a visible pixel the weight sum is zero and the divisions below would fail.
  if (!N) return CLA_TRANSPARENT;
  auto D = [N](uint32_t V) { return uint8_t(V / N); };
  return {D(Sum[0]), D(Sum[1]), D(Sum[2]), D(Sum[3])};
}
}  // namespace

TEST(InvisiblePixels, SuccessiveReductionsAlternateTheirOffset) {
  auto S = RandomBmp(12, 10, PF_BGRA8, 31);
  for (int32_t Y = 0; Y < 10; ++Y)
    for (int32_t X = 0; X < 12; ++X)
      if ((X + Y) % 3 == 0) S->Pixels32(Y)[X].A = 0;
  auto R1 = TRef<TSysBitmap>::Adopt(ReduceVisiblePixels(S.Get()));
  // The same unchanged source again: only the offset, which flips from one call to the next, may
  // make the results differ.
  auto R2 = TRef<TSysBitmap>::Adopt(ReduceVisiblePixels(S.Get()));
  EXPECT_EQ(R1->GetSize(), Size(6, 5));
  auto Matches = [&](TSysBitmap* R, int32_t O) {
    // Border pixels are left out because their windows leave the source: X = 5 with offset 1 would
    // read column 12 of 0 to 11.
    for (int32_t Y = 1; Y <= 3; ++Y)
      for (int32_t X = 1; X <= 4; ++X) {
        const TFColorA Want = RefReduced(S.Get(), X, Y, O), Got = R->Pixels32(Y)[X];
        // Reciprocal division may land one below the exact quotient.
        if (std::abs(Want.B - Got.B) > 1 || std::abs(Want.G - Got.G) > 1 || std::abs(Want.R - Got.R) > 1 ||
            std::abs(Want.A - Got.A) > 1)
          return false;
      }
    return true;
  };
  // Which offset comes first depends on how many reductions ran earlier in the process, so either
  // is accepted and the second must be the other one.
  const bool FirstOdd = Matches(R1.Get(), 1);
  EXPECT_TRUE(FirstOdd || Matches(R1.Get(), 0));
  EXPECT_TRUE(Matches(R2.Get(), FirstOdd ? 0 : 1));
}
