#pragma once
// The y of a parametric curve at a given x, found by bisecting the curve's
// parameter and interpolating linearly inside the final step. The cached
// form keeps the bisection path between calls, so an x that changes slowly
// (an easing curve evaluated frame by frame) costs a few comparisons.
//
// The curve's x is expected to grow with its parameter; x values outside
// the curve extrapolate along the first or last step the walk reaches.

#include <cstdint>
#include <vector>

#include "base/RefObject.h"
#include "graphics/geometry/FloatTypes.h"

class TCurveInterpolator;

struct TCurveStep {
  double T0 = 0, T1 = 0;  // parameter interval
  double TMid = 0;        // (T0 + T1) / 2
  double MidX = 0;        // x of the curve at TMid
  double Err = 0;         // squared distance of that point from the chord's middle (Single)
  TFloatPoint A, B;       // the curve at T0 and T1

  void Init(TCurveInterpolator& Curve, double AT0, double AT1);
  bool IsInRange(double X) const { return A.X <= X && X <= B.X; }
  // Linear between A and B; A's y when the step has no width in x.
  double Lerp(double X) const;
};

class TCurveInterpolator : public TRefObject {
public:
  TCurveInterpolator() { InitParams(0.0, 1.0, 0.001, 1e-9); }

  double MinT = 0, MaxT = 1;
  double MinStep = 0.001;
  double Tolerance = 1e-9;
  std::vector<TCurveStep> Steps;  // the cached bisection path
  int32_t CurStep = 0;

  virtual TFloatPoint Func(double T) = 0;

  // Sets the parameters and empties the cache.
  void InitParams(double AMinT, double AMaxT, double AMinStep, double ATolerance);
  double Calc(double X);
  double CalcCached(double X);
  // Bisects [T0, T1] until the curve's x is within Tol of X (at most 200
  // halvings); Tol > 0.
  double PreciseCalc(double T0, double T1, double X, double Tol);

private:
  bool Done(const TCurveStep& S) const { return S.T1 - S.T0 <= MinStep && S.Err <= Tolerance; }
  void Descend(const TCurveStep& S, double X, TCurveStep& Child);
};

// A cubic Bezier in the plane (control points zero on creation).
class TCubicBezier : public TCurveInterpolator {
public:
  TFloatPoint P0, P1, P2, P3;
  TFloatPoint Func(double T) override;
};
