// The page roll's geometry: directions, position intervals, the wrap onto
// the cylinder and the strips of straight and diagonal rolls.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "slideshow/transitions/RollTriangles.h"

namespace {

constexpr double RollTestPi = 3.14159265358979323846;

TRef<TRoller3> RollerOf(int32_t Dir, bool Is3D = false, float Depth = 1, float R = 20) {
  TRef<TRoller3> Ro = MakeRef<TRoller3>(0.0f, 0.0f, 200.0f, 100.0f, Dir, Is3D, Depth);
  Ro->SetRadius(R);
  Ro->MaxAngle = float(RollTestPi);
  Ro->LightMax = 255;
  Ro->LightMin = 50;
  Ro->Step = 4;
  return Ro;
}

TEST(Roller, DirectionsAndEdges) {
  const float D = 0.70710677f;
  const float Want[8][2] = {{1, 0}, {-1, 0}, {0, -1}, {0, 1}, {D, D}, {D, -D}, {-D, D}, {-D, -D}};
  for (int32_t I = 1; I <= 8; ++I) {
    TRef<TRoller3> Ro = RollerOf(I);
    EXPECT_EQ(Ro->DirX, Want[I - 1][0]) << I;
    EXPECT_EQ(Ro->DirY, Want[I - 1][1]) << I;
    EXPECT_EQ(Ro->StartX, Ro->DirX >= 0 ? 0 : 200) << I;
    EXPECT_EQ(Ro->StartY, Ro->DirY >= 0 ? 0 : 100) << I;
    EXPECT_EQ(Ro->StopX, Ro->DirX >= 0 ? 200 : 0) << I;
  }
  TRef<TRoller3> None = RollerOf(9);
  EXPECT_EQ(None->DirX, 0);
  EXPECT_EQ(None->DirY, 0);
  // A depth scale of 0 or not finite: flat.
  EXPECT_FALSE(RollerOf(1, true, 0)->Is3D);
  EXPECT_FALSE(RollerOf(1, true, std::nanf(""))->Is3D);
  EXPECT_TRUE(RollerOf(1, true, 0.5f)->Is3D);
}

TEST(Roller, PositionIntervals) {
  float S = 0, E = 0;
  RollerOf(1)->GetPositionInterval(S, E);
  EXPECT_FLOAT_EQ(S, -20);
  EXPECT_FLOAT_EQ(E, 200);
  RollerOf(3)->GetPositionInterval(S, E);  // up: from the bottom
  EXPECT_FLOAT_EQ(S, 120);
  EXPECT_FLOAT_EQ(E, 0);
  RollerOf(2, true)->GetPositionInterval(S, E);
  EXPECT_FLOAT_EQ(S, float(200 + 20 * RollTestPi / 2));
  EXPECT_FLOAT_EQ(E, 0);
  RollerOf(5)->GetPositionInterval(S, E);
  EXPECT_FLOAT_EQ(S, float(0 - ((100 - 200) / 2.0 + 20 / std::sqrt(2.0))));
  EXPECT_FLOAT_EQ(E, 200);
  RollerOf(8, true)->GetPositionInterval(S, E);
  EXPECT_FLOAT_EQ(S, float(200 + ((100 - 200) / 2.0 + 20 * RollTestPi / 2 / std::sqrt(2.0))));
  EXPECT_FLOAT_EQ(E, 0);
}

TEST(Roller, WrapOntoTheCylinder) {
  TRef<TRoller3> Ro = RollerOf(1);
  Ro->Pos = 100;
  // Before the line: unchanged.
  T3DPoint P = Ro->Map({80, 30});
  EXPECT_FLOAT_EQ(P.X, 80);
  EXPECT_FLOAT_EQ(P.Z, 0);
  // A quarter circumference past: at the top of the cylinder, R ahead.
  P = Ro->Map({float(100 + 20 * RollTestPi / 2), 30});
  EXPECT_NEAR(P.X, 120, 1e-3);
  EXPECT_FLOAT_EQ(P.Y, 30);  // across the roll unchanged
  // Half a circumference past: back on the line; further on back over the page.
  P = Ro->Map({float(100 + 20 * RollTestPi), 30});
  EXPECT_NEAR(P.X, 100, 1e-3);
  P = Ro->Map({float(100 + 20 * RollTestPi + 15), 30});
  EXPECT_NEAR(P.X, 85, 1e-3);
  // In 3-D the top of the cylinder lies 2 R towards the viewer, scaled.
  TRef<TRoller3> R3 = RollerOf(4, true, 0.5f);
  R3->Pos = 10;
  P = R3->Map({40, float(10 + 20 * RollTestPi)});
  EXPECT_NEAR(P.Y, 10, 1e-3);
  EXPECT_NEAR(P.Z, -0.5 * 40, 1e-3);
  // Once the line has passed the start edge the roll turns on about that
  // edge: continuous as the line crosses it, and the turned roll lies
  // beyond the edge towards the viewer.
  TRef<TRoller3> Rt = RollerOf(1, true, 0.5f);
  Rt->Pos = 0.001f;
  const T3DPoint Before = Rt->Map({30, 5});
  Rt->Pos = -0.001f;
  const T3DPoint After = Rt->Map({30, 5});
  EXPECT_NEAR(Before.X, After.X, 0.01);
  EXPECT_NEAR(Before.Z, After.Z, 0.01);
  Rt->Pos = float(-20 * RollTestPi / 2);  // a quarter turn past: the top of the roll at -R
  P = Rt->Map({float(20 * RollTestPi / 2), 5});
  EXPECT_NEAR(P.X, -20, 1e-3);
  EXPECT_NEAR(P.Z, -0.5 * 20, 1e-3);
  // The diagonal: at the flat end of the interval the stop corner (bottom
  // right) lies on the line and stays put.
  TRef<TRoller3> Dg = RollerOf(5);
  Dg->Pos = 200;
  P = Dg->Map({200, 100});
  EXPECT_NEAR(P.X, 200, 1e-3);
  EXPECT_NEAR(P.Y, 100, 1e-3);
}

TEST(Roller, SolveRollAngle) {
  EXPECT_FLOAT_EQ(TRoller3::SolveRollAngle(10, 1, 0), float(RollTestPi / 2));  // negative discriminant
  // A + (B - A) cos t + C sin t = 0 holds at the answer.
  for (const auto& [A, B, C] : {std::tuple{20.0f, 300.0f, 40.0f}, std::tuple{20.0f, 150.0f, -60.0f}}) {
    const double T = TRoller3::SolveRollAngle(A, B, C);
    EXPECT_GT(T, 0);
    EXPECT_LT(T, 2 * RollTestPi);
    EXPECT_NEAR(A + (B - A) * std::cos(T) + C * std::sin(T), 0, 1e-3 * B);
  }
}

// The strips of a generation: each as its pair of triangles' points.
struct TRollStrips {
  std::vector<std::vector<TFloatPointV>> Tris;
  std::vector<bool> Back;
};

TRollStrips RollGen(TRoller3& Ro, float Pos) {
  TRollStrips S;
  Ro.OnTriangle = [&S](const TFloatPointV& A, const TFloatPointV& B, const TFloatPointV& C, bool Back) {
    S.Tris.push_back({A, B, C});
    S.Back.push_back(Back);
  };
  Ro.Generator(Pos);
  return S;
}

double RollArea(const TRollStrips& S) {
  double A = 0;
  for (const auto& T : S.Tris)
    A += std::abs((double(T[1].X) - T[0].X) * (double(T[2].Y) - T[0].Y) -
                  (double(T[2].X) - T[0].X) * (double(T[1].Y) - T[0].Y)) / 2;
  return A;
}

TEST(Roller, StraightStripsCoverThePage) {
  TRef<TRoller3> Ro = RollerOf(1);
  Ro->MaxAngle = 7;  // lowered to 1.5 pi
  const TRollStrips S = RollGen(*Ro, 100);
  EXPECT_FLOAT_EQ(Ro->MaxAngle, float(1.5 * RollTestPi));
  EXPECT_NEAR(RollArea(S), 200 * 100, 1e-2);
  // Flat before the line (50 px strips, full light), 4 px strips on the
  // cylinder; the back from a quarter turn on.
  ASSERT_GE(S.Tris.size(), 4u);
  EXPECT_FLOAT_EQ(S.Tris[0][0].V, 255);
  bool SawBack = false;
  for (size_t I = 0; I < S.Tris.size(); ++I) {
    const float X = std::min({S.Tris[I][0].X, S.Tris[I][1].X, S.Tris[I][2].X});
    EXPECT_EQ(S.Back[I], X >= float(100 + 20 * RollTestPi / 2) - 1e-3f) << I;
    SawBack |= S.Back[I];
  }
  EXPECT_TRUE(SawBack);
}

TEST(Roller, DiagonalStripsCoverThePageOnce) {
  for (const float Size : {100.0f, 200.0f}) {  // a square page has k1 = k2
    for (int32_t Dir = 5; Dir <= 8; ++Dir) {
      TRef<TRoller3> Ro = MakeRef<TRoller3>(0.0f, 0.0f, Size, 100.0f, Dir, false, 1.0f);
      Ro->SetRadius(20);
      Ro->MaxAngle = float(RollTestPi);
      Ro->LightMax = 255;
      Ro->LightMin = 50;
      Ro->Step = 4;
      const TRollStrips S = RollGen(*Ro, Ro->StartX + (Ro->DirX > 0 ? 60.0f : -60.0f));
      EXPECT_NEAR(RollArea(S), Size * 100, 0.5) << Size << " " << Dir;
      std::set<std::pair<float, float>> Seen;
      for (const auto& T : S.Tris) {
        const float Cx = (T[0].X + T[1].X + T[2].X) / 3, Cy = (T[0].Y + T[1].Y + T[2].Y) / 3;
        EXPECT_TRUE(Seen.insert({Cx, Cy}).second) << "a strip twice: " << Size << " " << Dir;
      }
    }
  }
}

TEST(Roller, BlocksFromTheStartEdge) {
  std::vector<std::pair<int, int>> Order;
  RollerOf(8)->EnumBlocks([&](int32_t C, int32_t R) { Order.push_back({C, R}); }, 2, 2);
  const std::vector<std::pair<int, int>> Want = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
  EXPECT_EQ(Order, Want);
}

}  // namespace
