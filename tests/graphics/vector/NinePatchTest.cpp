// Nine-patches: grids, corner copies, stretched cells against a reference,
// one-colour centres, recolouring, clipping and composed images.
#include "graphics/vector/NinePatch.h"

#include <gtest/gtest.h>

#include "graphics/core/Bitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"

namespace {

// A 9 x 9 opaque patch whose pixel (x, y) has blue x x 20 and green y x 20.
TRef<TDirectBitmap> NinePatchSource(bool MonoCentre) {
  TRef<TDirectBitmap> B = MakeRef<TDirectBitmap>(9, 9, PF_BGRA8);
  for (int32_t Y = 0; Y < 9; ++Y)
    for (int32_t X = 0; X < 9; ++X) {
      // Columns and rows 3 to 5 are the middle cell once borders of 3 are cut off.
      const bool Centre = X >= 3 && X < 6 && Y >= 3 && Y < 6;
      // The centre's 7 is not a multiple of 20, so it cannot be mistaken for the position pattern
      // around it.
      B->Row32(Y)[X] = MonoCentre && Centre ? FColorA(7, 7, 7, 255) : TFColorA{uint8_t(X * 20), uint8_t(Y * 20), 1, 255};
    }
  return B;
}

TEST(NinePatchGrid, LinesWhenBordersFitAndWhenNot) {
  int32_t L[4];
  Get9PatchGrid(0, 30, 3, 3, L);
  EXPECT_EQ((std::vector<int32_t>{L[0], L[1], L[2], L[3]}), (std::vector<int32_t>{0, 3, 27, 30}));
  // Borders of 3 + 3 do not fit into 4, so the two inner lines meet in the middle at 2 and the
  // stretched band is empty.
  Get9PatchGrid(0, 4, 3, 3, L);
  EXPECT_EQ((std::vector<int32_t>{L[0], L[1], L[2], L[3]}), (std::vector<int32_t>{0, 2, 2, 4}));
  Get9PatchGrid(5, 6, -3, -9, L);  // negative borders stay inside
  EXPECT_GE(L[1], 5);
  EXPECT_LE(L[2], 6);
}

TEST(NinePatchDraw, CornersCopiedEdgesAndCentreStretched) {
  TRef<TDirectBitmap> Src = NinePatchSource(false);
  T9Patch P;
  Init9Patch(P, Src.Get(), 3, 3, 3, 3);
  // The centre has several colours here, so the one-colour flag must not be set.
  EXPECT_EQ(P.Flags, 0);
  EXPECT_EQ(P.Rect, Rect(0, 0, 9, 9));
  TRef<TDirectBitmap> D = MakeRef<TDirectBitmap>(30, 12, PF_BGRA8);
  Draw9PatchBitmap(D.Get(), Rect(0, 0, 30, 12), P);
  // Corners unscaled.
  for (const auto& [DX, DY, SX, SY] : std::vector<std::tuple<int, int, int, int>>{
           {0, 0, 0, 0}, {27, 0, 6, 0}, {0, 9, 0, 6}, {27, 9, 6, 6}})
    for (int32_t Y = 0; Y < 3; ++Y)
      for (int32_t X = 0; X < 3; ++X) {
        // Target and source corners advance in step, one pixel for one pixel, in both directions.
        EXPECT_EQ(D->Row32(DY + Y)[DX + X].B, (SX + X) * 20);
        EXPECT_EQ(D->Row32(DY + Y)[DX + X].G, (SY + Y) * 20);
      }
  // The top edge: source columns 3..5 stretched over 24 columns, checked
  // against the interpolation computed here in double precision.
  for (int32_t X = 3; X < 27; ++X) {
    // The first and last target columns fall exactly on the first and last source columns: X = 3
    // gives T = 0 and blue 60, X = 26 gives T = 2 and blue 100. The tolerance of 1 covers rounding
    // to whole values.
    const double T = double(X - 3) / 23.0 * 2.0;
    const double Want = 60 + T * 20;
    EXPECT_NEAR(D->Row32(1)[X].B, Want, 1.0) << X;
    EXPECT_EQ(D->Row32(1)[X].G, 20);
  }
  EXPECT_EQ(D->Row32(3)[3].B, 60);
  // The last pixel of the centre cell, target (26, 8), falls on source (5, 5), so both channels
  // are 5 x 20 = 100.
  EXPECT_EQ(D->Row32(8)[26].B, 100);
  EXPECT_EQ(D->Row32(8)[26].G, 100);
  Free9Patch(P);
  EXPECT_EQ(P.Bitmap, nullptr);
}

TEST(NinePatchDraw, SmallTargetShowsOnlyReducedCorners) {
  TRef<TDirectBitmap> Src = NinePatchSource(false);
  T9Patch P;
  Init9Patch(P, Src.Get(), 3, 3, 3, 3);
  TRef<TDirectBitmap> D = MakeRef<TDirectBitmap>(4, 4, PF_BGRA8);
  Draw9PatchBitmap(D.Get(), Rect(0, 0, 4, 4), P);
  // The grid lines are 0, 2, 2, 4, so each three-pixel corner shrinks to two pixels that show its
  // first and last column. The middle columns 3 to 5 vanish.
  const int32_t Cols[4] = {0, 2, 6, 8};
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 4; ++X) {
      EXPECT_EQ(D->Row32(Y)[X].B, Cols[X] * 20) << X << "," << Y;
      EXPECT_EQ(D->Row32(Y)[X].G, Cols[Y] * 20) << X << "," << Y;
    }
  Free9Patch(P);
}

