// The curling transition into a recording grid: the roll's directions and
// strip widths, its phase ends, the back colour and the selection's row.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "RecordingTiles.h"
#include "slideshow/engine/KivTypes.h"
#include "slideshow/transitions/FilterSelection.h"
#include "slideshow/transitions/RollEffect2.h"

namespace {

// A 200 x 100 page cut into two cells at 100, so the roll has to cross a cell border.
TRef<TRecController> RollGrid() {
  TRef<TRecController> C = MakeRef<TRecController>();
  C->Init({0, 100, 200}, {0, 100});
  C->Viewport = {0, 0, 200, 100};
  return C;
}

// Directions with the same roller direction come in pairs, such as 1 and 7 or 2 and 8. The member
// above 4 is the reversed one, in both modes.
TEST(RollEffect, DirectionsAndSteps) {
  const int32_t Straight[8] = {1, 4, 2, 3, 2, 3, 1, 4}, Diag[8] = {5, 7, 8, 6, 8, 6, 5, 7};
  for (int32_t D = 1; D <= 8; ++D) {
    EXPECT_EQ(TRollEffect2(14, D).RollerDirection(), Straight[D - 1]) << D;
    EXPECT_EQ(TRollEffect2(15, D).RollerDirection(), Diag[D - 1]) << D;
    EXPECT_EQ(TRollEffect2(14, D).Reverse, D > 4) << D;
  }
  // The strip width grows with the radius but stays within 3 to 8: 40 gives 4, 20 and 0 both give
  // 3, and 100 and 250 both give 8. NeedRoller also writes the radius back, raised to at least 2.
  for (const auto& [Radius, Step] : {std::pair{100, 8}, std::pair{250, 8}, std::pair{40, 4}, std::pair{20, 3},
                                     std::pair{0, 3}}) {
    TRef<TRollEffect2> F = MakeRef<TRollEffect2>(14, 1);
    F->Radius = Radius;
    F->NeedRoller({0, 0, 200, 100});
    EXPECT_EQ(F->Roller->Step, Step) << Radius;
    EXPECT_EQ(F->Radius, std::max(Radius, 2));
  }
  // The reversed variant runs the same interval backwards.
  TRef<TRollEffect2> A = MakeRef<TRollEffect2>(14, 1), B = MakeRef<TRollEffect2>(14, 7);
  A->Radius = B->Radius = 20;
  A->NeedRoller({0, 0, 200, 100});
  B->NeedRoller({0, 0, 200, 100});
  EXPECT_EQ(A->StartPos, B->StopPos);
  EXPECT_EQ(A->StopPos, B->StartPos);
}

TEST(RollEffect, RolledAtTheStartFlatAtTheEnd) {
  for (const bool Is3D : {false, true}) {
    TRef<TRollEffect2> F = MakeRef<TRollEffect2>(14, 1);
    F->Radius = 20;
    F->Is3D = Is3D;
    F->DepthScale = 0.5f;
    F->Init({0, 0, 200, 100}, 1000, 0);
    F->GenPhase(nullptr);
    // Phase 0: the whole page rolled up at the left edge.
    TRef<TRecController> C = RollGrid();
    F->SetPhaseOffs(0);
    F->GenPhase(C.Get());
    // Without this an empty recording would pass the loop below.
    ASSERT_FALSE(C->Tris3D.empty());
    for (const TRec3DTri& T : C->Tris3D)
      for (const T3DPointInfo& P : T.Dst) ASSERT_LE(P.Point.X, 0.01) << Is3D;
    // Phase 1: flat, every point onto itself at full light.
    C = RollGrid();
    F->SetPhaseOffs(1000);
    F->GenPhase(C.Get());
    double Area = 0;
    for (const TRec3DTri& T : C->Tris3D) {
      // Src holds the place on the page and Dst where it lands. At the end they must agree with no
      // height left, and the value of 255 means no shading remains.
      for (int I = 0; I < 3; ++I) {
        ASSERT_NEAR(T.Dst[I].Point.X, T.Src[I].Point.X, 1e-3);
        ASSERT_NEAR(T.Dst[I].Point.Y, T.Src[I].Point.Y, 1e-3);
        ASSERT_NEAR(T.Dst[I].Point.Z, 0, 1e-3);
        ASSERT_FLOAT_EQ(T.Src[I].Value, 255);
      }
      // Half the cross product is the triangle's area. The point checks alone would not notice a
      // missing strip or one drawn twice; a sum of 20000 source pixels does.
      Area += std::abs((double(T.Src[1].Point.X) - T.Src[0].Point.X) * (double(T.Src[2].Point.Y) - T.Src[0].Point.Y) -
                       (double(T.Src[2].Point.X) - T.Src[0].Point.X) * (double(T.Src[1].Point.Y) - T.Src[0].Point.Y)) /
              2;
    }
    EXPECT_NEAR(Area, 200 * 100, 0.5) << Is3D;
    // Both tiles drew, the one at the start edge first.
    EXPECT_EQ(C->Log.substr(0, 5), "B00tc");
  }
}

TEST(RollEffect, BackColourDarkensWhereThePageStandsUp) {
  TRef<TRollEffect2> F = MakeRef<TRollEffect2>(14, 1);
  F->Radius = 30;
  F->ColorBack = true;
  // Red is the lowest byte and is zero here, so it stays 0 at any shading, while blue starts at
  // 255 and serves as the measure of light.
  F->BackColor = IntToFColor(0xFF8000);  // blue 255, green 128
  F->Init({0, 0, 200, 100}, 1000, 0);
  TRef<TRecController> C = RollGrid();
  F->SetPhaseOffs(500);
  F->GenPhase(C.Get());
  ASSERT_FALSE(C->Colors3D.empty());
  uint8_t Darkest = 255;
  for (const TFColorA& K : C->Colors3D) {
    EXPECT_EQ(K.A, 255);
    EXPECT_EQ(K.R, 0);
    Darkest = std::min(Darkest, K.B);
  }
  // Integer arithmetic makes this 49, so the darkest blue has to lie between 47 and 51.
  EXPECT_NEAR(Darkest, 255 * 50 / 256, 2);  // at a quarter turn
}

// Flag 1 selects the straight mode with direction 5, which is above 4 and therefore reversed. The
// radius is a fraction of the page: 0.1 of 200 gives 20.
TEST(RollEffect, SelectionRow) {
  TRef<TKivEffect> E = MakeRef<TKivEffect>(9);
  E->Flags.assign(12, false);
  E->Flags[1] = true;
  E->IntParams = {1, 0x00FF00};
  E->FloatParams = {0.1f, 0.5f};
  auto* F = dynamic_cast<TRollEffect2*>(GetEffectFilter({0, 0, 200, 100}, E.Get(), 1000, 0, nullptr));
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->Mode, 14);
  EXPECT_EQ(F->Direction, 5);
  EXPECT_TRUE(F->Reverse);
  EXPECT_TRUE(F->FullTurn);
  EXPECT_EQ(F->Radius, 20);
  EXPECT_EQ(F->BackColor.G, 255);
  EXPECT_EQ(F->DepthScale, 0.5f);
  TRefObject::Free(F);
  E->Flags[1] = false;
  E->Flags[7] = true;  // a corner
  // An infinite radius must not reach the filter; the smallest radius, 2, is expected instead. The
  // effect is reused, so flag 1 was cleared to leave the corner as the only flag set.
  E->FloatParams = {std::numeric_limits<float>::infinity(), 0.5f};
  F = dynamic_cast<TRollEffect2*>(GetEffectFilter({0, 0, 200, 100}, E.Get(), 1000, 0, nullptr));
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->Mode, 15);
  EXPECT_EQ(F->Direction, 2);
  EXPECT_EQ(F->Radius, 2);
  TRefObject::Free(F);
}

}  // namespace
