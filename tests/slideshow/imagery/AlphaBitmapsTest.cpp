/*
 * Checks the alpha routines for 24 and 32 bit DIBs: blending, clipped copies and fills, grey
 * variants, alpha extraction, tiling, blurs, scaling and the colouring of transparent pixels.
 * Tests build tiny pictures, write pixels straight into memory rows, run one routine and compare
 * exact bytes. The routines take top-down coordinates while the pixel helpers take memory rows,
 * which run bottom-up, so in a DIB of N rows line Y is found at memory row N - 1 - Y.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/RefObject.h"
#include "graphics/core/Bitmap.h"
#include "graphics/images/FastDIB.h"
#include "slideshow/imagery/AlphaBitmaps.h"

namespace {

TRef<TFastDIB> Dib(int32_t W, int32_t H, int32_t Bits) {
  TRef<TFastDIB> D = MakeRef<TFastDIB>();
  D->SetSize(W, H, Bits);
  return D;
}

// Returns a reference into the DIB's own memory, so it serves for both writing and reading.
// Neither the coordinates nor the bit count is checked: the DIB must be 32 bits deep here, and 24
// bits deep for P24.
TFColorA& P32(const TRef<TFastDIB>& D, int32_t X, int32_t MemRow) {
  return reinterpret_cast<TFColorA*>(D->Row(MemRow))[X];
}
TFColor& P24(const TRef<TFastDIB>& D, int32_t X, int32_t MemRow) {
  return reinterpret_cast<TFColor*>(D->Row(MemRow))[X];
}

void Fill32(const TRef<TFastDIB>& D, TFColorA C) {
  for (int32_t Y = 0; Y < D->RowCount; ++Y)
    for (int32_t X = 0; X < D->Width(); ++X) P32(D, X, Y) = C;
}
void Fill24(const TRef<TFastDIB>& D, TFColor C) {
  for (int32_t Y = 0; Y < D->RowCount; ++Y)
    for (int32_t X = 0; X < D->Width(); ++X) P24(D, X, Y) = C;
}

// Channels are given in the order blue, green, red, alpha, the same order as the brace
// initialisers of the colours in these tests.
void ExpectColor(const TFColorA& C, int B, int G, int R, int A) {
  EXPECT_EQ(C.B, B);
  EXPECT_EQ(C.G, G);
  EXPECT_EQ(C.R, R);
  EXPECT_EQ(C.A, A);
}

TEST(AlphaBitmaps, BlendLine32) {
  struct TCase {
    TFColorA Dst, Src, Want;
  };
  // The third case mixes two half-transparent pixels: alpha becomes 128 + 128 - 128 * 128 / 255,
  // about 192, and the source weighs 128 / 192, about two thirds, which pulls 200 down to 132. The
  // last three are the shortcuts: an opaque source replaces the target, an empty target takes the
  // source with its alpha, and an empty source changes nothing.
  const TCase Cases[] = {
      {{0, 0, 0, 255}, {255, 255, 255, 128}, {128, 128, 128, 255}},
      {{255, 255, 255, 255}, {255, 255, 255, 100}, {255, 255, 255, 255}},  // 4113, not 4112
      {{200, 200, 200, 128}, {100, 100, 100, 128}, {132, 132, 132, 192}},
      {{1, 2, 3, 4}, {9, 9, 9, 255}, {9, 9, 9, 255}},
      {{1, 2, 3, 0}, {9, 8, 7, 6}, {9, 8, 7, 6}},
      {{1, 2, 3, 4}, {9, 8, 7, 0}, {1, 2, 3, 4}},
  };
  CreateTable();
  for (const TCase& C : Cases) {
    // The blend writes into its target, so it works on a copy of the constant case.
    TFColorA D = C.Dst;
    BlendLine32(&D, &C.Src, 1);
    ExpectColor(D, C.Want.B, C.Want.G, C.Want.R, C.Want.A);
  }
}

TEST(AlphaBitmaps, CompositingOnto24And32Bits) {
  // White with alpha 128 over black gives 127, black over white 127.
  TRef<TFastDIB> Dst = Dib(2, 1, 24), Src = Dib(2, 1, 32);
  P24(Dst, 0, 0) = {0, 0, 0};
  P24(Dst, 1, 0) = {255, 255, 255};
  P32(Src, 0, 0) = {255, 255, 255, 128};
  P32(Src, 1, 0) = {0, 0, 0, 128};
  ASSERT_TRUE(AlphaDIBTo24DIB(Dst.Get(), 0, 0, 2, 1, Src.Get(), 0, 0));
  EXPECT_EQ(P24(Dst, 0, 0).R, 127);
  EXPECT_EQ(P24(Dst, 1, 0).R, 127);
  // Starting at x 5 in a target 2 pixels wide leaves nothing to draw, which is reported as false.
  EXPECT_FALSE(AlphaDIBTo24DIB(Dst.Get(), 5, 0, 2, 1, Src.Get(), 0, 0));
  EXPECT_FALSE(AlphaDIBTo24DIB(Src.Get(), 0, 0, 2, 1, Src.Get(), 0, 0));  // wrong bit count

  // Top-down rows: line 0 is the last memory row of a bottom-up DIB.
  TRef<TFastDIB> D3 = Dib(1, 2, 32), S3 = Dib(1, 2, 32);
  Fill32(D3, {0, 0, 0, 255});
  Fill32(S3, {0, 0, 0, 0});
  P32(S3, 0, 1) = {0, 0, 255, 255};
  ASSERT_TRUE(AlphaDIBTo32DIB(D3.Get(), 0, 0, 1, 1, S3.Get(), 0, 0));
  ExpectColor(P32(D3, 0, 1), 0, 0, 255, 255);
  ExpectColor(P32(D3, 0, 0), 0, 0, 0, 255);

  // The rectangle begins 5 pixels left of the target, so x moves to 0, the source start moves by
  // the same 5 and the width shrinks from 10 to 5.
  int32_t X = -5, Y = 0, W = 10, H = 1, SX = 0, SY = 0;
  ASSERT_TRUE(GetCommonRect(X, Y, W, H, SX, SY, {100, 10}, {100, 10}));
  EXPECT_EQ(SX, 5);
  EXPECT_EQ(W, 5);
  EXPECT_EQ(X, 0);
  // The first call changed its arguments in place, so W and SX are set afresh. In a target 100
  // wide, x 100 is already past the last column.
  X = 100, W = 10, SX = 0;
  EXPECT_FALSE(GetCommonRect(X, Y, W, H, SX, SY, {100, 10}, {100, 10}));
}

TEST(AlphaBitmaps, GreyLooksAndFills) {
  TRef<TFastDIB> S = Dib(1, 1, 32);
  P32(S, 0, 0) = {10, 20, 31, 77};
  TRef<TFastDIB> D = TRef<TFastDIB>::Adopt(DesaturateAlphaDIB(S.Get()));
  // The mean of 10, 20 and 31 is 20.3, so 20 is expected in all three channels, while alpha 77 is
  // carried over.
  ExpectColor(P32(D, 0, 0), 20, 20, 20, 77);
  P32(S, 0, 0) = {255, 255, 255, 255};
  TRef<TFastDIB> B = TRef<TFastDIB>::Adopt(GrayBrightAlphaDIB(S.Get()));
  EXPECT_EQ(P32(B, 0, 0).G, 253);
  TRef<TFastDIB> G = TRef<TFastDIB>::Adopt(GrayAlphaDIB(S.Get()));
  EXPECT_EQ(P32(G, 0, 0).G, 191);
  // Unlike the grey variants above, which return a new DIB, this one changes S itself. Alpha falls
  // from 255 to 63, about a quarter.
  SetDisabledAlphaDIBEx(S.Get());
  EXPECT_EQ(P32(S, 0, 0).A, 63);
  TRef<TFastDIB> Plain = Dib(1, 1, 24);
  // A source without an alpha channel, or no source at all, yields a null result rather than a
  // picture.
  EXPECT_FALSE(GrayAlphaDIB(Plain.Get()));
  EXPECT_FALSE(DesaturateAlphaDIB(nullptr));

  TRef<TFastDIB> F = Dib(4, 3, 24);
  Fill24(F, {200, 200, 200});
  // The rectangle overlaps the bitmap on all sides and is clipped. Alpha 64 gives the new colour
  // about a quarter of the weight: 200 * 3 / 4 + 100 / 4 = 175.
  FillDIB24RectAlpha(F.Get(), {-2, -2, 10, 10}, {100, 100, 100}, 64);
  EXPECT_EQ(P24(F, 3, 2).B, 175);
  // A fill beyond the bitmap is clipped; the wrong bit count is refused.
  EXPECT_TRUE(FillDIB24Rect(F.Get(), {2, 1, 50, 50}, {1, 2, 3}));
  EXPECT_EQ(P24(F, 3, 0).R, 3);   // top-down line 2 is memory row 0
  EXPECT_EQ(P24(F, 1, 0).R, 175);
  EXPECT_EQ(P24(F, 2, 2).R, 175);  // line 0 untouched
  EXPECT_FALSE(FillDIB32Rect(F.Get(), {0, 0, 1, 1}, {}));
  TRef<TFastDIB> F32 = Dib(3, 3, 32);
  EXPECT_TRUE(FillDIB32Rect(F32.Get(), {-5, -5, 100, 1}, {1, 2, 3, 4}));
  ExpectColor(P32(F32, 2, 2), 1, 2, 3, 4);
  FillAlphaChannel(F32.Get(), {0, 0, 1, 1}, 200);
  EXPECT_EQ(P32(F32, 0, 2).A, 200);
  // Scales the alpha set just before: 200 * 128 / 255 is 100 after truncation.
  DIB32Opacity(F32.Get(), {0, 0, 1, 1}, 128);
  EXPECT_EQ(P32(F32, 0, 2).A, 100);

  TRef<TFastDIB> Pre = Dib(2, 1, 32);
  P32(Pre, 0, 0) = {255, 255, 255, 255};
  P32(Pre, 1, 0) = {9, 9, 9, 0};
  // Colours are multiplied by their alpha in place. Opaque white ends at 254, not 255, and a fully
  // transparent pixel loses its colour.
  PrepareForAlphaWindows(Pre.Get());
  ExpectColor(P32(Pre, 0, 0), 254, 254, 254, 255);
  ExpectColor(P32(Pre, 1, 0), 0, 0, 0, 0);
}

TEST(AlphaBitmaps, AlphaFromTwoRenders) {
  TRef<TFastDIB> Dst = Dib(2, 1, 32), White = Dib(2, 1, 24), Black = Dib(2, 1, 24);
  P24(White, 0, 0) = {255, 255, 255};
  P24(Black, 0, 0) = {0, 0, 0};
  P24(White, 1, 0) = {40, 50, 60};
  P24(Black, 1, 0) = {40, 50, 60};
  // The same picture drawn over white and over black reveals its alpha. A pixel that shows the
  // full difference of 255 is transparent, and one that is equal in both is opaque and keeps its
  // colour.
  ExtractAlphaChannel(Dst.Get(), White.Get(), Black.Get());
  EXPECT_EQ(P32(Dst, 0, 0).A, 0);
  ExpectColor(P32(Dst, 1, 0), 40, 50, 60, 255);

  TRef<TFastDIB> A = Dib(2, 1, 24), B = Dib(2, 1, 24);
  P24(A, 0, 0) = P24(B, 0, 0) = {1, 2, 3};
  // Where the two pictures differ, the result is black with alpha 255 - 55 = 200; where they
  // agree, the colour is kept and made opaque.
  P24(A, 1, 0) = {0, 0, 55};
  P24(B, 1, 0) = {9, 9, 9};
  ExtractAlphaBlackChannel(Dst.Get(), A.Get(), B.Get());
  ExpectColor(P32(Dst, 0, 0), 1, 2, 3, 255);
  ExpectColor(P32(Dst, 1, 0), 0, 0, 0, 200);
}

TEST(AlphaBitmaps, CopyFrom24Bits) {
  TRef<TFastDIB> Dst = Dib(3, 2, 32), Src = Dib(3, 2, 24);
  Fill32(Dst, {0, 0, 0, 0});
  Fill24(Src, {10, 20, 30});
  // The requested 5 by 5 area is clipped to the two columns and two rows that fit from x 1. Copied
  // pixels become opaque, and column 0 keeps its zeros.
  ASSERT_TRUE(DIB24To32DIB(Dst.Get(), 1, 0, 5, 5, Src.Get(), 0, 0));
  ExpectColor(P32(Dst, 1, 1), 10, 20, 30, 255);
  ExpectColor(P32(Dst, 0, 1), 0, 0, 0, 0);
  EXPECT_FALSE(DIB24To32DIB(Src.Get(), 0, 0, 1, 1, Src.Get(), 0, 0));
}

// ---- Resampling and filters ----

TEST(AlphaBitmapFilters, TextureTiles) {
  // A 10-pixel texture whose column c has red c + 1; the tile at each x
  // shows where column 0 lands.
  TRef<TFastDIB> Tex = Dib(10, 1, 32);
  for (int32_t X = 0; X < 10; ++X) P32(Tex, X, 0) = {0, 0, uint8_t(X + 1), 255};
  struct TCase {
    int32_t Offset;
    std::vector<int32_t> Starts;
  };
  // A positive offset needs an extra tile to the left: with 3, a tile starting at -7 covers x 0 to
  // 2. An offset of -10 is one whole tile and looks like 0.
  for (const TCase& C : {TCase{0, {0, 10, 20}}, TCase{-3, {-3, 7, 17}}, TCase{3, {-7, 3, 13, 23}},
                         TCase{-10, {0, 10, 20}}}) {
    TRef<TFastDIB> Dst = Dib(25, 1, 32);
    // Texture reds run from 1 to 10, so a pixel left unpainted shows up as 0.
    Fill32(Dst, {0, 0, 0, 0});
    FillByTexture32(Dst.Get(), Tex.Get(), {0, 0, 25, 1}, {0, 0, 10, 1}, {C.Offset, 0});
    for (int32_t X = 0; X < 25; ++X) {
      int32_t Want = -1;
      for (int32_t S : C.Starts)
        if (X >= S && X < S + 10) Want = X - S + 1;
      ASSERT_EQ(P32(Dst, X, 0).R, Want) << "offset " << C.Offset << " x " << X;
    }
  }
  // Limited to a clip rectangle: the same pixels there, nothing elsewhere.
  TRef<TFastDIB> Full = Dib(25, 1, 32), Clip = Dib(25, 1, 32);
  Fill32(Full, {0, 0, 0, 0});
  Fill32(Clip, {0, 0, 0, 0});
  FillByTexture32(Full.Get(), Tex.Get(), {0, 0, 25, 1}, {0, 0, 10, 1}, {0, 0});
  FillByTexture32WithClipRect(Clip.Get(), Tex.Get(), {0, 0, 25, 1}, {0, 0, 10, 1}, {7, 0, 14, 1});
  for (int32_t X = 0; X < 25; ++X) EXPECT_EQ(P32(Clip, X, 0).R, X >= 7 && X < 14 ? P32(Full, X, 0).R : 0) << X;
}

TEST(AlphaBitmapFilters, BlursAndScaling) {
  TRef<TFastDIB> B = Dib(2, 1, 24);
  P24(B, 0, 0) = {0, 0, 0};
  P24(B, 1, 0) = {255, 255, 255};
  // Each pixel is averaged with its right neighbour, (0 + 255) / 2 = 127, and the last one has no
  // neighbour and stays.
  SimpleBlur(B.Get());
  EXPECT_EQ(P24(B, 0, 0).G, 127);
  EXPECT_EQ(P24(B, 1, 0).G, 255);
  TRef<TFastDIB> V = Dib(1, 3, 24);
  P24(V, 0, 0) = {0, 0, 0};
  P24(V, 0, 1) = {100, 100, 100};
  P24(V, 0, 2) = {200, 200, 200};
  // Each line is averaged with the one below it, and the bottom line stays. The top must use the
  // middle line's original 100, giving (200 + 100) / 2 = 150; the already blurred 50 would give
  // 125.
  AntiFlickerFilter(V.Get(), false);
  EXPECT_EQ(P24(V, 0, 2).B, 150);
  EXPECT_EQ(P24(V, 0, 1).B, 50);
  EXPECT_EQ(P24(V, 0, 0).B, 0);

  TRef<TFastDIB> U = Dib(7, 5, 32);
  Fill32(U, {10, 200, 255, 255});
  // Shrinking, enlarging and reducing to a single pixel must all keep a uniform colour exact, so
  // the interpolation weights may not lose even one step.
  for (auto [W, H] : {std::pair{3, 2}, std::pair{16, 11}, std::pair{1, 1}}) {
    TRef<TFastDIB> O = Dib(W, H, 32);
    BilinearAlpha32(U.Get(), O.Get());
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X) ExpectColor(P32(O, X, Y), 10, 200, 255, 255);
  }

  // With odd sizes the ninth column and seventh row have no partner for halving, and the result is
  // 4 by 3.
  TRef<TFastDIB> M = Dib(9, 7, 32);
  Fill32(M, {30, 60, 90, 120});
  TRef<TFastDIB> Half = Dib(4, 3, 32);
  Fill32(Half, {0, 0, 0, 0});
  Mip2x(Half.Get(), 0, 0, 4, 3, M.Get(), 0, 0);
  for (int32_t Y = 0; Y < 3; ++Y)
    for (int32_t X = 0; X < 4; ++X) ExpectColor(P32(Half, X, Y), 30, 60, 90, 120);
  TRef<TFastDIB> M24 = Dib(6, 6, 24), H24 = Dib(3, 3, 24);
  Fill24(M24, {5, 6, 7});
  Mip2x(H24.Get(), 0, 0, 3, 3, M24.Get(), 0, 0);
  EXPECT_EQ(P24(H24, 0, 2).R, 7);
}

TEST(AlphaBitmapFilters, ColourOfTransparentPixels) {
  TRef<TFastDIB> D = Dib(3, 1, 32);
  P32(D, 0, 0) = {0, 0, 255, 255};   // red
  P32(D, 1, 0) = {9, 9, 9, 0};
  P32(D, 2, 0) = {255, 0, 0, 255};   // blue
  // The transparent middle pixel takes the mean of its visible neighbours, 255 / 2 = 127 in red
  // and in blue. Its own colour does not count and its alpha stays 0.
  CorrectAlphaMask4(D.Get());
  ExpectColor(P32(D, 1, 0), 127, 0, 127, 0);
  TRef<TFastDIB> Lone = Dib(2, 2, 32);
  Fill32(Lone, {7, 8, 9, 0});
  // With no visible neighbour there is nothing to average, so the colour stays as it was.
  CorrectAlphaMask8(Lone.Get());
  ExpectColor(P32(Lone, 1, 1), 7, 8, 9, 0);
  // Eight neighbours: the direct ones count twice.
  TRef<TFastDIB> E = Dib(3, 3, 32);
  Fill32(E, {0, 0, 0, 0});
  P32(E, 0, 0) = {90, 0, 0, 255};  // diagonal
  P32(E, 1, 0) = {0, 0, 0, 255};   // direct
  // The diagonal 90 counts once and the direct 0 twice, so the centre gets 90 / 3 = 30; the
  // transparent neighbours are left out.
  CorrectAlphaMask8(E.Get());
  EXPECT_EQ(P32(E, 1, 1).B, 30);
}

}  // namespace
