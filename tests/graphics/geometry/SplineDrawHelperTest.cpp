// Bezier arithmetic: scalar curves and conversions, 2-D control points,
// splitting, degree raising, flattening, nearest point, and the smoother.
#include "graphics/geometry/SplineDrawHelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "graphics/geometry/Smoother.h"
#include "graphics/geometry/Splines.h"

namespace {

// The result of AddPoint is dropped, so a list of more than four points would be cut short
// silently.
T2DSplineParams SplineOf(std::initializer_list<TFloatPoint> Pts) {
  T2DSplineParams S;
  for (const TFloatPoint& P : Pts) S.AddPoint(P);
  return S;
}

TEST(SplineScalars, CurvesAndConversions) {
  EXPECT_DOUBLE_EQ(double(SquareSpline(0, 2, 0, 0.5L)), 1.0);
  EXPECT_DOUBLE_EQ(SquareSplineOpt(0, 2, 0, 0.5L), 1.0);
  // At the middle the inner control values weigh 3/8 each: 0.375 + 0.375 = 0.75.
  EXPECT_DOUBLE_EQ(double(CubicSpline(0, 1, 1, 0, 0.5L)), 0.75);
  for (double T : {0.0, 0.2, 0.7, 1.0})
    EXPECT_NEAR(double(CubicSpline(1, -2, 5, 3, T)), CubicSplineOpt(1, -2, 5, 3, T), 1e-12);
  // Finds the middle control value from the value the curve must have at T: 1 / (2 × 0.5 × 0.5) =
  // 2. At T = 0 or 1 that divisor is 0, so the matching end value is returned instead.
  EXPECT_DOUBLE_EQ(ConvertSquarePoints(0, 1, 0, 0.5), 2.0);
  EXPECT_DOUBLE_EQ(ConvertSquarePoints(3, 1, 7, 0), 3.0);
  EXPECT_DOUBLE_EQ(ConvertSquarePoints(3, 1, 7, 1), 7.0);
  // The cubic through four values at thirds passes through them.
  double C1 = 0, C2 = 0;
  ConvertCubicPoints(0, 5, -1, 2, C1, C2);
  EXPECT_NEAR(CubicSplineOpt(0, float(C1), float(C2), 2, 1.0 / 3), 5, 1e-5);
  EXPECT_NEAR(CubicSplineOpt(0, float(C1), float(C2), 2, 2.0 / 3), -1, 1e-5);
}

TEST(SplineScalars, SplittingKeepsTheCurve) {
  const float P[4] = {0, 3, -2, 4};
  for (double T : {0.25, 0.6}) {
    float L[4] = {P[0], P[1], P[2], P[3]};
    // The split overwrites its four arguments, so each half starts from a fresh copy of P.
    CalcCubicSplinLeft(L[0], L[1], L[2], L[3], T);
    float R[4] = {P[0], P[1], P[2], P[3]};
    CalcCubicSplinRight(R[0], R[1], R[2], R[3], T);
    for (double U : {0.0, 0.3, 1.0}) {
      // U on the left half is U × T on the whole curve, and on the right half T + U × (1 - T). For
      // T = 0.25 and U = 0.3 these are 0.075 and 0.475.
      EXPECT_NEAR(CubicSplineOpt(L[0], L[1], L[2], L[3], U), CubicSplineOpt(P[0], P[1], P[2], P[3], U * T), 1e-5);
      EXPECT_NEAR(CubicSplineOpt(R[0], R[1], R[2], R[3], U),
                  CubicSplineOpt(P[0], P[1], P[2], P[3], T + U * (1 - T)), 1e-5);
    }
  }
}

TEST(SplineParams, PointsBoxesAndParts) {
  T2DSplineParams Q = SplineOf({{0, 0}, {1, 2}, {2, 0}});
  EXPECT_FLOAT_EQ(Q.GetPoint(0.5).X, 1);
  EXPECT_FLOAT_EQ(Q.GetPoint(0.5).Y, 1);
  T2DSplineParams C = SplineOf({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  EXPECT_FLOAT_EQ(C.GetPoint(0.5).X, 0.5f);
  EXPECT_FLOAT_EQ(C.GetPoint(0.5).Y, 0.75f);
  // Four points are the limit; a fifth is refused.
  EXPECT_FALSE(C.AddPoint({5, 5}));
  T2DSplineParams One = SplineOf({{3, 4}});
  EXPECT_FLOAT_EQ(One.GetPoint(0.7).X, 3);
  T2DSplineParams None;
  EXPECT_FLOAT_EQ(None.GetPoint(0.5).X, 0);
  EXPECT_TRUE(IsEqualFloatRects(None.GetAroundRect(), NullFloatRect));
  // The box surrounds the control points, not the curve: it reaches Y = 1 although the curve only
  // rises to 0.75.
  EXPECT_TRUE(IsEqualFloatRects(C.GetAroundRect(), FloatRect_(0, 0, 1, 1)));
  // The range part covers t1..t2 of the original.
  const T2DSplineParams Part = C.GetCubicRangePart(0.2, 0.7);
  for (double U : {0.0, 0.5, 1.0}) {
    const TFloatPoint A = Part.GetPoint(U);
    const TFloatPoint B = C.GetPoint(0.2 + U * 0.5);
    EXPECT_NEAR(A.X, B.X, 1e-5);
    EXPECT_NEAR(A.Y, B.Y, 1e-5);
  }
}

TEST(SplineParams, LevelUpKeepsTheCurve) {
  T2DSplineParams L = SplineOf({{0, 0}, {2, 2}});
  ASSERT_TRUE(L.LevelUp());
  EXPECT_EQ(L.Count, 3);
  // Raising a line to three points puts the new one in the middle, (0 + 2) / 2 = 1, and keeps both
  // ends.
  EXPECT_FLOAT_EQ(L.Points[1].X, 1);
  EXPECT_FLOAT_EQ(L.Points[2].Y, 2);
  ASSERT_TRUE(L.LevelUp());
  EXPECT_EQ(L.Count, 4);
  for (double T : {0.1, 0.5, 0.9}) {
    EXPECT_NEAR(L.GetPoint(T).X, 2 * T, 1e-6);
    EXPECT_NEAR(L.GetPoint(T).Y, 2 * T, 1e-6);
  }
  EXPECT_FALSE(L.LevelUp());
}

// Collects what the helper emits. The callbacks capture this, so a copied or moved probe would
// still write to the old object. Times lines up with Points only on a fresh probe that runs
// nothing but DrawTime.
struct TFlattenProbe {
  std::vector<TFloatPoint> Points;
  std::vector<double> Times;
  T2DSplineDrawHelper H;
  TFlattenProbe() {
    H.InitDef(2.0f);
    H.AddPointProc = [this](const TFloatPoint& P) { Points.push_back(P); };
    H.AddPointTimeProc = [this](const TFloatPoint& P, double T) {
      Points.push_back(P);
      Times.push_back(T);
    };
  }
};

TEST(SplineFlattening, PiecesAndTimes) {
  TFlattenProbe A;
  A.H.Params = SplineOf({{0, 0}, {1, 1}});
  A.H.Draw();
  // The start of the curve is not emitted, only the end of each piece, so one short line gives one
  // point.
  ASSERT_EQ(A.Points.size(), 1u);
  EXPECT_FLOAT_EQ(A.Points[0].X, 1);
  TFlattenProbe B;
  B.H.Params = SplineOf({{0, 0}, {10, 0}});
  B.H.Draw();
  // The line is halved until a piece is shorter than 2: 10, 5, 2.5, 1.25. That takes three
  // halvings, hence 8 pieces.
  ASSERT_EQ(B.Points.size(), 8u);
  EXPECT_FLOAT_EQ(B.Points.back().X, 10);
  EXPECT_FLOAT_EQ(B.Points[0].X, 1.25f);
  // A cubic: every piece is short, its chord near the curve, times ascend.
  TFlattenProbe C;
  C.H.Params = SplineOf({{0, 0}, {0, 40}, {40, 40}, {40, 0}});
  C.H.DrawTime(0, 1);
  ASSERT_GT(C.Points.size(), 20u);
  // Must be the curve's first control point, since the helper does not report it.
  TFloatPoint Prev{0, 0};
  for (size_t I = 0; I < C.Points.size(); ++I) {
    EXPECT_LT(std::fabs(C.Points[I].X - Prev.X), 2.0f);
    EXPECT_LT(std::fabs(C.Points[I].Y - Prev.Y), 2.0f);
    const TFloatPoint OnCurve = C.H.Params.GetPoint(C.Times[I]);
    EXPECT_FLOAT_EQ(OnCurve.X, C.Points[I].X);
    if (I > 0) {
      EXPECT_GT(C.Times[I], C.Times[I - 1]);
    }
    Prev = C.Points[I];
  }
  EXPECT_DOUBLE_EQ(C.Times.back(), 1.0);
  // Too many or too few points draw nothing.
  TFlattenProbe D;
  D.H.Params = SplineOf({{0, 0}});
  D.H.Draw();
  EXPECT_TRUE(D.Points.empty());
}

TEST(SplineFlattening, ClippedDrawPassesFarPiecesAsChords) {
  TFlattenProbe Full, Clip;
  // At its middle this curve is at (0, 0.25 × 10 + 0.75 × 5000), about Y = 3750, far outside the
  // small keep box.
  const T2DSplineParams S = SplineOf({{-5000, 10}, {-5000, 5000}, {5000, 5000}, {5000, 10}});
  Full.H.Params = S;
  Full.H.Draw();
  Clip.H.Params = S;
  Clip.H.DrawClipped(FloatRect_(-2, -2, 18, 18));
  EXPECT_LT(Clip.Points.size() * 20, Full.Points.size());
  EXPECT_FLOAT_EQ(Clip.Points.back().X, 5000);
  // Inside the keep box the pieces are as fine as Draw's.
  TFlattenProbe In;
  In.H.Params = SplineOf({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  In.H.DrawClipped(FloatRect_(-2, -2, 18, 18));
  TFlattenProbe InFull;
  InFull.H.Params = In.H.Params;
  InFull.H.Draw();
  ASSERT_EQ(In.Points.size(), InFull.Points.size());
  for (size_t I = 0; I < In.Points.size(); ++I) EXPECT_NEAR(In.Points[I].X, InFull.Points[I].X, 1e-4);
}

// Curves of huge or non-finite points end: every flattening makes at most
// the budget's pieces (and one per level of halving under way), and the
// last point is still the curve's end.
TEST(SplineFlattening, HugeAndNonFiniteCurvesStayWithinTheBudget) {
  const float Inf = std::numeric_limits<float>::infinity();
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::vector<TFloatPoint>> Curves = {
      {{0, 0}, {1e30f, 1e30f}, {-1e30f, 1e30f}, {7, 7}},
      {{0, 0}, {Inf, 0}, {0, Inf}, {7, 7}},
      {{0, 0}, {NaN, 3}, {7, 7}},
      {{Inf, -Inf}, {7, 7}},
  };
  for (const auto& C : Curves) {
    TFlattenProbe P;
    for (const TFloatPoint& Q : C) P.H.Params.AddPoint(Q);
    P.H.Draw();
    EXPECT_LE(P.Points.size(), size_t(SplinePieceBudget) + 32);
    EXPECT_FLOAT_EQ(P.Points.back().X, 7);
    // Points keeps growing over both calls, so the first count is subtracted to measure DrawTime
    // alone.
    const size_t Drawn = P.Points.size();
    P.H.DrawTime(0, 1);
    EXPECT_LE(P.Points.size() - Drawn, size_t(SplinePieceBudget) + 32);
    P.Points.clear();
    // With an infinite keep box, clipping cannot be what holds the count down.
    P.H.DrawClipped(FloatRect_(-Inf, -Inf, Inf, Inf));
    EXPECT_LE(P.Points.size(), size_t(SplinePieceBudget) + 32);
    (void)P.H.GetNearestPos(1, 1);
  }
}

TEST(SplineFlattening, NearestPoint) {
  TFlattenProbe L;
  L.H.Params = SplineOf({{0, 0}, {10, 0}});
  // The result is not a position: X is the curve parameter and Y the distance. Seen from (5, 3),
  // the line is nearest at parameter 0.5, 3 away.
  TFloatPoint R = L.H.GetNearestPos(0, 5);
  EXPECT_FLOAT_EQ(R.X, 0);
  EXPECT_FLOAT_EQ(R.Y, 5);
  R = L.H.GetNearestPos(5, 3);
  EXPECT_FLOAT_EQ(R.X, 0.5f);
  EXPECT_FLOAT_EQ(R.Y, 3);
  TFlattenProbe Q;
  Q.H.Params = SplineOf({{0, 0}, {10, 20}, {20, 0}});
  // The curve peaks at Y = 0.5 × 20 = 10 at parameter 0.5, so the distance from Y = 30 is 20.
  R = Q.H.GetNearestPosEx(10, 30, 0, 1);
  EXPECT_NEAR(R.X, 0.5f, 0.05f);
  EXPECT_NEAR(R.Y, 20, 0.1f);
}

TEST(SplineSmoother, Profile) {
  TRef<TSmoother> S = MakeRef<TSmoother>();
  // Speeds up over 10, runs evenly for 20, slows down over 10. The ramps count half, so the even
  // speed is 30 / (5 + 20 + 5) = 1: value 5 at time 10, 25 at 30, 30 at 40. Within the first ramp
  // the value is t² / 20, 1.25 at 5, and the last ramp mirrors it.
  S->SetIntervals(10, 20, 10, 0, 30);
  EXPECT_FLOAT_EQ(S->GetValue(0), 0);
  EXPECT_FLOAT_EQ(S->GetValue(10), 5);
  EXPECT_FLOAT_EQ(S->GetValue(30), 25);
  EXPECT_FLOAT_EQ(S->GetValue(40), 30);
  EXPECT_FLOAT_EQ(S->GetValue(100), 30);
  EXPECT_FLOAT_EQ(S->GetValueFloat(5), 1.25f);
  EXPECT_FLOAT_EQ(S->GetValueFloat(35), 28.75f);
  // Times before the start hold the first value, as times after the end hold the last.
  EXPECT_FLOAT_EQ(S->GetValueFloat(-1), 0);
  TRef<TSmoother> Z = MakeRef<TSmoother>();
  Z->SetIntervals(0, 0, 0, 4, 9);
  // With no duration at all the curve is already at its end value.
  EXPECT_FLOAT_EQ(Z->GetValueFloat(1), 9);
}

}  // namespace
