// The clock and broom transitions into a recording grid: their phases,
// turning sense, reversal and the move from the reference rectangle into
// the frame.
#include <gtest/gtest.h>

#include <cmath>

#include "RecordingTiles.h"
#include "slideshow/engine/KivTypes.h"
#include "slideshow/transitions/BroomEffect.h"
#include "slideshow/transitions/ClockEffect.h"
#include "slideshow/transitions/FilterSelection.h"

namespace {

constexpr double SweepTestPi = 3.14159265358979323846;

std::vector<float> SweepAlpha(TDrawFilter& F, double T, int W, int H, std::string* Log = nullptr) {
  TRef<TRecController> C = MakeRef<TRecController>();
  C->Init({0, float(W)}, {0, float(H)});
  C->Viewport = {0, 0, W, H};
  F.SetPhaseOffs(float(T * F.MaxPhase));
  F.GenPhase(C.Get());
  if (Log) *Log = C->Log;
  return RasterAlpha(C->Tris, W, H);
}

TEST(ClockEffect, QuarterTurnShowsTheSweptQuadrant) {
  for (const bool Mirror : {false, true}) {
    TRef<TClockEffect> Fr = MakeRef<TClockEffect>(0.5f, 0.5f, Mirror);
    TClockEffect& F = *Fr;
    F.Init({0, 0, 120, 80}, 1000, 6);
    const std::vector<float> A = SweepAlpha(F, 0.25, 120, 80);
    // Away from the bands: the top right quadrant (top left mirrored)
    // shows the incoming slide, the rest not.
    const int Swept = Mirror ? 20 : 100, Other = Mirror ? 100 : 20;
    EXPECT_EQ(A[size_t(15 * 120 + Swept)], 255) << Mirror;
    EXPECT_EQ(A[size_t(15 * 120 + Other)], 0) << Mirror;
    EXPECT_EQ(A[size_t(65 * 120 + Swept)], 0) << Mirror;
    EXPECT_EQ(A[size_t(65 * 120 + Other)], 0) << Mirror;
    for (float V : A) ASSERT_GE(V, 0);  // all covered
  }
}

TEST(ClockEffect, PhaseEndsReverseAndNil) {
  TRef<TClockEffect> Fr = MakeRef<TClockEffect>(0.5f, 0.5f, false);
  TClockEffect& F = *Fr;
  F.Init({0, 0, 120, 80}, 1000, 6);
  F.GenPhase(nullptr);
  EXPECT_EQ(F.Arrow, nullptr);
  std::string Log;
  SweepAlpha(F, 0, 120, 80, &Log);
  EXPECT_EQ(Log, "B00tE");  // angle 0: nothing
  EXPECT_EQ(F.Arrow->HandAngle, 0);
  F.Reverse = true;  // the clock's phase does not turn round
  SweepAlpha(F, 0.5, 120, 80);
  EXPECT_FLOAT_EQ(F.Arrow->HandAngle, float(SweepTestPi - 0.000001));
  F.MaxPhase = 1000;
  F.SetPhaseOffs(1000);
  EXPECT_EQ(F.RelPhase(), 1);  // the full turn at the end
}

TEST(ClockEffect, PointsMovedIntoTheFrame) {
  TRef<TClockEffect> Fr = MakeRef<TClockEffect>(0.5f, 0.5f, false);
  TClockEffect& F = *Fr;
  F.Init({0, 0, 100, 50}, 1000, 4);
  const std::vector<float> Same = SweepAlpha(F, 0.3, 100, 50);
  // The same frame twice the size, placed at (20, 10) (a big pixel's centre
  // lies a quarter pixel off the small one's: a step within the bands).
  F.PlaceRect = {20, 10, 220, 110};
  const std::vector<float> Big = SweepAlpha(F, 0.3, 240, 120);
  for (int Y = 0; Y < 50; Y += 3)
    for (int X = 0; X < 100; X += 3)
      ASSERT_NEAR(Big[size_t((10 + 2 * Y + 1) * 240 + 20 + 2 * X + 1)], Same[size_t(Y * 100 + X)], 40) << X << "," << Y;
}

TEST(BroomEffect, KindsReverseAndMissingBroom) {
  TRef<TBroomEffect> Fr = MakeRef<TBroomEffect>(4 + 8, 10.0f);  // from the left, reversed
  TBroomEffect& F = *Fr;
  EXPECT_TRUE(F.Reverse);
  EXPECT_EQ(F.Kind, 4);
  F.Init({0, 0, 120, 80}, 1000, 6);
  std::vector<float> A = SweepAlpha(F, 0, 120, 80);
  ASSERT_NE(F.Broom, nullptr);
  EXPECT_FLOAT_EQ(F.Broom->SweepPos, F.StartPos + F.PosRange);  // runs from the end back
  for (float V : A) ASSERT_NEAR(V, 255, 8);
  A = SweepAlpha(F, 1, 120, 80);
  EXPECT_FLOAT_EQ(F.Broom->SweepPos, F.StartPos);
  for (float V : A) ASSERT_NEAR(V, 0, 8);

  TRef<TBroomEffect> Fwdr = MakeRef<TBroomEffect>(1, 10.0f);  // from above
  TBroomEffect& Fwd = *Fwdr;
  Fwd.Init({0, 0, 120, 80}, 1000, 0);
  A = SweepAlpha(Fwd, 0.5, 120, 80);
  // The left part swept first (clockwise from the pivot above).
  EXPECT_EQ(A[size_t(40 * 120 + 5)], 0);
  EXPECT_EQ(A[size_t(40 * 120 + 115)], 255);

  TBroomEffect None(0, 10);
  None.Init({0, 0, 120, 80}, 1000, 6);
  std::string Log;
  SweepAlpha(None, 0.5, 120, 80, &Log);
  EXPECT_EQ(None.Broom, nullptr);
  EXPECT_EQ(Log, "B00tE");
  None.AddTransTriangle({}, {}, {});  // dropped
  None.GenPhase(nullptr);
}

TEST(SweepSelection, HourHandRows) {
  const auto Make = [](std::initializer_list<int> Set, float Fp0) {
    TRef<TKivEffect> E = MakeRef<TKivEffect>(2);
    E->Flags.assign(11, false);
    for (int I : Set) E->Flags[size_t(I)] = true;
    E->FloatParams = {Fp0};
    return GetEffectFilter({0, 0, 200, 100}, E.Get(), 1000, 0.05, nullptr);
  };
  TDrawFilter* F = Make({6, 2}, 0.1f);  // the clock wins
  auto* C = dynamic_cast<TClockEffect*>(F);
  ASSERT_NE(C, nullptr);
  EXPECT_FALSE(C->Mirrored);
  TRefObject::Free(F);
  F = Make({6, 1}, 0.1f);
  ASSERT_NE(dynamic_cast<TClockEffect*>(F), nullptr);
  EXPECT_TRUE(dynamic_cast<TClockEffect*>(F)->Mirrored);
  TRefObject::Free(F);
  const int Kinds[8] = {8, 1, 5, 4, 2, 7, 3, 6};
  const int Flags[8] = {2, 3, 4, 5, 7, 8, 9, 10};
  for (int I = 0; I < 8; ++I)
    for (const bool Rev : {false, true}) {
      F = Rev ? Make({1, Flags[I]}, 0.2f) : Make({Flags[I]}, 0.2f);
      auto* B = dynamic_cast<TBroomEffect*>(F);
      ASSERT_NE(B, nullptr) << I;
      EXPECT_EQ(B->Kind, Kinds[I]) << I;
      EXPECT_EQ(B->Reverse, Rev) << I;
      EXPECT_FLOAT_EQ(B->PivotOffset, 30) << I;  // (200 + 100) / 2 x 0.2
      TRefObject::Free(F);
    }
  EXPECT_EQ(Make({1}, 0.2f), nullptr);  // no direction
}

}  // namespace
