// Direct-bitmap drawing: frames, brushes on a grid through their origin,
// gradients, lines, hit tests and the image animator's weights.
#include "graphics/vector/BitmapUtils.h"

#include <gtest/gtest.h>

#include "graphics/core/Bitmap.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "graphics/vector/ImageAnimator.h"
#include "graphics/vector/SysBitmapUtils.h"

namespace {

// A W x 1 brush whose column X has blue = 10 x (X + 1).
TImage* StripedBrush(int32_t W, TPixelFormat* PF, uint8_t Alpha = 255) {
  // Column 0 has blue 10 rather than 0, so a painted pixel differs from an untouched one. The
  // values fit a byte up to W = 25.
  auto* B = new TDirectBitmap(W, 1, PF);
  for (int32_t X = 0; X < W; ++X) {
    // The row accessor has to match the pixel size: Row32 steps over four bytes and Row24 over
    // three.
    if (PF->BytesPerPixel == 4)
      B->Row32(0)[X] = {uint8_t(10 * (X + 1)), 0, 0, Alpha};
    else
      B->Row24(0)[X] = {uint8_t(10 * (X + 1)), 0, 0};
  }
  return AllocImageWrapper(B, true, u"brush");
}

TEST(BitmapUtilsFrames, DrawFrameCornersAndClip) {
  TRef<TDirectBitmap> B = MakeRef<TDirectBitmap>(5, 4, PF_BGRA8);
  const TFColorA C1 = FColorA(1, 1, 1, 255), C2 = FColorA(2, 2, 2, 255);
  DrawFrame(B.Get(), Rect(0, 0, 4, 3), C1, C2, Rect(0, 0, 5, 4));
  // The first colour takes the left and top sides and the second the right and bottom. The top
  // right and bottom left corners go to the second. Column 4 is outside the frame, whose right
  // edge 4 is exclusive.
  const int32_t Want[3][5] = {{1, 1, 1, 2, 0}, {1, 0, 0, 2, 0}, {2, 2, 2, 2, 0}};
  for (int32_t Y = 0; Y < 3; ++Y)
    for (int32_t X = 0; X < 5; ++X) EXPECT_EQ(B->Row32(Y)[X].R, Want[Y][X]) << X << "," << Y;
  TRef<TDirectBitmap> E = MakeRef<TDirectBitmap>(5, 4, PF_BGRA8);
  // The clip is empty but lies within the frame, so a draw that ignored emptiness would leave
  // pixels. Alpha is checked because the fresh bitmap has alpha 0 and both colours have 255.
  DrawFrame(E.Get(), Rect(0, 0, 4, 3), C1, C2, Rect(2, 2, 2, 2));
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 5; ++X) EXPECT_EQ(E->Row32(Y)[X].A, 0);
}

TEST(BitmapUtilsBrush, TileGridPassesThroughTheOrigin) {
  TImage* Brush = StripedBrush(4, PF_BGRA8);
  // Origins 5, 1 and -7 all leave 1 modulo 4 and must give the same tiling; 8 shifts it by one
  // column. The Y of 3 makes no difference, as the brush is one row high.
  for (const TPoint Origin : {TPoint{5, 0}, TPoint{1, 0}, TPoint{8, 3}, TPoint{-7, 0}}) {
    TRef<TDirectBitmap> B = MakeRef<TDirectBitmap>(12, 2, PF_BGRA8);
    FillBrush(B.Get(), Rect(5, 0, 11, 1), Brush, Origin);
    for (int32_t X = 0; X < 12; ++X) {
      // The remainder takes the sign of the dividend in C++. For X = 5 and origin 8 it is -3,
      // which becomes column 1 with blue 20.
      int32_t Col = (X - Origin.X) % 4;
      if (Col < 0) Col += 4;
      EXPECT_EQ(B->Row32(0)[X].B, X >= 5 && X < 11 ? 10 * (Col + 1) : 0) << X << " origin " << Origin.X;
      EXPECT_EQ(B->Row32(1)[X].B, 0);
    }
  }
  // A half-transparent PF_BGRA8 brush blends over a PF_BGR8 target.
  TImage* Soft = StripedBrush(2, PF_BGRA8, 128);
  TRef<TDirectBitmap> D = MakeRef<TDirectBitmap>(4, 1, PF_BGR8);
  D->FillRect(Rect(0, 0, 4, 1), FColorA(0, 0, 100, 255));
  FillBrush(D.Get(), Rect(0, 0, 4, 1), Soft, {0, 0});
  // Column 0 gives 100 - 90 x 128 / 256 = 55. Column 3 falls on the second tile's column 1 and
  // gives 100 - 40 = 60.
  EXPECT_EQ(D->Row24(0)[0].B, 100 + (10 - 100) * 128 / 256);
  EXPECT_EQ(D->Row24(0)[3].B, 100 + (20 - 100) * 128 / 256);
  // An empty brush draws nothing.
  TImage* Empty = AllocImageWrapper(new TDirectBitmap(0, 0, PF_BGRA8), true, u"empty");
  FillBrush(D.Get(), Rect(0, 0, 4, 1), Empty, {0, 0});
  // Column 1 keeps the 60 from the fill before, so the empty brush neither drew nor divided by its
  // zero size.
  EXPECT_EQ(D->Row24(0)[1].B, 100 + (20 - 100) * 128 / 256);
  FreeImage(Brush);
  FreeImage(Soft);
  FreeImage(Empty);
}

