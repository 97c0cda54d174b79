// The clock hand's mesh: its size, its special angles, the ease table and
// the weights it covers the rectangle with.
#include <gtest/gtest.h>

#include <cmath>

#include "RecordingTiles.h"
#include "slideshow/transitions/ArrowGenerator.h"

namespace {

constexpr double ArrowTestPi = 3.14159265358979323846;


// The triangles of angle A as recorded transparency triangles (weights in
// the values).
std::vector<TRecTri> ArrowTris(TArrow& Ar, float A) {
  std::vector<TRecTri> Out;
  Ar.OnTriangle = [&Out](const TFloatPointV& P0, const TFloatPointV& P1, const TFloatPointV& P2) {
    TRecTri T;
    T.P[0] = PointInfoOfV(P0);
    T.P[1] = PointInfoOfV(P1);
    T.P[2] = PointInfoOfV(P2);
    Out.push_back(T);
  };
  Ar.Generator(A);
  return Out;
}

TEST(ArrowGenerator, EaseTable) {
  const float* Tb = SweepEaseTable();
  for (int I = 0; I <= 11; ++I) EXPECT_EQ(Tb[I], 0) << I;
  EXPECT_EQ(Tb[12], 1);
  EXPECT_EQ(Tb[127], 126);
  EXPECT_EQ(Tb[128], 129);
  EXPECT_EQ(Tb[255], 255);
  for (int I = 1; I < 256; ++I) EXPECT_GE(Tb[I], Tb[I - 1]);
}

TEST(ArrowGenerator, SpecialAnglesAndSizes) {
  TArrow Z({0, 100, 0, 200}, 100, 50, 0);
  EXPECT_EQ(Z.EdgeWidth, 0.001f);
  TArrow Ar({0, 100, 0, 200}, 100, 50, 10);
  EXPECT_TRUE(ArrowTris(Ar, 0).empty());
  EXPECT_TRUE(ArrowTris(Ar, 5e-7f).empty());
  // A full turn: the whole rectangle at weight 0 in two triangles.
  std::vector<TRecTri> Full = ArrowTris(Ar, float(2 * ArrowTestPi - 5e-7));
  ASSERT_EQ(Full.size(), 2u);
  const std::vector<float> A = RasterAlpha(Full, 200, 100);
  for (float V : A) ASSERT_EQ(V, 0);
  ArrowTris(Ar, float(ArrowTestPi));
  EXPECT_EQ(Ar.HandAngle, 3.1415915f);
  for (double Ang = 0.05; Ang < 2 * ArrowTestPi - 0.01; Ang += 0.1) {
    const size_t N = ArrowTris(Ar, float(Ang)).size();
    EXPECT_GE(N, 884u) << Ang;
    EXPECT_LE(N, 888u) << Ang;
  }
}

TEST(ArrowGenerator, StripWeightsAlongTheStartBand) {
  TArrow Ar({0, 100, 0, 200}, 100, 50, 10);
  const std::vector<TRecTri> T = ArrowTris(Ar, 1.0f);
  const float Wa[10] = {255, 251, 235, 209, 174, 129, 81, 45, 20, 5};
  const float Wb[10] = {251, 235, 209, 174, 129, 81, 45, 20, 5, 0};
  for (size_t I = 0; I < 10; ++I) {
    const TRecTri& Above = T[I * 88 + 80];  // (TOP0 wa, P0 wa, TOP1 wb)
    EXPECT_EQ(Above.P[0].Value, Wa[I]) << I;
    EXPECT_EQ(Above.P[1].Value, Wa[I]) << I;
    EXPECT_EQ(Above.P[2].Value, Wb[I]) << I;
  }
}

// Pixel centres farther than Margin from the vertical line and from the
// hand's line through the pivot: 0 inside the swept sector, 255 outside;
// every pixel covered.
void ArrowExpectSector(double Ang, int W, int H, float Edge) {
  const double Cx = W / 2, Cy = H / 2;
  TArrow Ar({0, float(H), 0, float(W)}, float(Cx), float(Cy), Edge);
  const std::vector<float> A = RasterAlpha(ArrowTris(Ar, float(Ang)), W, H);
  const double Margin = Edge + 1.5;
  int Checked = 0;
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      const double Px = X + 0.5 - Cx, Py = Y + 0.5 - Cy;
      const float V = A[size_t(Y * W + X)];
      ASSERT_GE(V, 0) << "uncovered " << X << "," << Y << " at " << Ang;
      if (std::abs(Px) <= Margin) continue;
      if (std::abs(Px * std::cos(Ang) + Py * std::sin(Ang)) <= Margin) continue;  // the hand's line
      double Th = std::atan2(Px, -Py);
      if (Th < 0) Th += 2 * ArrowTestPi;
      ASSERT_NEAR(V, Th < Ang ? 0 : 255, 0.5) << X << "," << Y << " at " << Ang;
      ++Checked;
    }
  EXPECT_GT(Checked, W * H / 4);
}

TEST(ArrowGenerator, CentredPivotSweepsTheSector) {
  for (double Ang : {0.3, 1.0, ArrowTestPi / 2, 2.0, ArrowTestPi - 0.01, ArrowTestPi + 0.01, 4.0, 3 * ArrowTestPi / 2,
                     5.5, 6.1})
    ArrowExpectSector(Ang, 120, 80, 8);
}

TEST(ArrowGenerator, CrossingWeightsStayInRange) {
  TArrow Ar({0, 100, 0, 200}, 100, 50, 10);
  for (double Ang = 0.01; Ang < 2 * ArrowTestPi; Ang += 0.37) {
    for (const TRecTri& T : ArrowTris(Ar, float(Ang)))
      for (const TPointInfo& P : T.P) {
        ASSERT_GE(P.Value, 0);
        ASSERT_LE(P.Value, 255);
      }
  }
  // Far outside the crossing the table indices are kept to the table.
  TFloatPointV P{-1e6f, 1e6f, -1};
  Ar.VesCount(P);
  EXPECT_GE(P.V, 0);
  EXPECT_LE(P.V, 255);
}

}  // namespace
