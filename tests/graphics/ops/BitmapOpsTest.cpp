/*
 * Exercises the pixel operations on small bitmaps: nearest resizing, blurring, halving,
 * compositing, colour effects, 16-bit conversion, turns and texture fills. Expected values are
 * either worked out by hand or recomputed from the source pixels with the operation's formula.
 * Operations that work in place are compared with a copy taken beforehand, since their input is
 * gone afterwards. Argument order differs between groups: resizing, halving and quarter turns take
 * the source first, while the compositing calls and the texture fill take the target first.
 */
#include "graphics/ops/BitmapOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "OpsTestTools.h"

TEST(NearestResize, RepeatsAndPicks) {
  auto Src = RandomBmp(2, 2, PF_BGRA8, 1);
  auto Big = NewBmp(4, 4, PF_BGRA8);
  ASSERT_TRUE(Bmp32_NearestResize(Src.Get(), Big.Get()));
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 4; ++X) EXPECT_EQ(Big->Pixels32(Y)[X], Src->Pixels32(Y / 2)[X / 2]);
  // Shrinking to one pixel picks the top left source pixel, not the centre or an average.
  auto One = NewBmp(1, 1, PF_BGR8);
  auto Src24 = RandomBmp(5, 3, PF_BGR8, 2);
  ASSERT_TRUE(Bmp24_NearestResize(Src24.Get(), One.Get()));
  EXPECT_EQ(One->Pixels24(0)[0], Src24->Pixels24(0)[0]);
  EXPECT_FALSE(Bmp24_NearestResize(Src.Get(), One.Get()));  // 32-bit source refused
  // Wide sources need 64-bit steps.
  auto Wide = RandomBmp(40000, 1, PF_BGR8, 3);
  // Destination column 1 of 2 reads source column 1 * 40000 / 2 = 20000.
  auto Small = NewBmp(2, 1, PF_BGR8);
  ASSERT_TRUE(Bmp24_NearestResize(Wide.Get(), Small.Get()));
  EXPECT_EQ(Small->Pixels24(0)[1], Wide->Pixels24(0)[20000]);
}

TEST(SimpleBlur, PassesByRectangleShape) {
  auto B = RandomBmp(6, 5, PF_BGRA8, 4);
  auto Ref = Copy(B.Get());
  ASSERT_TRUE(Bmp32_SimpleBlur(B.Get(), Rect(2, 0, 3, 5)));  // one column wide: vertical pass only
  // Each byte, alpha included, becomes the mean of itself and the one below, rounded down. Both
  // inputs come from the unblurred copy, so a row must be mixed before the row below it is
  // overwritten. Column 2 starts at byte 2 * 4 = 8.
  for (int32_t Y = 0; Y < 4; ++Y) {
    const uint8_t* A = Ref->Pixels8(Y) + 8;
    const uint8_t* N = Ref->Pixels8(Y + 1) + 8;
    for (int I = 0; I < 4; ++I) EXPECT_EQ(B->Pixels8(Y)[8 + I], (A[I] + N[I]) >> 1);
  }
  // The last row has no neighbour below and keeps its value; column 1 lies outside the rectangle.
  EXPECT_EQ(B->Pixels32(4)[2], Ref->Pixels32(4)[2]);
  EXPECT_EQ(B->Pixels32(0)[1], Ref->Pixels32(0)[1]);
  auto R = RandomBmp(6, 5, PF_BGR8, 5);
  auto RR = Copy(R.Get());
  // The rectangle is clipped to columns 0 to 5 of row 1. Column 5 has no right neighbour and stays
  // as it was.
  ASSERT_TRUE(Bmp24_SimpleBlur(R.Get(), Rect(-3, 1, 40, 2)));  // one row: horizontal pass only
  for (int32_t X = 0; X < 5; ++X)
    for (int I = 0; I < 3; ++I)
      EXPECT_EQ(R->Pixels8(1)[X * 3 + I], (RR->Pixels8(1)[X * 3 + I] + RR->Pixels8(1)[X * 3 + 3 + I]) >> 1);
  EXPECT_EQ(R->Pixels24(1)[5], RR->Pixels24(1)[5]);
  EXPECT_EQ(R->Pixels24(0)[0], RR->Pixels24(0)[0]);
  // A rectangle wholly outside the bitmap counts as success, and progress is still reported
  // exactly once.
  int Reports = 0;
  R->OnProgress = [&](float) {
    ++Reports;
    return true;
  };
  ASSERT_TRUE(Bmp24_SimpleBlur(R.Get(), Rect(10, 10, 20, 20)));
  EXPECT_EQ(Reports, 1);
}

