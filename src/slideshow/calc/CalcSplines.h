#pragma once
// "QSplineGraph"(t, x1, y1, x2, y2): the y at x = t of the easing curve from
// (0, 0) to (1, 1) with the control points (x1, y1) and (x2, y2). With
// constant control points the parser compiles a call of a cached variant
// named "QSplineGraph-opt(x1:y1;x2:y2)" that owns its curve.

#include "base/Types.h"
#include "slideshow/calc/CalcUtils.h"
#include "slideshow/calc/CurveInterpolator.h"

class TQSplineGraph : public TMathFunc {
public:
  explicit TQSplineGraph(const TByteString& AName) : TMathFunc(AName, 5, true) {}
  // Evaluates on a curve of its own per call, so it may run on any thread.
  void Exec(TCalcStack& Stack) override;
  bool CanOptimize(TCalcStack& Stack, TCalcFunc*& Func) override;
};

class TQSplineGraph_opt : public TCalcFunc {
public:
  // Takes over Curve.
  TQSplineGraph_opt(const TByteString& AName, TCubicBezier* ACurve) : TCalcFunc(AName, 1, true), Curve(ACurve) {}
  TCubicBezier* Curve;
  // Uses the curve's cache: one compiled expression runs on one thread.
  void Exec(TCalcStack& Stack) override { Stack.Top = Curve->CalcCached(Stack.Top); }

protected:
  void Dispose() override;
};

// Registers a new QSplineGraph function under Name.
void AddQSplineToMath(const String& Name);
// Registers "QSplineGraph" once (the modifiers call it before compiling).
void EnsureQSplineGraph();
