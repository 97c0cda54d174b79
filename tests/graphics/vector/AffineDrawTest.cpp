// Affine parameters and spans, rectangle fills and nearest drawing, checked
// against a direct per-pixel evaluation of the mapping in double precision.
#include "graphics/vector/AffineDraw.h"

#include <gtest/gtest.h>

#include <cmath>

#include "graphics/core/SysBitmap.h"
#include "graphics/vector/AffineParams.h"

namespace {

// An asymmetric 8 x 8 picture: every pixel tells its position.
TRef<TSysBitmap> AffinePicture(TPixelFormat* PF, uint8_t Alpha = 255) {
  TRef<TSysBitmap> B = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(8, 8, PF));
  for (int32_t Y = 0; Y < 8; ++Y)
    for (int32_t X = 0; X < 8; ++X) {
      // Blue peaks at 7 x 28 + 7 x 3 = 217 and green at 210, so nothing wraps in a byte. Red never
      // falls below 255 - 140 = 115, which keeps every picture pixel apart from the dark fills
      // used as backgrounds below.
      const TFColorA C{uint8_t(X * 28 + Y * 3), uint8_t(Y * 30), uint8_t(255 - X * 20), Alpha};
      if (PF->BytesPerPixel == 3)
        B->Pixels24(Y)[X] = C.Color();
      else
        B->Pixels32(Y)[X] = C;
    }
  return B;
}

// A mapping from picture to target: source point (U, V) lands on Origin + U x XAxis + V x YAxis.
// It holds floats because the same values go to SetAffineParams and to the double reference, so
// both start from identical rounding.
struct TAffineTurn {
  TFloatPoint Origin;
  TFlatVector XAxis, YAxis;
};

// The picture scaled by K and turned by Deg degrees about the middle of a
// Side x Side target.
TAffineTurn AffineTurnOf(double Deg, double K, int32_t Side) {
  const double A = Deg * 3.14159265358979 / 180;
  const double C = std::cos(A) * K, S = std::sin(A) * K;
  const double M = Side / 2.0;
  // The origin is placed so that the picture's middle (4, 4) falls on (M, M). With 0 degrees, K =
  // 3 and Side = 40 it is 20 - 12 = 8 on both axes, and the picture covers 8 to 32.
  return {{float(M - (C * 4 - S * 4)), float(M - (S * 4 + C * 4))}, {float(C), float(S)}, {float(-S), float(C)}};
}

// The source coordinates of a destination pixel centre, in double.
void AffineReference(const TAffineTurn& T, int32_t X, int32_t Y, double& U, double& V) {
  // A pixel is sampled at its centre, hence the half added before the origin is taken off.
  const double DX = X + 0.5 - T.Origin.X, DY = Y + 0.5 - T.Origin.Y;
  // The inverse of the 2 x 2 axis matrix, by Cramer's rule. The axes must not be parallel, or Det
  // is 0; AffineTurnOf gives K squared. For K = 3, no turn and origin 8, pixel 8 gives U = 0.5 x 3
  // / 9, about 0.17.
  const double Det = double(T.XAxis.X) * T.YAxis.Y - double(T.YAxis.X) * T.XAxis.Y;
  U = (DX * T.YAxis.Y - DY * T.YAxis.X) / Det;
  V = (DY * T.XAxis.X - DX * T.XAxis.Y) / Det;
}