TEST(HorSimpleBlur, TruncatesTowardZero) {
  auto B = NewBmp(3, 1, PF_BGR8);
  B->Pixels24(0)[0] = FColor(100, 0, 10);
  B->Pixels24(0)[1] = FColor(0, 255, 11);
  // The amount is in 256ths of the way to the right neighbour: red 100 + 128 * -100 / 256 = 50,
  // green 128 * 255 / 256 = 127.5, cut to 127.
  ASSERT_TRUE(Bmp24_HorSimpleBlur(B.Get(), 128));
  EXPECT_EQ(B->Pixels24(0)[0], FColor(50, 127, 10));  // 10 + 128 * 1 / 256 stays 10
}


// PF is the address of the format variable, read only when the test body runs.
struct THalvingCase {
  int32_t W, H;
  TPixelFormat** PF;
};

class Halving : public testing::TestWithParam<THalvingCase> {};

// Every level down to 1 x 1, each (x + 1) div 2 of the one before.
TEST_P(Halving, EveryLevelMatchesTheFilter) {
  const auto& C = GetParam();
  auto Level = RandomBmp(C.W, C.H, *C.PF, uint32_t(C.W * 31 + C.H));
  // The exit test comes after the comparison, so the 1 x 1 case still checks one level, from 1 x 1
  // to 1 x 1. A 5 x 5 source passes through 3 x 3 and 2 x 2 before it ends.
  for (;;) {
    auto Next = NewBmp((Level->Width + 1) / 2, (Level->Height + 1) / 2, *C.PF);
    const int32_t N = Level->PixelSize();
    const bool Ok = N == 1   ? Bmp8_MakeMipLevel(Level.Get(), Next.Get())
                    : N == 3 ? Bmp24_MakeMipLevel(Level.Get(), Next.Get())
                             : Bmp32_MakeMipLevel(Level.Get(), Next.Get());
    ASSERT_TRUE(Ok);
    // Clamping makes edge pixels count more than once: halving 2 x 2 to a single pixel weighs the
    // sources 9, 3, 3 and 1 out of 16, with the top left one heaviest. The match must be exact.
    for (int32_t Y = 0; Y < Next->Height; ++Y)
      for (int32_t X = 0; X < Next->Width; ++X)
        for (int32_t Ch = 0; Ch < N; ++Ch)
          ASSERT_EQ(Next->Pixels8(Y)[X * N + Ch], RefHalf(Level.Get(), X, Y, Ch))
              << Level->Width << "x" << Level->Height << " at " << X << "," << Y;
    if (Next->Width == 1 && Next->Height == 1) break;
    Level = Next;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Halving,
                         testing::Values(THalvingCase{5, 5, &PF_BGRA8}, THalvingCase{1, 1, &PF_BGRA8},
                                         THalvingCase{1, 9, &PF_BGR8}, THalvingCase{9, 1, &PF_GRAY8},
                                         THalvingCase{3, 5, &PF_BGR8}, THalvingCase{64, 33, &PF_BGRA8},
                                         THalvingCase{2, 2, &PF_GRAY8}, THalvingCase{17, 6, &PF_BGR8}));

TEST(Halving, UniformStaysAndProgressEndsAtOne) {
  auto Src = NewBmp(7, 5, PF_BGRA8);
  Src->FillRect(Rect(0, 0, 7, 5), FColorA(9, 200, 33, 77));
  std::vector<float> P;
  // Progress is reported through the source bitmap, not the target.
  Src->OnProgress = [&](float V) {
    P.push_back(V);
    return true;
  };
  auto Dst = NewBmp(4, 3, PF_BGRA8);
  ASSERT_TRUE(Bmp32_MakeMipLevel(Src.Get(), Dst.Get()));
  // The filter weights add up to 16 and the sum is shifted right by 4, so a uniform colour must
  // survive exactly, alpha included, even where edge pixels are clamped.
  for (int32_t Y = 0; Y < 3; ++Y)
    for (int32_t X = 0; X < 4; ++X) EXPECT_EQ(Dst->Pixels32(Y)[X], FColorA(9, 200, 33, 77));
  ASSERT_FALSE(P.empty());
  EXPECT_FLOAT_EQ(P.back(), 1.0f);
  EXPECT_TRUE(std::is_sorted(P.begin(), P.end()));
}

TEST(Compositing, EdgeValues) {
  auto Src = NewBmp(2, 1, PF_BGRA8);
  Src->Pixels32(0)[0] = FColorA(255, 255, 255, 255);
  Src->Pixels32(0)[1] = FColorA(255, 255, 255, 128);
  auto D24 = NewBmp(2, 1, PF_BGR8);
  ASSERT_TRUE(BGRA8_To_BGR8_AlphaDraw(D24.Get(), Src.Get(), Rect(0, 0, 2, 1), {0, 0}));
  // Blending divides by 256 rather than 255, so opaque white over black gives 255 * 255 / 256 =
  // 254, and alpha 128 gives 127.
  EXPECT_EQ(D24->Pixels24(0)[0], FColor(254, 254, 254));
  EXPECT_EQ(D24->Pixels24(0)[1], FColor(127, 127, 127));
  // A source rectangle outside the bitmap returns false, unlike the blur, which accepts one.
  EXPECT_FALSE(BGRA8_To_BGR8_AlphaDraw(D24.Get(), Src.Get(), Rect(5, 0, 7, 1), {0, 0}));
  EXPECT_FALSE(BGRA8_To_BGR8_AlphaDraw(Src.Get(), Src.Get(), Rect(0, 0, 2, 1), {0, 0}));  // 32-bit target refused

  auto T = NewBmp(1, 1, PF_BGR8);
  ASSERT_TRUE(BGRA8_To_BGR8_AlphaDrawAlpha(T.Get(), Src.Get(), Rect(0, 0, 1, 1), {0, 0}, 128));  // a = 255 * 128 div 256 = 127
  // The combined alpha of 127 gives 255 * 127 / 256 = 126.
  EXPECT_EQ(T->Pixels24(0)[0], FColor(126, 126, 126));
  auto P = NewBmp(1, 1, PF_BGR8);
  P->Pixels24(0)[0] = FColor(200, 100, 0);
  auto PS = NewBmp(1, 1, PF_BGRA8);
  // Premultiplied source colour is added unscaled; only the target is weighted, by 255 - 64 = 191.
  // Red becomes 64 + 149 = 213 and green 74.
  PS->Pixels32(0)[0] = FColorA(64, 0, 0, 64);
  ASSERT_TRUE(BGRA8_To_BGR8_PremulAlphaDraw(P.Get(), PS.Get(), Rect(0, 0, 1, 1), {0, 0}));
  EXPECT_EQ(P->Pixels24(0)[0], FColor(64 + ((200 * 191) >> 8), (100 * 191) >> 8, 0));

  // Over a fully transparent target the source is copied as it is.
  auto D32 = NewBmp(1, 1, PF_BGRA8);
  auto H = NewBmp(1, 1, PF_BGRA8);
  H->Pixels32(0)[0] = FColorA(10, 20, 30, 128);
  ASSERT_TRUE(BGRA8_To_BGRA8_AlphaDraw(D32.Get(), H.Get(), Rect(0, 0, 1, 1), {0, 0}));
  EXPECT_EQ(D32->Pixels32(0)[0], FColorA(10, 20, 30, 128));

  auto A = NewBmp(1, 1, PF_BGRA8);
  A->Pixels32(0)[0] = FColorA(0, 0, 0, 128);
  ASSERT_TRUE(AlphaBmpTo32Bmp(A.Get(), 0, 0, 1, 1, H.Get(), 0, 0));
  // Alphas combine as 255 - 127 * 127 / 255 = 255 - 63 = 192.
  EXPECT_EQ(A->Pixels32(0)[0].A, 192);
  EXPECT_FALSE(AlphaBmpTo32Bmp(A.Get(), 3, 0, 1, 1, H.Get(), 0, 0));

  // Red falls here, so the rounding direction shows: truncation would give 133 instead of 132.
  // Green and blue rise from 0 to half of 20 and 30.
  auto L = NewBmp(1, 1, PF_BGR8);
  L->Pixels24(0)[0] = FColor(255, 0, 0);
  ASSERT_TRUE(AlphaBmpTo24Bmp_LT(L.Get(), 0, 0, 1, 1, H.Get(), 0, 0));
  // d + floor((s - d) * a / 256): red 255 + floor(-245 * 128 / 256) = 132.
  EXPECT_EQ(L->Pixels24(0)[0], FColor(132, 10, 15));
}

TEST(Compositing, BlendTableMatchesItsDefinition) {
  // An odd width, so that rows end in a partial group of four pixels; rows
  // 0 and 1 also hold the alpha edges 0 and 255 on either side.
  auto D = RandomBmp(259, 16, PF_BGRA8, 8);
  auto S = RandomBmp(259, 16, PF_BGRA8, 9);
  for (int32_t X = 0; X < 259; ++X) {
    S->Pixels32(0)[X].A = X % 3 == 0 ? 0 : X % 3 == 1 ? 255 : S->Pixels32(0)[X].A;
    D->Pixels32(1)[X].A = X % 2 ? 0 : 255;
  }
  auto Before = Copy(D.Get());
  ASSERT_TRUE(AlphaBmpTo32Bmp(D.Get(), 0, 0, 259, 16, S.Get(), 0, 0));
  for (int32_t Y = 0; Y < 16; ++Y)
    for (int32_t X = 0; X < 259; ++X) {
      const TFColorA DP = Before->Pixels32(Y)[X], SP = S->Pixels32(Y)[X];
      TFColorA Want = DP;
      // An opaque source, or a target with alpha 0, takes the source unchanged; a source with
      // alpha 0 leaves the target alone. In the remaining case both alphas are at least 1, which
      // makes RA at least 2, so the division below cannot meet zero.
      if (SP.A == 255 || (SP.A && DP.A == 0)) {
        Want = SP;
      } else if (SP.A) {
        const int RA = 255 - ((255 - DP.A) * (255 - SP.A)) / 255;
        // KD is the target's share and SP.A the source's. With both alphas 128, RA is 192, KD is
        // 63 and Scale is 5461; mixing target 0 with source 200 gives 200 * 128 * 5461 >> 20 =
        // 133.
        const int KD = ((255 - SP.A) * DP.A) / 255;
        // Scale is a 20-bit reciprocal of RA. For 255 the nearest value, 4112, would turn full
        // white into 254 after the shift, so 4113 is used to keep 255.
        const int Scale = RA == 255 ? 4113 : int(std::nearbyint(1048576.0 / RA));
        auto Ch = [&](int Dv, int Sv) { return uint8_t(((Dv * KD + Sv * SP.A) * int64_t(Scale)) >> 20); };
        // The braces list blue, green, red, alpha, whereas FColorA takes red first.
        Want = {Ch(DP.B, SP.B), Ch(DP.G, SP.G), Ch(DP.R, SP.R), uint8_t(RA)};
      }
      ASSERT_EQ(D->Pixels32(Y)[X], Want) << X << "," << Y;
    }
}

TEST(ColourEffects, GreySepiaAndDisabled) {
  auto B = NewBmp(3, 1, PF_BGRA8);
  B->Pixels32(0)[0] = FColorA(255, 0, 0, 9);
  B->Pixels32(0)[1] = CLA_WHITE;
  B->Pixels32(0)[2] = FColorA(50, 50, 50, 200);
  auto S = Copy(B.Get());
  ASSERT_TRUE(Bmp32_GrayScale(B.Get()));
  // Alpha stays at 9; only the colour channels are replaced.
  EXPECT_EQ(B->Pixels32(0)[0], FColorA(76, 76, 76, 9));
  EXPECT_EQ(B->Pixels32(0)[1], CLA_WHITE);
  ASSERT_TRUE(Bmp32_Sepia(S.Get()));
  // Grey 50 (< 102): green 50*106 shr 7 + 36 = 77, blue 77 - 7 - 9 = 61, red 77 + 9 + 10 = 96.
  EXPECT_EQ(S->Pixels32(0)[2], FColorA(96, 77, 61, 200));
  // White: green 255*110 shr 7 + 36 = 255, blue 255 - 43 + 43, red (255 + 47 - 47) mod 256.
  EXPECT_EQ(S->Pixels32(0)[1], FColorA(255, 255, 255, 255));
  auto D = NewBmp(1, 1, PF_BGRA8);
  D->Pixels32(0)[0] = FColorA(30, 60, 91, 203);
  ASSERT_TRUE(SetDisabledAlphaBmp(D.Get()));
  // Unlike the grey conversion above, this also fades the pixel: alpha 203 div 4 = 50. The grey of
  // 60 agrees with the channel mean, 181 div 3.
  EXPECT_EQ(D->Pixels32(0)[0], FColorA(60, 60, 60, 50));
  EXPECT_FALSE(DesaturateAlphaBmp(NewBmp(1, 1, PF_BGR8).Get()));
  auto C24 = NewBmp(2, 2, PF_BGR8);
  C24->Pixels24(1)[1] = FColor(1, 2, 3);
  auto C32 = NewBmp(2, 2, PF_BGRA8);
  ASSERT_TRUE(BGR8_To_BGRA8(C24.Get(), C32.Get()));
  EXPECT_EQ(C32->Pixels32(1)[1], FColorA(1, 2, 3, 255));
  // Widening fills alpha with 255 but does not resize, so a target of another size is refused.
  EXPECT_FALSE(BGR8_To_BGRA8(C24.Get(), NewBmp(1, 2, PF_BGRA8).Get()));
}

TEST(SixteenBit, TableAndWidening) {
  auto Y = NewBmp(2, 1, PF_GRAY8);
  Y->Pixels8(0)[0] = 3;
  Y->Pixels8(0)[1] = 255;
  auto W = NewBmp(2, 1, PF_BMP565);
  std::vector<uint16_t> Table(256);
  for (int I = 0; I < 256; ++I) Table[size_t(I)] = uint16_t(I * 3);
  ASSERT_TRUE(BmpY8_ToR5G6B5(Y.Get(), W.Get(), Table));
  EXPECT_EQ(W->Pixels16(0)[0], 9);
  EXPECT_EQ(W->Pixels16(0)[1], 765);
  // The grey value indexes the table directly, so a table of 10 entries, too short for byte
  // values, is refused.
  EXPECT_FALSE(BmpY8_ToR5G6B5(Y.Get(), W.Get(), std::span<const uint16_t>(Table).first(10)));
  W->Pixels16(0)[0] = 0xF81F;  // red and blue full, green 0
  auto C = NewBmp(2, 1, PF_BGR8);
  ASSERT_TRUE(Bmp565_To_Bmp24(W.Get(), C.Get()));
  // Five-bit channels are only shifted here: 31 << 3 = 248, with the low bits left at 0.
  EXPECT_EQ(C->Pixels24(0)[0], FColor(248, 0, 248));
  // The converter of their labelled layout widens by bit replication: full
  // channels stay full.
  auto Conv = TRef<TBitmap>::Adopt(ConvertBitmap(W.Get(), PF_BGR8, TSysBitmap::Class()));
  EXPECT_EQ(static_cast<TSysBitmap*>(Conv.Get())->Pixels24(0)[0], FColor(255, 0, 255));
}

TEST(Turns, FlipsAndQuarterTurns) {
  // An odd height has a middle row that must be reversed within itself; an even one consists
  // purely of row pairs.
  for (int32_t H : {3, 4}) {
    auto B = RandomBmp(3, H, PF_BGRA8, uint32_t(H));
    auto R = Copy(B.Get());
    ASSERT_TRUE(Bmp32_Rotate180(B.Get()));
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < 3; ++X) EXPECT_EQ(B->Pixels32(Y)[X], R->Pixels32(H - 1 - Y)[2 - X]);
    ASSERT_TRUE(Bmp32RevertY(B.Get()));
    // A half turn followed by a top-to-bottom flip equals a left-to-right mirror, so column 0
    // holds the original column 2 of the same row.
    for (int32_t Y = 0; Y < H; ++Y) EXPECT_EQ(B->Pixels32(Y)[0], R->Pixels32(Y)[2]);
  }
  auto T = RandomBmp(5, 3, PF_BGR8, 12);
  auto TR = Copy(T.Get());
  ASSERT_TRUE(Bmp24_Rotate180(T.Get()));
  EXPECT_EQ(T->Pixels24(1)[2], TR->Pixels24(1)[2]);
  EXPECT_EQ(T->Pixels24(1)[0], TR->Pixels24(1)[4]);

  auto S = RandomBmp(3, 2, PF_BGRA8, 13);
  // Quarter turns swap the sides, so a 3 x 2 source needs 2 x 3 targets; the unswapped size is
  // refused below.
  auto CW = NewBmp(2, 3, PF_BGRA8), CCW = NewBmp(2, 3, PF_BGRA8);
  ASSERT_TRUE(Bmp32_Rotate90CW(S.Get(), CW.Get()));
  ASSERT_TRUE(Bmp32_Rotate90CCW(S.Get(), CCW.Get()));
  EXPECT_EQ(CW->Pixels32(0)[1], S->Pixels32(0)[0]);
  for (int32_t Y = 0; Y < 2; ++Y)
    for (int32_t X = 0; X < 3; ++X) {
      // Clockwise, source row Y becomes column 1 - Y, counted from the right; counter-clockwise,
      // source column X becomes row 2 - X, counted from the bottom.
      EXPECT_EQ(CW->Pixels32(X)[1 - Y], S->Pixels32(Y)[X]);
      EXPECT_EQ(CCW->Pixels32(2 - X)[Y], S->Pixels32(Y)[X]);
    }
  EXPECT_FALSE(Bmp32_Rotate90CW(S.Get(), NewBmp(3, 2, PF_BGRA8).Get()));
  auto S24 = RandomBmp(4, 1, PF_BGR8, 14);
  auto D24 = NewBmp(1, 4, PF_BGR8);
  ASSERT_TRUE(Bmp24_Rotate90CCW(S24.Get(), D24.Get()));
  EXPECT_EQ(D24->Pixels24(0)[0], S24->Pixels24(0)[3]);
}