TEST(BitmapUtilsBrush, FocusRectAndSysBitmapForms) {
  TImage* Dots = StripedBrush(2, PF_BGR8);
  TRef<TDirectBitmap> B = MakeRef<TDirectBitmap>(6, 5, PF_BGRA8);
  // The brush grid starts at the rectangle's own corner: column 1 shows brush column 0 (blue 10),
  // and columns 2 and 4 show brush column 1 (blue 20). The inside and the pixels around the frame
  // stay 0.
  DrawFocusRect(B.Get(), Rect(1, 1, 5, 4), Dots, Rect(0, 0, 6, 5));
  EXPECT_EQ(B->Row32(1)[1].B, 10);
  EXPECT_EQ(B->Row32(1)[2].B, 20);
  EXPECT_EQ(B->Row32(3)[2].B, 20);
  EXPECT_EQ(B->Row32(2)[4].B, 20);
  EXPECT_EQ(B->Row32(2)[2].B, 0);
  EXPECT_EQ(B->Row32(0)[0].B, 0);

  TRef<TSysBitmap> S = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(6, 5, PF_BGR8));
  // The grid hangs on the origin and not on the rectangle's left edge, so the first painted
  // column, X = 1, shows brush column 1 with blue 20.
  FillBrush(S.Get(), Rect(1, 0, 6, 1), Dots, {0, 0}, false);
  EXPECT_EQ(S->Pixels24(0)[1].B, 20);
  EXPECT_EQ(S->Pixels24(0)[2].B, 10);
  EXPECT_EQ(S->Pixels24(0)[0].B, 0);
  TImage* Soft = StripedBrush(2, PF_BGRA8, 128);
  TRef<TSysBitmap> G = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(6, 5, PF_BGRA8));
  G->FillRect(Rect(0, 0, 6, 5), FColorA(0, 0, 100, 255));
  DrawBrushedRect(G.Get(), Rect(0, 0, 6, 5), Soft, Rect(0, 0, 6, 5));
  // Points on the top and bottom sides must differ from the background, whatever the blend gives,
  // while the middle keeps its 100.
  EXPECT_NE(G->Pixels32(0)[3].B, 100);
  EXPECT_NE(G->Pixels32(4)[3].B, 100);
  EXPECT_EQ(G->Pixels32(2)[2].B, 100);
  // CopyOnly copies the tiles converted into the target's format (here
  // premultiplied: 10 x 128 shr 8).
  TRef<TSysBitmap> C = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(4, 1, PF_PREMULBGRA8));
  C->FillRect(Rect(0, 0, 4, 1), FColorA(0, 0, 100, 255));
  FillBrush(C.Get(), Rect(0, 0, 4, 1), Soft, {0, 0}, true);
  // Plain copying gives 10 x 128 >> 8 = 5. Had the tile been blended, part of the old blue 100
  // would remain and alpha would not be 128.
  EXPECT_EQ(C->Pixels32(0)[0].B, 5);
  EXPECT_EQ(C->Pixels32(0)[0].A, 128);
  FreeImage(Dots);
  FreeImage(Soft);
}