TEST(AffineParams, IdentityScaleAndDegenerate) {
  TAffineParams P;
  ASSERT_TRUE(SetAffineParams(P, 5, 3, {0, 0}, {1, 0}, {0, 1}));
  EXPECT_EQ(P.Bounds, Rect(0, 0, 5, 3));
  for (int32_t Y = 0; Y < 3; ++Y) {
    // Neither start value is a possible answer, so a call that returned true without writing its
    // outputs would show.
    int32_t X0 = -9, X1 = -9;
    ASSERT_TRUE(GetScanlineInterval(P, Y, X0, X1));
    EXPECT_EQ(X0, 0);
    // The interval includes its last pixel: a width of 5 ends at 4, whereas the right edge of
    // Bounds is 5.
    EXPECT_EQ(X1, 4);
  }
  int32_t X0 = 0, X1 = 0;
  EXPECT_FALSE(GetScanlineInterval(P, -1, X0, X1));
  EXPECT_FALSE(GetScanlineInterval(P, 3, X0, X1));
  TAffineParams Bad;
  // Axes (1, 1) and (2, 2) are parallel, with determinant 1 x 2 - 2 x 1 = 0. The next case has an
  // axis of no length. Neither mapping can be inverted, so both must be refused.
  EXPECT_FALSE(SetAffineParams(Bad, 5, 3, {0, 0}, {1, 1}, {2, 2}));
  EXPECT_FALSE(SetAffineParams(Bad, 5, 3, {0, 0}, {0, 0}, {0, 1}));
  // A band crossing only a horizontal edge at an integer y gets no span from it.
  TAffineParams Q;
  // This shape covers x 1 to 5 and y 2 to 4. The band 2 to 3 lies inside it and yields pixels 1 to
  // 4, while the band 1 to 2 merely touches the top edge and must yield nothing.
  ASSERT_TRUE(SetAffineParams(Q, 4, 2, {1, 2}, {1, 0}, {0, 1}));
  ASSERT_TRUE(GetScanlineIntervalEx(Q, 2, 3, X0, X1));
  EXPECT_EQ(X0, 1);
  EXPECT_EQ(X1, 4);
  EXPECT_FALSE(GetScanlineIntervalEx(Q, 1, 2, X0, X1));
}

TEST(AffineNearest, IdentityCopiesAndDoubling) {
  TRef<TSysBitmap> Src = AffinePicture(PF_BGR8);
  TAffineParams P;
  ASSERT_TRUE(SetAffineParams(P, 8, 8, {0, 0}, {1, 0}, {0, 1}));
  TRef<TSysBitmap> D = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(10, 10, PF_BGR8));
  DrawAffineNearest_BmpToBmp24(P, D.Get(), Src.Get(), Rect(0, 0, 10, 10), 255);
  for (int32_t Y = 0; Y < 8; ++Y)
    for (int32_t X = 0; X < 8; ++X) EXPECT_TRUE(D->Pixels24(Y)[X].IsEqual(Src->Pixels24(Y)[X]));
  // The target is two pixels larger than the picture each way, so (8, 8) shows whether drawing
  // stops at the picture's edge.
  EXPECT_EQ(D->Pixels24(8)[8].G, 0);
  ASSERT_TRUE(SetAffineParams(P, 8, 8, {0, 0}, {2, 0}, {0, 2}));
  TRef<TSysBitmap> E = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(16, 16, PF_BGR8));
  DrawAffineNearest_BmpToBmp24(P, E.Get(), Src.Get(), Rect(0, 0, 16, 16), 255);
  for (int32_t Y = 0; Y < 16; ++Y)
    for (int32_t X = 0; X < 16; ++X) EXPECT_TRUE(E->Pixels24(Y)[X].IsEqual(Src->Pixels24(Y / 2)[X / 2])) << X << "," << Y;
  // Half opacity mixes; a 32-bit pixel of alpha 0 leaves the target alone.
  TRef<TSysBitmap> Clear = AffinePicture(PF_BGRA8, 0);
  TRef<TSysBitmap> F = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(8, 8, PF_BGR8));
  F->FillRect(Rect(0, 0, 8, 8), FColorA(9, 9, 9, 255));
  ASSERT_TRUE(SetAffineParams(P, 8, 8, {0, 0}, {1, 0}, {0, 1}));
  DrawAffineNearest_BmpToBmp24(P, F.Get(), Clear.Get(), Rect(0, 0, 8, 8), 255);
  EXPECT_EQ(F->Pixels24(3)[3].R, 9);
  DrawAffineNearest_BmpToBmp24(P, F.Get(), Src.Get(), Rect(0, 0, 8, 8), 128);
  // Source red at (0, 0) is 255, so the result is 9 + 128 x 246 / 256 = 132. The old value 9 is
  // still there because the transparent draw before it changed nothing.
  EXPECT_EQ(F->Pixels24(0)[0].R, 9 + 128 * (255 - 9) / 256);
  // Red must stay at 132; another blend of any strength towards 255 would show up as a larger
  // value.
  DrawAffineNearest_BmpToBmp24(P, F.Get(), Src.Get(), Rect(0, 0, 8, 8), 0);  // nothing
  EXPECT_EQ(F->Pixels24(0)[0].R, 9 + 128 * (255 - 9) / 256);
}