TEST(NinePatchDraw, ClippedCellShowsTheSamePixels) {
  TRef<TDirectBitmap> Src = NinePatchSource(false);
  T9Patch P;
  Init9Patch(P, Src.Get(), 3, 3, 3, 3);
  TRef<TDirectBitmap> Full = MakeRef<TDirectBitmap>(30, 20, PF_BGRA8);
  Draw9PatchBitmap(Full.Get(), Rect(0, 0, 30, 20), P);
  TRef<TDirectBitmap> Part = MakeRef<TDirectBitmap>(30, 20, PF_BGRA8);
  // The clip lies wholly inside the stretched centre, which spans 3 to 27 by 3 to 17.
  // Interpolation therefore has to count from the cell's edge; counting from the clip's edge would
  // shift the colours.
  const TRect Clip = Rect(10, 7, 22, 15);
  Draw9PatchBitmapEx(Part.Get(), Rect(0, 0, 30, 20), Clip, P);
  for (int32_t Y = 0; Y < 20; ++Y)
    for (int32_t X = 0; X < 30; ++X) {
      const TFColorA A = Part->Row32(Y)[X];
      if (PtInRect(Clip, X, Y)) {
        const TFColorA F = Full->Row32(Y)[X];
        EXPECT_TRUE(A.B == F.B && A.G == F.G && A.A == F.A) << X << "," << Y;
      } else {
        EXPECT_EQ(A.A, 0);
      }
    }
  // Drawn partly off the bitmap (cut on the left and top): the same again.
  TRef<TDirectBitmap> Off = MakeRef<TDirectBitmap>(20, 12, PF_BGRA8);
  // The rectangle is again 30 x 20, moved by (-10, -8), so target (X, Y) must equal pixel (X + 10,
  // Y + 8) of the full drawing.
  Draw9PatchBitmap(Off.Get(), Rect(-10, -8, 20, 12), P);
  for (int32_t Y = 0; Y < 12; ++Y)
    for (int32_t X = 0; X < 20; ++X) EXPECT_EQ(Off->Row32(Y)[X].B, Full->Row32(Y + 8)[X + 10].B) << X << "," << Y;
  Free9Patch(P);
}

TEST(NinePatchDraw, OneColourCentres) {
  TRef<TDirectBitmap> Src = NinePatchSource(true);
  T9Patch P;
  Init9Patch(P, Src.Get(), 3, 3, 3, 3);
  EXPECT_EQ(P.Flags, pf_monocenter);
  TRef<TDirectBitmap> D = MakeRef<TDirectBitmap>(20, 20, PF_BGRA8);
  Draw9PatchBitmap(D.Get(), Rect(0, 0, 20, 20), P);
  EXPECT_EQ(D->Row32(10)[10].B, 7);
  EXPECT_EQ(D->Row32(10)[10].A, 255);
  // A fully transparent one-colour centre draws nothing.
  for (int32_t Y = 3; Y < 6; ++Y)
    for (int32_t X = 3; X < 6; ++X) Src->Row32(Y)[X] = FColorA(9, 9, 9, 0);
  T9Patch T;
  Init9Patch(T, Src.Get(), 3, 3, 3, 3);
  EXPECT_EQ(T.Flags, pf_monocenter);
  TRef<TDirectBitmap> E = MakeRef<TDirectBitmap>(20, 20, PF_BGRA8);
  E->FillRect(Rect(0, 0, 20, 20), FColorA(0, 0, 50, 255));
  Draw9PatchBitmap(E.Get(), Rect(0, 0, 20, 20), T);
  EXPECT_EQ(E->Row32(10)[10].B, 50);
  // Skipping the centre must not skip the rest: the source corner has blue 0, which replaces the
  // background's 50.
  EXPECT_NE(E->Row32(0)[0].B, 50);
  Free9Patch(P);
  Free9Patch(T);
}

