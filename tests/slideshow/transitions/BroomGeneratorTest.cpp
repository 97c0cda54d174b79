// The broom's fan: pivots and intervals of the eight brooms, the weights at
// the ends of the interval, the fan's steps and the wrapping of the broom
// from below.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "RecordingTiles.h"
#include "slideshow/transitions/BroomGenerator.h"

namespace {

constexpr double BroomTestPi = 3.14159265358979323846;

std::vector<TRecTri> BroomTris(TBroom& Br, float P) {
  std::vector<TRecTri> Out;
  Br.OnTriangle = [&Out](const TFloatPointV& A, const TFloatPointV& B, const TFloatPointV& C) {
    TRecTri T;
    T.P[0] = PointInfoOfV(A);
    T.P[1] = PointInfoOfV(B);
    T.P[2] = PointInfoOfV(C);
    Out.push_back(T);
  };
  Br.Generator(P);
  return Out;
}

using TBroomMake = std::function<std::unique_ptr<TBroom, void (*)(TBroom*)>(const TBD&, float, float)>;

template <class C>
TBroomMake BroomOf() {
  return [](const TBD& B, float R, float E) {
    return std::unique_ptr<TBroom, void (*)(TBroom*)>(new C(B, R, E), [](TBroom* X) { TRefObject::Free(X); });
  };
}

struct TBroomCase {
  const char* Name;
  TBroomMake Make;
  double Px, Py, D, From, To;  // From without the edge angle
};

std::vector<TBroomCase> BroomCases(double L, double T, double W, double H, double R) {
  const double Pi = BroomTestPi, Dc = std::sqrt((W / 2 + R) * (W / 2 + R) + (H / 2 + R) * (H / 2 + R));
  return {
      {"up", BroomOf<TBroomUp>(), L + W / 2, T - R, H / 2 + R, Pi / 2 + std::atan(2 * R / W), 3 * Pi / 2 - std::atan(2 * R / W)},
      {"right", BroomOf<TBroomRight>(), L + W + R, T + H / 2, W / 2 + R, Pi + std::atan(2 * R / H), 2 * Pi - std::atan(2 * R / H)},
      {"down", BroomOf<TBroomDown>(), L + W / 2, T + H + R, H / 2 + R, 3 * Pi / 2 + std::atan(2 * R / W), 5 * Pi / 2 - std::atan(2 * R / W)},
      {"left", BroomOf<TBroomLeft>(), L - R, T + H / 2, W / 2 + R, std::atan(2 * R / H), Pi - std::atan(2 * R / H)},
      {"up_right", BroomOf<TBroomUpRight>(), L + W + R, T - R, Dc, Pi + std::atan(R / (H + R)), 3 * Pi / 2 - std::atan(R / (W + R))},
      {"down_right", BroomOf<TBroomDownRight>(), L + W + R, T + H + R, Dc, 3 * Pi / 2 + std::atan(R / (W + R)), 2 * Pi - std::atan(R / (H + R))},
      {"down_left", BroomOf<TBroomDownLeft>(), L - R, T + H + R, Dc, std::atan(R / (H + R)), Pi / 2 - std::atan(R / (W + R))},
      {"up_left", BroomOf<TBroomUpLeft>(), L - R, T - R, Dc, Pi / 2 + std::atan(R / (W + R)), Pi - std::atan(R / (H + R))},
  };
}

TEST(BroomGenerator, PivotsAndIntervals) {
  EXPECT_EQ(TBroom::Step, 0.0062831854f);
  for (const TBroomCase& C : BroomCases(10, 20, 200, 100, 30)) {
    auto Br = C.Make({20, 100, 10, 200}, 30, 12);
    const double E = 2 * std::atan(6 / C.D);
    EXPECT_FLOAT_EQ(Br->PivotX, float(C.Px)) << C.Name;
    EXPECT_FLOAT_EQ(Br->PivotY, float(C.Py)) << C.Name;
    EXPECT_FLOAT_EQ(Br->EdgeAngle, float(E)) << C.Name;
    float F = 0, T = 0;
    Br->GetPositionInterval(F, T);
    EXPECT_NEAR(F, C.From - E, 1e-6) << C.Name;
    EXPECT_NEAR(T, C.To, 1e-6) << C.Name;
    EXPECT_FLOAT_EQ(Br->GetCenterX(), float(C.Px / 200)) << C.Name;
    EXPECT_FLOAT_EQ(Br->GetCenterY(), float(C.Py / 100)) << C.Name;
    EXPECT_EQ(Br->WrapAngles, std::string(C.Name) == "down") << C.Name;
  }
}

TEST(BroomGenerator, WholeRectangleAtTheEndsOfTheInterval) {
  // A small offset and a large one (whose corners lie beyond W + H + r).
  for (const float R : {20.0f, 400.0f})
    for (const TBroomCase& C : BroomCases(0, 0, 120, 80, R)) {
      auto Br = C.Make({0, 80, 0, 120}, R, 10);
      for (const bool AtFrom : {true, false}) {
        const std::vector<float> A = RasterAlpha(BroomTris(*Br, AtFrom ? Br->PosFrom : Br->PosTo), 120, 80);
        const float Want = AtFrom ? 255 : 0;
        size_t Exact = 0;
        for (float V : A) {
          ASSERT_GE(V, 0) << C.Name << " " << R << ": a pixel uncovered";
          // Next to the first (last) corner's direction a fan triangle
          // blends in the neighbouring step's weight.
          ASSERT_NEAR(V, Want, 8) << C.Name << " " << R;
          Exact += V == Want;
        }
        EXPECT_GE(Exact, A.size() * 99 / 100) << C.Name << " " << R;
      }
    }
}

TEST(BroomGenerator, FanStepsEndAtTheFullTurn) {
  TBroomLeft Br({0, 80, 0, 120}, 20, 10);
  const auto Angle = [&Br](const TPointInfo& P) {
    double A = std::atan2(P.Point.X - Br.PivotX, Br.PivotY - P.Point.Y);
    return A < 0 ? A + 2 * BroomTestPi : A;
  };
  bool Shortened = false;
  // Positions whose soft edge starts on and off the coarse grid of steps.
  for (float P = 1.0f; P < 1.1f; P += 0.0125f) {
    const std::vector<TRecTri> T = BroomTris(Br, P);
    ASSERT_GT(T.size(), 100u);
    EXPECT_NEAR(Angle(T.front().P[2]), 0, 1e-5);
    for (size_t I = 1; I < T.size(); ++I) {
      ASSERT_EQ(T[I].P[2].Point.X, T[I - 1].P[1].Point.X) << I;  // each step starts where the last ended
      ASSERT_EQ(T[I].P[2].Point.Y, T[I - 1].P[1].Point.Y) << I;
    }
    const double Last = Angle(T.back().P[1]);  // index 1000: the full turn
    EXPECT_TRUE(Last < 1e-4 || Last > 2 * BroomTestPi - 1e-4) << Last;
    const double Span = 2 * BroomTestPi - Angle(T.back().P[2]);
    EXPECT_LT(Span, 10 * TBroom::Step + 1e-4);
    Shortened |= Span < 9.5 * TBroom::Step;
  }
  EXPECT_TRUE(Shortened);
}

TEST(BroomGenerator, BroomFromBelowWrapsOnItsOwn) {
  TBroomDown Down({0, 80, 0, 120}, 20, 4);
  TBroomUp Up({0, 80, 0, 120}, 20, 4);  // made later: leaves the broom from below alone
  EXPECT_TRUE(Down.WrapAngles);
  EXPECT_FALSE(Up.WrapAngles);
  // Half-way (12 o'clock above the pivot): the left half swept, the right
  // half not yet.
  const std::vector<float> A = RasterAlpha(BroomTris(Down, float(2 * BroomTestPi)), 120, 80);
  for (int Y = 0; Y < 80; Y += 7) {
    EXPECT_EQ(A[size_t(Y * 120 + 10)], 0) << Y;
    EXPECT_EQ(A[size_t(Y * 120 + 110)], 255) << Y;
  }
}

}  // namespace