// The parameter is the turn in degrees.
class AffineNearestTurn : public testing::TestWithParam<double> {};

TEST_P(AffineNearestTurn, MatchesDirectEvaluation) {
  const double Deg = GetParam();
  TRef<TSysBitmap> Src = AffinePicture(PF_BGR8);
  // At three times its size the picture is 24 pixels wide, with a half diagonal of about 17. That
  // is less than the 20 from the middle to the target's edge, so no corner is cut off at any
  // angle.
  const TAffineTurn T = AffineTurnOf(Deg, 3, 40);
  TAffineParams P;
  ASSERT_TRUE(SetAffineParams(P, 8, 8, T.Origin, T.XAxis, T.YAxis));
  TRef<TSysBitmap> D = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(40, 40, PF_BGR8));
  // Red 1 does not occur in the picture, so this colour marks pixels that were not drawn.
  D->FillRect(Rect(0, 0, 40, 40), FColorA(1, 1, 1, 255));
  DrawAffineNearest_BmpToBmp24(P, D.Get(), Src.Get(), Rect(0, 0, 40, 40), 255);
  int32_t Checked = 0;
  for (int32_t Y = 0; Y < 40; ++Y)
    for (int32_t X = 0; X < 40; ++X) {
      double U = 0, V = 0;
      AffineReference(T, X, Y, U, V);
      const TFColor Got = D->Pixels24(Y)[X];
      const bool Untouched = Got.R == 1 && Got.G == 1 && Got.B == 1;
      // Centres this close to an edge, in source pixels, may fall on either side through rounding.
      // They are exempt from the strict checks.
      const double Margin = 0.02;
      if (U < -Margin || V < -Margin || U > 8 + Margin || V > 8 + Margin) {
        EXPECT_TRUE(Untouched) << X << "," << Y;
        continue;
      }
      // Inside the band along the picture's border both drawn and undrawn are accepted.
      if (U < Margin || V < Margin || U > 8 - Margin || V > 8 - Margin) continue;
      // The sampled source pixel is the one under the centre, or a
      // neighbour when the centre lies on a pixel boundary.
      ASSERT_FALSE(Untouched) << X << "," << Y;
      // This undoes AffinePicture: green / 10 is the Y x 3 part of blue. Source pixel (3, 2) has
      // blue 90 and green 60, giving I = (90 - 6) / 28 = 3 and J = 60 / 30 = 2.
      const int32_t I = (Got.B - Got.G / 10) / 28, J = Got.G / 30;
      EXPECT_LE(std::abs(I - int32_t(std::floor(U))), 1) << X << "," << Y;
      EXPECT_LE(std::abs(J - int32_t(std::floor(V))), 1) << X << "," << Y;
      const double FU = U - std::floor(U), FV = V - std::floor(V);
      // Away from pixel boundaries in both directions there is no doubt about the nearest pixel,
      // so a neighbour is no longer accepted.
      if (FU > Margin && FU < 1 - Margin && FV > Margin && FV < 1 - Margin) {
        EXPECT_EQ(I, int32_t(std::floor(U))) << X << "," << Y;
        EXPECT_EQ(J, int32_t(std::floor(V))) << X << "," << Y;
      }
      ++Checked;
    }
  // The picture covers about 24 x 24 = 576 target pixels. The lower bound keeps the test from
  // passing because the margins skipped nearly everything.
  EXPECT_GT(Checked, 300);
}