TEST(BitmapUtilsGradients, VerticalHorizontalAndBands) {
  TRef<TDirectBitmap> B = MakeRef<TDirectBitmap>(1, 4, PF_BGRA8);
  FillVGradient(B.Get(), Rect(0, 0, 1, 4), Rect(0, 0, 1, 4), CLA_BLACK, CLA_WHITE);
  // Row Y has 255 x Y / 4, rounded down. The divisor is the height and not the height less one, so
  // the last row stops at 191 short of white.
  const int32_t Want[4] = {0, 63, 127, 191};
  for (int32_t Y = 0; Y < 4; ++Y) EXPECT_EQ(B->Row32(Y)[0].G, Want[Y]);
  TRef<TDirectBitmap> C = MakeRef<TDirectBitmap>(1, 4, PF_BGRA8);
  // The clip selects rows without moving the gradient: rows 2 and 3 keep the 127 and 191 they have
  // in the full fill.
  FillVGradient(C.Get(), Rect(0, 0, 1, 4), Rect(0, 2, 1, 4), CLA_BLACK, CLA_WHITE);
  EXPECT_EQ(C->Row32(0)[0].A, 0);
  EXPECT_EQ(C->Row32(2)[0].G, 127);
  EXPECT_EQ(C->Row32(3)[0].G, 191);
  TRef<TDirectBitmap> H = MakeRef<TDirectBitmap>(4, 2, PF_BGR8);
  // The clip reaches past the bitmap on the right and bottom and must be cut to it. Column 0 is
  // left out, and column 1 still has its value within the full width, 63.
  FillHGradient(H.Get(), Rect(0, 0, 4, 2), Rect(1, 0, 9, 9), CLA_BLACK, CLA_WHITE);
  EXPECT_EQ(H->Row24(1)[0].R, 0);
  EXPECT_EQ(H->Row24(1)[1].R, 63);
  EXPECT_EQ(H->Row24(0)[3].R, 191);

  const TGradientItem Stops[3] = {GradientItem(0, FColorA(255, 0, 0, 255)), GradientItem(0.5f, FColorA(0, 255, 0, 255)),
                                  GradientItem(1, FColorA(0, 0, 255, 255))};
  TRef<TDirectBitmap> L = MakeRef<TDirectBitmap>(1, 10, PF_BGRA8);
  FillVGradientList(L.Get(), Rect(0, 0, 1, 10), Rect(0, 0, 1, 10), Stops, 3, -1);
  EXPECT_EQ(L->Row32(0)[0].R, 255);
  // The middle stop falls on row 4, which is pure green. From there the blend to blue runs over
  // the 6 rows to the end at 10, so row 9 is five steps along: 255 x 5 / 6 = 212.
  EXPECT_EQ(L->Row32(4)[0].G, 255);
  EXPECT_EQ(L->Row32(4)[0].R, 0);
  EXPECT_EQ(L->Row32(9)[0].B, 255 * 5 / 6);
  TRef<TDirectBitmap> N = MakeRef<TDirectBitmap>(1, 10, PF_BGRA8);
  // A last argument of 0 draws nothing, unlike the -1 above.
  FillVGradientList(N.Get(), Rect(0, 0, 1, 10), Rect(0, 0, 1, 10), Stops, 3, 0);
  EXPECT_EQ(N->Row32(0)[0].A, 0);
  TRef<TDirectBitmap> HL = MakeRef<TDirectBitmap>(10, 1, PF_BGRA8);
  // 99 is far more than the ten columns available, and the middle stop must still land on column
  // 4.
  FillHGradientList(HL.Get(), Rect(0, 0, 10, 1), Rect(0, 0, 10, 1), Stops, 3, 99);
  EXPECT_EQ(HL->Row32(0)[4].G, 255);
}

TEST(BitmapUtilsLines, OnePixelPerStep) {
  TRef<TDirectBitmap> B = MakeRef<TDirectBitmap>(5, 4, PF_BGRA8);
  Bmp32_DrawLine(B.Get(), {0, 0}, {3, 1}, CLA_WHITE);
  int32_t Set = 0;
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 5; ++X) Set += B->Row32(Y)[X].A == 255;
  // Both end points are drawn, so a line with a longest extent of 3 sets 4 pixels. The count rules
  // out extra pixels besides the four checked next.
  EXPECT_EQ(Set, 4);
  EXPECT_EQ(B->Row32(0)[0].A, 255);
  EXPECT_EQ(B->Row32(0)[1].A, 255);
  EXPECT_EQ(B->Row32(1)[2].A, 255);
  EXPECT_EQ(B->Row32(1)[3].A, 255);
  TRef<TDirectBitmap> P = MakeRef<TDirectBitmap>(5, 4, PF_BGRA8);
  Bmp32_DrawLine(P.Get(), {2, 2}, {2, 2}, CLA_WHITE);
  EXPECT_EQ(P->Row32(2)[2].A, 255);
  // The horizontal extent is 2147483747, which does not fit in 32 bits.
  Bmp32_DrawLine(P.Get(), {-100, 3}, {2147483647, 3}, CLA_WHITE);  // clipped, no overflow
  EXPECT_EQ(P->Row32(3)[4].A, 255);
}