TEST(NinePatchColors, ReplaceKeepsAlpha) {
  TRef<TDirectBitmap> Src = MakeRef<TDirectBitmap>(3, 1, PF_BGRA8);
  Src->Row32(0)[0] = FColorA(255, 0, 0, 128);
  Src->Row32(0)[1] = FColorA(0, 255, 0, 255);
  Src->Row32(0)[2] = FColorA(1, 2, 3, 255);
  T9Patch P;
  Init9Patch(P, Src.Get(), 1, 0, 1, 0);
  const TFColor Old[3] = {FColor(255, 0, 0), FColor(1, 2, 3), FColor(0, 255, 0)};
  const TFColor New[2] = {FColor(0, 0, 255), FColor(9, 9, 9)};
  // With three old and two new colours the shorter list decides, so green, the third old colour,
  // stays. The last argument 0 sets no further limit.
  Replace9PatchColors(P, Old, 3, New, 2, 0);  // two pairs
  EXPECT_EQ(P.Bitmap->Row32(0)[0].B, 255);
  EXPECT_EQ(P.Bitmap->Row32(0)[0].R, 0);
  EXPECT_EQ(P.Bitmap->Row32(0)[0].A, 128);
  EXPECT_EQ(P.Bitmap->Row32(0)[1].G, 255);  // third pair not used
  EXPECT_EQ(P.Bitmap->Row32(0)[2].R, 9);
  // The lists are swapped to map back. The limit of 1 turns blue into red again but leaves the 9s
  // of the second pair.
  Replace9PatchColors(P, New, 2, Old, 3, 1);  // count 1: only the first pair
  EXPECT_EQ(P.Bitmap->Row32(0)[0].R, 255);
  EXPECT_EQ(P.Bitmap->Row32(0)[2].R, 9);
  Free9Patch(P);
}

TEST(NinePatchImages, ListsAndEmptyPatches) {
  T9PatchList L;
  TRef<TDirectBitmap> Src = NinePatchSource(true);
  for (int32_t I = 0; I < 5; ++I) EXPECT_EQ(Alloc9PatchListItem(L), I);
  // Storage grows ahead of use: five patches are handed out from eight items. Count, not the size
  // of Items, tells how many are in use.
  EXPECT_EQ(L.Items.size(), 8u);
  Init9PatchEx(L.Items[0], Src.Get(), Rect(0, 0, 9, 9), 3, 3, 3, 3);
  // Without a bitmap the patch becomes empty, with a null rectangle, and the list can still be
  // drawn with it inside.
  Init9Patch(L.Items[1], nullptr, 1, 1, 1, 1);
  EXPECT_EQ(L.Items[1].Bitmap, nullptr);
  EXPECT_EQ(L.Items[1].Rect, NullRect);
  EXPECT_EQ(Get9PatchListImage(0, 5, L), nullptr);
  TImage* I = Get9PatchListImage(12, 10, L);
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->Width(), 12);
  // In a 12 x 10 image the centre cell spans 3 to 9 by 3 to 7, so (6, 5) shows the one-colour
  // centre.
  EXPECT_EQ(GetDirectBitmap(I)->Row32(5)[6].B, 7);
  FreeImage(I);
  TImage* N = Get9PatchImage(6, 6, L.Items.data(), L.Count, 1, u"named");
  EXPECT_EQ(N->Params.FileName, u"named");
  FreeImage(N);
  Free9PatchList(L);
  EXPECT_EQ(L.Count, 0);
  // Freeing the list resets Count and clears the bitmaps, but the items themselves can still be
  // read.
  EXPECT_EQ(L.Items[0].Bitmap, nullptr);
}

}  // namespace