INSTANTIATE_TEST_SUITE_P(Angles, AffineNearestTurn, testing::Values(0.0, 90.0, 33.0));

TEST(AffineRect, FillsOnlyCentresInsideTheSource) {
  TAffineParams P;
  const TAffineTurn T = AffineTurnOf(45, 1, 20);
  ASSERT_TRUE(SetAffineParams(P, 8, 8, T.Origin, T.XAxis, T.YAxis));
  TRef<TSysBitmap> D = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(20, 20, PF_BGR8));
  DrawAffineRect(P, D.Get(), Rect(0, 0, 20, 20), FColorA(200, 0, 0, 0));  // alpha 0: nothing
  DrawAffineRect(P, D.Get(), Rect(0, 0, 20, 20), FColorA(0, 0, 0, 0));
  for (int32_t Y = 0; Y < 20; ++Y)
    for (int32_t X = 0; X < 20; ++X) EXPECT_EQ(D->Pixels24(Y)[X].R, 0);
  DrawAffineRect(P, D.Get(), Rect(0, 0, 20, 20), FColorA(200, 0, 0, 255));
  int32_t Filled = 0;
  for (int32_t Y = 0; Y < 20; ++Y)
    for (int32_t X = 0; X < 20; ++X) {
      double U = 0, V = 0;
      AffineReference(T, X, Y, U, V);
      // A centre belongs to the picture when its nearest source index is 0 to 7. U = 0.3 rounds
      // -0.2 to 0 and is inside; U = -0.3 rounds -0.8 to -1 and is outside.
      const bool Inside = std::nearbyint(U - 0.5) >= 0 && std::nearbyint(U - 0.5) <= 7 &&
                          std::nearbyint(V - 0.5) >= 0 && std::nearbyint(V - 0.5) <= 7;
      // Counted before the boundary skip below, so that the total covers the whole target.
      Filled += D->Pixels24(Y)[X].R == 200;
      if (std::fabs(U - std::nearbyint(U)) < 0.01 || std::fabs(V - std::nearbyint(V)) < 0.01) continue;
      if (!Inside) {
        EXPECT_EQ(D->Pixels24(Y)[X].R, 0) << X << "," << Y;
      }
    }
  // At scale 1 the turned square keeps its area of 8 x 8 = 64. The tolerance allows for centres
  // that fall near its slanted edges.
  EXPECT_NEAR(Filled, 64, 8);
  // Half alpha blends; a 32-bit target takes the colour even at alpha 0.
  DrawAffineRect(P, D.Get(), Rect(0, 0, 20, 20), FColorA(100, 0, 0, 128));
  // The pixel already holds 200 from the fill above, and the old colour is weighted by 255 - 128 =
  // 127: 100 + 100 x 127 / 256 = 149.
  EXPECT_EQ(D->Pixels24(10)[10].R, 100 + (200 - 100) * 127 / 256);
  TRef<TSysBitmap> Q = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(20, 20, PF_BGRA8));
  DrawAffineRect(P, Q.Get(), Rect(0, 0, 20, 20), FColorA(7, 0, 0, 0));
  EXPECT_EQ(Q->Pixels32(10)[10].R, 7);
  // The target's corner lies outside the turned square and keeps its initial 0.
  EXPECT_EQ(Q->Pixels32(0)[0].R, 0);
  // Clipped to Rect.
  TRef<TSysBitmap> C = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(20, 20, PF_BGRA8));
  DrawAffineRect(P, C.Get(), Rect(0, 0, 10, 20), FColorA(7, 0, 0, 255));
  // The clip's right edge is exclusive: column 9 is filled and column 10 is not, though the
  // unclipped draw into Q reached column 10 in this row.
  EXPECT_EQ(C->Pixels32(10)[9].R, 7);
  EXPECT_EQ(C->Pixels32(10)[10].R, 0);
}

}  // namespace
