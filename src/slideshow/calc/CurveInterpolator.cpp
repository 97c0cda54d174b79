/*
 * Finds y for an x by halving the parameter interval: a step keeps the curve at both ends and the
 * x of its middle, which picks the half to enter, and the last step is interpolated linearly. Calc
 * walks down from the whole interval on each call, while CalcCached backs up Steps only until x
 * fits again. Cached steps hold curve points, so InitParams must empty them after the curve
 * changes.
 */
#include "slideshow/calc/CurveInterpolator.h"

#include <cmath>

#include "graphics/geometry/Splines.h"

void TCurveStep::Init(TCurveInterpolator& Curve, double AT0, double AT1) {
  T0 = AT0;
  T1 = AT1;
  TMid = (AT0 + AT1) * 0.5;
  A = Curve.Func(AT0);
  B = Curve.Func(AT1);
  const TFloatPoint M = Curve.Func(TMid);
  MidX = M.X;
  const float Dx = M.X - (A.X + B.X) * 0.5f;
  const float Dy = M.Y - (A.Y + B.Y) * 0.5f;
  // A (0, 0), B (1, 1) and M (0.5, 0.75) give 0.0625, far above a tolerance of 1e-9, so the walk
  // goes on.
  Err = Dx * Dx + Dy * Dy;
}

double TCurveStep::Lerp(double X) const {
  if (B.X == A.X) return A.Y;
  return A.Y + (X - A.X) * (double(B.Y) - A.Y) / (double(B.X) - A.X);
}

void TCurveInterpolator::InitParams(double AMinT, double AMaxT, double AMinStep, double ATolerance) {
  MinT = AMinT;
  MaxT = AMaxT;
  MinStep = AMinStep;
  Tolerance = ATolerance;
  Steps.clear();
  CurStep = 0;
}

void TCurveInterpolator::Descend(const TCurveStep& S, double X, TCurveStep& Child) {
  if (X < S.MidX)
    Child.Init(*this, S.T0, S.TMid);
  else
    Child.Init(*this, S.TMid, S.T1);
}

double TCurveInterpolator::Calc(double X) {
  TCurveStep S;
  S.Init(*this, MinT, MaxT);
  // The cap ends a walk that cannot meet Tolerance; a MinStep of 0.001 alone takes ten halvings of
  // [0, 1].
  for (int32_t I = 0; I < 30 && !Done(S); ++I) {
    TCurveStep C;
    Descend(S, X, C);
    S = C;
  }
  return S.Lerp(X);
}

double TCurveInterpolator::CalcCached(double X) {
  if (Steps.empty()) {
    Steps.resize(12);
    CurStep = 0;
    Steps[0].Init(*this, MinT, MaxT);
  } else {
    while (CurStep > 0 && !Steps[size_t(CurStep)].IsInRange(X)) --CurStep;
  }
  while (CurStep < 30 && !Done(Steps[size_t(CurStep)])) {
    // Growing comes before the references to both steps are taken, because a resize would leave
    // them dangling.
    if (size_t(CurStep + 1) >= Steps.size()) Steps.resize(Steps.size() * 2);
    Descend(Steps[size_t(CurStep)], X, Steps[size_t(CurStep + 1)]);
    ++CurStep;
  }
  return Steps[size_t(CurStep)].Lerp(X);
}

double TCurveInterpolator::PreciseCalc(double T0, double T1, double X, double Tol) {
  for (int32_t I = 0; I < 200; ++I) {
    const double Tm = (T0 + T1) * 0.5;
    const TFloatPoint P = Func(Tm);
    if (std::abs(P.X - X) < Tol) return P.Y;
    if (X > P.X)
      T0 = Tm;
    else if (X < P.X)
      T1 = Tm;
    else
      return X;
  }
  return Func((T0 + T1) * 0.5).Y;
}

TFloatPoint TCubicBezier::Func(double T) {
  return {float(CubicSplineOpt(P0.X, P1.X, P2.X, P3.X, T)), float(CubicSplineOpt(P0.Y, P1.Y, P2.Y, P3.Y, T))};
}