TEST(BitmapUtilsHitTest, AlphaAndBounds) {
  auto* A = new TDirectBitmap(3, 2, PF_BGRA8);
  // The colour is black and the alpha just 1, so nothing but a non-zero alpha can make this pixel
  // count as a hit.
  A->Row32(1)[2] = FColorA(0, 0, 0, 1);
  TImage* I = AllocImageWrapper(A, true, u"a");
  EXPECT_EQ(ImageHitTest(I, 3, 0), 0);
  EXPECT_EQ(ImageHitTest(I, 2, 1), 1);
  EXPECT_EQ(ImageHitTest(I, 1, 1), 0);
  TImage* O = AllocImageWrapper(new TDirectBitmap(3, 2, PF_BGR8), true, u"o");
  // Three-byte pixels have no alpha, so each position within the bounds is a hit, even on pixels
  // that were never written.
  EXPECT_EQ(ImageHitTest(O, 1, 1), 1);
  EXPECT_EQ(ImageHitTest(O, -1, 1), 0);
  FreeImage(I);
  FreeImage(O);
}

TEST(BitmapUtilsAnimator, PhaseWeights) {
  auto Solid = [](TPixelFormat* PF, TFColorA C) {
    auto* B = new TDirectBitmap(2, 2, PF);
    B->FillRect(Rect(0, 0, 2, 2), C);
    return AllocImageWrapper(B, true, u"s");
  };
  TRef<TImageAnimator> A = MakeRef<TImageAnimator>();
  A->SetImage(0, Solid(PF_BGR8, FColorA(255, 0, 0, 255)), {0, 0}, true);
  A->SetPhase(0.5f);  // one slot only: nothing
  EXPECT_EQ(A->ResultBitmap, nullptr);
  // The 2 x 2 images at (0, 0) and (1, 1) together span 3 x 3, hence the width of 3 below. They
  // overlap at (1, 1) alone.
  A->SetImage(1, Solid(PF_BGRA8, FColorA(0, 0, 255, 255)), {1, 1}, true);
  A->Cyclic = true;
  A->SetPhase(0.5f);
  ASSERT_NE(A->ResultBitmap, nullptr);
  EXPECT_EQ(A->ResultBitmap->Width, 3);
  EXPECT_EQ(A->Origin, (TPoint{0, 0}));
  EXPECT_EQ(A->ResultBitmap->Row32(1)[1].B, 255);  // weight 256 to slot 1
  EXPECT_EQ(A->ResultBitmap->Row32(1)[1].R, 0);
  // Slot 0 alone covers this pixel, and its weight is 0 here, so the result is fully transparent.
  EXPECT_EQ(A->ResultBitmap->Row32(0)[0].A, 0);
  ASSERT_NE(A->ResultImage, nullptr);
  A->Cyclic = false;
  A->Smooth = true;
  A->SetPhase(0.25f);  // smoothed to 0.125: weight 32
  // Blue is 255 x 32 >> 8 = 31 and red 255 x 224 >> 8 = 223; the weights add up to 256.
  EXPECT_EQ(A->ResultBitmap->Row32(1)[1].B, 255 * 32 >> 8);
  EXPECT_EQ(A->ResultBitmap->Row32(1)[1].R, 255 * 224 >> 8);
  EXPECT_EQ(A->ResultBitmap->Row32(0)[0].R, 255 * 224 >> 8);
  // The unique image must have its own pixels: after the next SetPhase it still shows red 223
  // while the animator's result has moved on. It is released separately at the end.
  TImage* U = A->GetUniqueImage();
  ASSERT_NE(U, nullptr);
  A->Smooth = false;
  // A phase beyond 1 leaves nothing of slot 0, so red at (0, 0) drops to 0.
  A->SetPhase(2.0f);
  EXPECT_EQ(GetDirectBitmap(U)->Row32(0)[0].R, 255 * 224 >> 8);
  EXPECT_EQ(A->ResultBitmap->Row32(0)[0].R, 0);
  FreeImage(U);
}

TEST(BitmapUtilsAlphaDraw, BlendsOverThreeBytePixels) {
  TRef<TDirectBitmap> D = MakeRef<TDirectBitmap>(3, 2, PF_BGR8);
  D->FillRect(Rect(0, 0, 3, 2), FColorA(0, 0, 200, 255));
  TRef<TDirectBitmap> S = MakeRef<TDirectBitmap>(2, 2, PF_BGRA8);
  S->FillRect(Rect(0, 0, 2, 2), FColorA(0, 0, 50, 128));
  // The rectangle runs past the target's right edge, and the source is read from (1, 1), its last
  // pixel. That leaves a single pixel to blend, target (2, 0): 200 - 150 x 128 / 256 = 125. Row 1
  // would need source row 2, which does not exist.
  DirectBitmap_BGRA8_To_BRG8_AlphaDraw(D.Get(), S.Get(), Rect(2, 0, 4, 2), {1, 1});
  EXPECT_EQ(D->Row24(0)[2].B, 200 + (50 - 200) * 128 / 256);
  EXPECT_EQ(D->Row24(1)[2].B, 200);
  EXPECT_EQ(D->Row24(0)[1].B, 200);
}

}  // namespace