TEST(TextureFill, GridStaysAnchored) {
  auto Tex = NewBmp(4, 4, PF_BGRA8);
  // Each texel stores its own column in red and row in green, so a drawn pixel tells which texel
  // it came from.
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 4; ++X) Tex->Pixels32(Y)[X] = FColorA(uint8_t(X), uint8_t(Y), 0, 255);
  auto D = NewBmp(10, 10, PF_BGRA8);
  // A 3 x 2 part of the texture tiled from (1, 1), clipped to its lower right.
  ASSERT_TRUE(FillByTexture32WithClipRect(D.Get(), Tex.Get(), Rect(1, 1, 9, 9), Rect(1, 1, 4, 3), Rect(5, 4, 20, 20)));
  EXPECT_EQ(D->Pixels32(3)[5], CLA_TRANSPARENT);
  EXPECT_EQ(D->Pixels32(4)[4], CLA_TRANSPARENT);
  // Only the overlap of target rectangle and clip is drawn, columns 5 to 8 and rows 4 to 8. Tiles
  // count from (1, 1), not from the clip corner: pixel (5, 4) shows texel (1 + 4 % 3, 1 + 3 % 2) =
  // (2, 2).
  for (int32_t Y = 4; Y < 9; ++Y)
    for (int32_t X = 5; X < 9; ++X)
      EXPECT_EQ(D->Pixels32(Y)[X], FColorA(uint8_t(1 + (X - 1) % 3), uint8_t(1 + (Y - 1) % 2), 0, 255)) << X << "," << Y;
  // Inside the clip but outside the target rectangle, so it stays untouched.
  EXPECT_EQ(D->Pixels32(9)[9], CLA_TRANSPARENT);
}
