/*
 * Checks the cubic easing curve directly, through Calc, CalcCached and PreciseCalc, and as the
 * QSplineGraph function of parsed expressions. Most expected values need no reference data: on a
 * straight line Y equals X, and a curve symmetric about its middle passes through (0.5, 0.5).
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CalcTestUtil.h"
#include "slideshow/calc/CalcSplines.h"

namespace {

// P0 is left as constructed; the straight-line test holds only if that is the origin.
TRef<TCubicBezier> Easing(float X1, float Y1, float X2, float Y2) {
  auto C = MakeRef<TCubicBezier>();
  C->P1 = {X1, Y1};
  C->P2 = {X2, Y2};
  C->P3 = {1, 1};
  return C;
}

TEST(CurveInterpolator, StraightLineGivesX) {
  auto C = Easing(0, 0, 1, 1);
  for (double T = 0; T <= 1.0001; T += 0.05) EXPECT_NEAR(C->Calc(T), T, 1e-4) << T;
}

TEST(CurveInterpolator, SymmetricCurveGivesHalfAtHalf) {
  auto C = Easing(0.42f, 0, 0.58f, 1);
  EXPECT_NEAR(C->Calc(0.5), 0.5, 1e-6);
  EXPECT_NEAR(C->CalcCached(0.5), 0.5, 1e-6);
}

// Walking up and then down asks the cache for arguments on both sides of the last one. D is a
// separate curve, so its values cannot come from C's cache.
TEST(CurveInterpolator, CachedWalkMatchesUncached) {
  auto C = Easing(0.25f, 0.1f, 0.25f, 1);
  auto D = Easing(0.25f, 0.1f, 0.25f, 1);
  for (double X = 0; X <= 1.0; X += 0.013) EXPECT_DOUBLE_EQ(C->CalcCached(X), D->Calc(X)) << X;
  for (double X = 1.0; X >= 0; X -= 0.031) EXPECT_DOUBLE_EQ(C->CalcCached(X), D->Calc(X)) << X;
  // New parameters must drop the cached steps, which were computed with the old ones.
  C->InitParams(0, 1, 0.001, 1e-9);
  EXPECT_TRUE(C->Steps.empty());
}

TEST(CurveInterpolator, OutsideRangeExtrapolatesAlongEndSteps) {
  auto C = Easing(0, 0, 1, 1);
  EXPECT_NEAR(C->Calc(1.5), 1.5, 1e-3);
  EXPECT_NEAR(C->Calc(-0.5), -0.5, 1e-3);
}

TEST(CurveInterpolator, PreciseCalcFindsPointWithinTolerance) {
  auto C = Easing(0.42f, 0, 0.58f, 1);
  EXPECT_NEAR(C->PreciseCalc(0, 1, 0.5, 1e-7), 0.5, 1e-5);
  const double Y = C->PreciseCalc(0, 1, 0.2, 1e-7);
  EXPECT_NEAR(Y, C->Calc(0.2), 1e-4);
}

TEST(QSplineGraph, ConstantControlPointsCompileToCachedCall) {
  EnsureQSplineGraph();
  TTestResolver R;
  TExpressionParser P;
  ASSERT_EQ(P.ParseStr(u"QSplineGraph(x, 0.25, 0.1, 0.25, 1)", R.Func()), 0);
  EXPECT_EQ(CmdsText(P.Cmds), "call(x) call(QSplineGraph-opt(0.25:0.1;0.25:1))");
  TCalcStack S;
  // TTestVar copies X when the resolver creates it, so X must be set before ParseStr.
  R.X = 0.5;
  ASSERT_EQ(P.ParseStr(u"QSplineGraph(x, 0.42, 0, 0.58, 1)", R.Func()), 0);
  ASSERT_TRUE(P.Cmds.Exec(S));
  EXPECT_NEAR(S.Top, 0.5, 1e-6);
}

TEST(QSplineGraph, VariableControlPointsAndFolding) {
  EnsureQSplineGraph();
  TTestResolver R;
  R.X = 0.3;
  R.Y = 0.3;
  TExpressionParser P;
  ASSERT_EQ(P.ParseStr(u"qsplinegraph(x, 0, 0, y, 1)", R.Func()), 0);
  EXPECT_EQ(CmdsText(P.Cmds), "call(x) load 0 load 0 call(y) load 1 call(QSplineGraph)");
  TCalcStack S;
  ASSERT_TRUE(P.Cmds.Exec(S));
  EXPECT_EQ(S.Count, 1);
  EXPECT_NEAR(S.Top, Easing(0, 0, 0.3f, 1)->Calc(0.3), 1e-12);
  // All five constant: evaluated while parsing.
  double V = 0;
  ASSERT_TRUE(Calc(u"QSplineGraph(0.5, 0, 0, 1, 1)", V));
  EXPECT_NEAR(V, 0.5, 1e-4);
}

}  // namespace
