// The flip and the swap into a recording grid: where their cards lie in
// 3-D, in which order the swap draws them and what the tiles receive.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "graphics/core/ColorTypes.h"

#include "RecordingTiles.h"
#include "slideshow/engine/KivTypes.h"
#include "slideshow/transitions/FilterSelection.h"
#include "slideshow/transitions/OverturnFilter.h"
#include "slideshow/transitions/TwoSlidesFilter.h"

namespace {

constexpr double CompPi = 3.14159265358979323846;

TRef<TRecController> CompGrid(std::vector<float> X, std::vector<float> Y) {
  TRef<TRecController> C = MakeRef<TRecController>();
  C->Init(X, Y);
  C->Viewport = {0, 0, int32_t(X.back()), int32_t(Y.back())};
  return C;
}

void CompRun(TDrawFilter& F, TEffController* C, double T) {
  F.SetPhaseOffs(float(T * F.MaxPhase));
  F.GenPhase(C);
}

TEST(CompoundEase, InAndOut) {
  EXPECT_DOUBLE_EQ(CompoundEase(0), 0);
  EXPECT_DOUBLE_EQ(CompoundEase(0.25), 0.125);
  EXPECT_DOUBLE_EQ(CompoundEase(0.5), 0.5);
  EXPECT_DOUBLE_EQ(CompoundEase(0.75), 0.875);
  EXPECT_DOUBLE_EQ(CompoundEase(1), 1);
  for (const TFColorA& C : CompoundBlack) EXPECT_TRUE(C.R == 0 && C.G == 0 && C.B == 0 && C.A == 255);
}

TEST(OverturnFilter, CardCornersOverTheTurn) {
  TOverturnFilter F(2, 0.5f, false, false);
  const TRect R{0, 0, 200, 100};
  T3DPointInfo C[4];
  F.MapHor2(R, 0, C, false);
  // Right-top, right-bottom, left-top, left-bottom, flat.
  const float Want[4][2] = {{200, 0}, {200, 100}, {0, 0}, {0, 100}};
  for (int I = 0; I < 4; ++I) {
    EXPECT_FLOAT_EQ(C[I].Point.X, Want[I][0]);
    EXPECT_FLOAT_EQ(C[I].Point.Y, Want[I][1]);
    EXPECT_FLOAT_EQ(C[I].Point.Z, 0);
  }
  // Half a turn: flat again and not mirrored.
  F.MapHor2(R, CompPi, C, false);
  for (int I = 0; I < 4; ++I) {
    EXPECT_NEAR(C[I].Point.X, Want[I][0], 1e-3);
    EXPECT_NEAR(C[I].Point.Z, 0, 1e-3);
  }
  F.MapVert2(R, 0, C, false);  // left-bottom, left-top, right-bottom, right-top
  const float WantV[4][2] = {{0, 100}, {0, 0}, {200, 100}, {200, 0}};
  for (int I = 0; I < 4; ++I) {
    EXPECT_FLOAT_EQ(C[I].Point.X, WantV[I][0]);
    EXPECT_FLOAT_EQ(C[I].Point.Y, WantV[I][1]);
  }
  // A quarter turn: edge-on at the centre line, one edge receding by
  // Depth x the half width.
  F.MapHor2(R, CompPi / 2 - 1e-9, C, false);
  for (int I = 0; I < 4; ++I) EXPECT_NEAR(C[I].Point.X, 100, 1e-3);
  EXPECT_NEAR(std::max(C[0].Point.Z, C[2].Point.Z), 100, 1e-3);
  EXPECT_NEAR(std::min(C[0].Point.Z, C[2].Point.Z), 0, 1e-3);
}

TEST(OverturnFilter, DepthSignAboutTheEdgeOrTheCentre) {
  const TRect R{0, 0, 200, 100};
  T3DPointInfo C[4];
  bool Negative = false;
  for (const bool Center : {false, true}) {
    TOverturnFilter F(1, 1, Center, false);
    for (double A = -CompPi; A <= CompPi; A += CompPi / 16) {
      for (int Hor = 0; Hor < 2; ++Hor) {
        if (Hor)
          F.MapHor2(R, A, C, Center);
        else
          F.MapVert2(R, A, C, Center);
        for (const T3DPointInfo& P : C) {
          if (!Center) {
            EXPECT_GE(P.Point.Z, 0) << A;
          }
          Negative |= P.Point.Z < -1;
        }
      }
    }
  }
  EXPECT_TRUE(Negative);  // about the centre one edge comes forward
}

TEST(OverturnFilter, AngleBrightnessAndTiles) {
  TOverturnFilter F(4, 1, false, false);
  F.Init({0, 0, 200, 100}, 1000, 0);
  CompRun(F, nullptr, 0.5);  // no controller: nothing
  F.SetPhaseOffs(250);
  EXPECT_NEAR(F.Angle(), CompPi / 4, 1e-6);
  TOverturnFilter S(4, 1, false, true);
  S.Init({0, 0, 200, 100}, 1000, 0);
  S.SetPhaseOffs(250);
  EXPECT_NEAR(S.Angle(), CompPi / 8, 1e-6);

  // A 2 x 2 grid of which PlaceRect covers only the left column.
  for (const auto& [T, Bright] : {std::pair{0.0, 255.0f}, std::pair{0.5, 100.0f}, std::pair{1.0, 255.0f}}) {
    TRef<TRecController> C = CompGrid({0, 100, 200}, {0, 50, 100});
    F.PlaceRect = {0, 0, 100, 100};
    CompRun(F, C.Get(), T);
    EXPECT_EQ(C->Log, "B00CCEB01CCEB10CCEB11CCE" "B00tcMMEB01tcMME") << T;
    ASSERT_EQ(C->Tris3D.size(), 4u);
    for (const TRec3DTri& Tr : C->Tris3D)
      for (int I = 0; I < 3; ++I) {
        EXPECT_EQ(Tr.Src[I].Value, Bright) << T;
        if (T != 0.5) {  // flat: each source point onto itself
          EXPECT_NEAR(Tr.Dst[I].Point.X, Tr.Src[I].Point.X, 1e-3);
          EXPECT_NEAR(Tr.Dst[I].Point.Y, Tr.Src[I].Point.Y, 1e-3);
          EXPECT_NEAR(Tr.Dst[I].Point.Z, 0, 1e-3);
        } else {  // edge-on about the horizontal centre line
          EXPECT_NEAR(Tr.Dst[I].Point.Y, 50, 1e-3);
        }
      }
  }
}

TEST(OverturnFilter, TileCornersFollowTheCard) {
  TOverturnFilter F(2, 1, false, false);
  T3DPointInfo Card[4], Tile[4];
  const TRect B{0, 0, 200, 100};
  F.MapHor2(B, 1.0, Card, false);
  TOverturnFilter::MapHorTile(Card, Tile, {100, 50, 200, 100}, B);
  // The right half of the card's lower half: from the centre line to the
  // card's right edge.
  EXPECT_FLOAT_EQ(Tile[0].Point.X, Card[0].Point.X);
  EXPECT_FLOAT_EQ(Tile[0].Point.Z, Card[0].Point.Z);
  EXPECT_NEAR(Tile[2].Point.X, 100, 1e-4);
  EXPECT_NEAR(Tile[2].Point.Z, (Card[0].Point.Z + Card[2].Point.Z) / 2, 1e-4);
  EXPECT_FLOAT_EQ(Tile[0].Point.Y, 50);
  EXPECT_FLOAT_EQ(Tile[3].Point.Y, 100);
  F.MapVert2(B, 1.0, Card, false);
  TOverturnFilter::MapVertTile(Card, Tile, {0, 0, 100, 50}, B);
  EXPECT_FLOAT_EQ(Tile[0].Point.X, 0);
  EXPECT_FLOAT_EQ(Tile[2].Point.X, 100);
  EXPECT_NEAR(Tile[0].Point.Y, 50, 1e-4);  // bottom of the tile on the centre line
  EXPECT_FLOAT_EQ(Tile[1].Point.Y, Card[1].Point.Y);
  EXPECT_FLOAT_EQ(Tile[1].Point.Z, Card[1].Point.Z);
}

// The x of the swap card's left edge of each run in a frame at phase T.
std::vector<float> SwapRuns(TTwoSlidesFilter& F, double T, std::string* Log = nullptr) {
  TRef<TRecController> C = CompGrid({0, 200}, {0, 100});
  F.RunCount = 0;
  std::vector<float> Left;
  for (int Run = 0; Run < 2; ++Run) {
    C->Tris3D.clear();
    CompRun(F, C.Get(), T);
    Left.push_back(C->Tris3D.at(0).Dst[0].Point.X);
    Left.push_back(C->Tris3D.at(0).Dst[0].Point.Z);
  }
  if (Log) *Log = C->Log;
  return Left;
}

TEST(TwoSlidesFilter, CardsApartAndTheirOrder) {
  TTwoSlidesFilter F(1, 0.5f, 0.25f, 30);
  F.Init({0, 0, 200, 100}, 1000, 0);
  EXPECT_FLOAT_EQ(F.Tilt, float(30.0f / 180 * float(CompPi)));
  std::string Log;
  // At t = 0 the first run (the incoming slide) lies at depth 0.5 H turned
  // by the full tilt about its leading edge, the second flat.
  std::vector<float> R = SwapRuns(F, 0, &Log);
  EXPECT_NEAR(R[0], 0, 1e-3);
  EXPECT_NEAR(R[1], 50 + 0 * std::sin(F.Tilt), 1e-3);  // the left edge leads for the negative offset
  EXPECT_NEAR(R[2], 0, 1e-3);
  EXPECT_NEAR(R[3], 0, 1e-3);
  // Black on the first run only; each card with its mirror image.
  EXPECT_EQ(Log, "B00CCE" "B00tcMMMME" "B00tcMMMME");
  // Half-way both are displaced by Shift x W in opposite senses and the
  // outgoing card (positive offset) comes first from t = 0.5 on.
  R = SwapRuns(F, 0.4999);
  EXPECT_LT(R[0], -49);
  EXPECT_GT(R[2], 49);
  R = SwapRuns(F, 0.5);
  EXPECT_NEAR(R[0], 50, 1e-3);
  EXPECT_NEAR(R[2], -50, 1e-3);
  // A vertical swap draws no mirror image.
  TTwoSlidesFilter V(3, 0.5f, 0.25f, 30);
  V.Init({0, 0, 200, 100}, 1000, 0);
  SwapRuns(V, 0.3, &Log);
  EXPECT_EQ(Log, "B00CCE" "B00tcMME" "B00tcMME");
  CompRun(V, nullptr, 0.5);  // no controller: nothing, no run counted
  EXPECT_EQ(V.RunCount, 2);
}

TEST(TwoSlidesFilter, MirrorFadesFromTheBottomEdge) {
  TTwoSlidesFilter F(2, 0, 0, 0);
  F.Init({0, 0, 200, 100}, 1000, 0);
  TRef<TRecController> C = CompGrid({0, 200}, {0, 100});
  CompRun(F, C.Get(), 0.2);
  ASSERT_EQ(C->Tris3D.size(), 4u);
  float MinY = 1e9, MaxY = -1e9;
  for (int T = 2; T < 4; ++T)
    for (int I = 0; I < 3; ++I) {
      const TRec3DTri& Tr = C->Tris3D[size_t(T)];
      if (Tr.Src[I].Point.Y == 100) {
        EXPECT_FLOAT_EQ(Tr.Src[I].Value, 128);
      }
      if (Tr.Src[I].Point.Y == 33) {
        EXPECT_NEAR(Tr.Src[I].Value, 0, 1);
      }
      EXPECT_GE(Tr.Src[I].Point.Y, 33);
      // Mirrored about the bottom edge (no movement or depth here).
      EXPECT_NEAR(Tr.Dst[I].Point.Y, 200 - Tr.Src[I].Point.Y, 1e-3);
      MinY = std::min(MinY, Tr.Dst[I].Point.Y);
      MaxY = std::max(MaxY, Tr.Dst[I].Point.Y);
    }
  EXPECT_FLOAT_EQ(MinY, 100);
  EXPECT_FLOAT_EQ(MaxY, 167);
}

TEST(CompoundSelection, NumbersReachTheFilters) {
  TRef<TKivEffect> E = MakeRef<TKivEffect>(11);
  E->Flags = {false, false, true, false};
  E->FloatParams = {0.5f, 0.25f, std::numeric_limits<float>::quiet_NaN()};
  auto* S = dynamic_cast<TTwoSlidesFilter*>(GetEffectFilter({0, 0, 200, 100}, E.Get(), 1000, 0, nullptr));
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->DepthFactor, 0.5f);
  EXPECT_EQ(S->Shift, 0.25f);
  EXPECT_FLOAT_EQ(S->Tilt, float(60.0f / 180 * float(CompPi)));  // not finite: the default
  TRefObject::Free(S);
  TRef<TKivEffect> O = MakeRef<TKivEffect>(10);
  O->Flags = {false, true, false, false, false, true};
  O->FloatParams = {0.75f};
  auto* F = dynamic_cast<TOverturnFilter*>(GetEffectFilter({0, 0, 200, 100}, O.Get(), 1000, 0, nullptr));
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->Direction, 4);
  EXPECT_EQ(F->Depth, 0.75f);
  EXPECT_TRUE(F->Smooth);
  TRefObject::Free(F);
  O->FloatParams = {std::numeric_limits<float>::infinity()};
  F = dynamic_cast<TOverturnFilter*>(GetEffectFilter({0, 0, 200, 100}, O.Get(), 1000, 0, nullptr));
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->Depth, 0.5f);  // not finite: the default
  TRefObject::Free(F);
}

}  // namespace
