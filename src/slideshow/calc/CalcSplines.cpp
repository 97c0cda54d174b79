/*
 * Evaluates an easing curve for the calculator in two forms: a general one that builds its curve
 * on each call, and a specialised one that keeps a curve built during parsing. EnsureQSplineGraph
 * has to run before an expression using the name is parsed, because names are resolved then.
 */
#include "slideshow/calc/CalcSplines.h"

#include <mutex>

#include "base/ByteStringBuilder.h"

void TQSplineGraph::Exec(TCalcStack& Stack) {
  // Arguments come off in reverse, so the second control point is popped first. What remains on
  // top is t, which the result replaces.
  const TFloatPoint P2 = Stack.PopPoint();
  const TFloatPoint P1 = Stack.PopPoint();
  TRef<TCubicBezier> Curve = MakeRef<TCubicBezier>();
  Curve->P0 = {0, 0};
  Curve->P1 = P1;
  Curve->P2 = P2;
  Curve->P3 = {1, 1};
  Stack.Top = Curve->Calc(Stack.Top);
}

bool TQSplineGraph::CanOptimize(TCalcStack& Stack, TCalcFunc*& Func) {
  Func = nullptr;
  // The stack holds just the trailing constant arguments, the last one in Top. With four of them,
  // Data[0..2] are x1, y1 and x2, and Top is y2; with fewer, a control point varies and the curve
  // can't be prepared.
  if (Stack.Count < 4) return false;
  const size_t N = size_t(Stack.Count);
  const float X1 = float(Stack.Data[N - 4]), Y1 = float(Stack.Data[N - 3]), X2 = float(Stack.Data[N - 2]),
              Y2 = float(Stack.Top);
  auto* Curve = new TCubicBezier;
  Curve->P0 = {0, 0};
  Curve->P1 = {X1, Y1};
  Curve->P2 = {X2, Y2};
  Curve->P3 = {1, 1};
  TByteStringBuilder B;
  B.InsertString(-1, u"QSplineGraph-opt(");
  B.InsertFloat(-1, X1, 5);
  B.AddByte(':');
  B.InsertFloat(-1, Y1, 5);
  B.AddByte(';');
  B.InsertFloat(-1, X2, 5);
  B.AddByte(':');
  B.InsertFloat(-1, Y2, 5);
  B.AddByte(')');
  Func = new TQSplineGraph_opt(B.Close(), Curve);
  return true;
}

void TQSplineGraph_opt::Dispose() {
  TRefObject::Free(Curve);
  Curve = nullptr;
  TCalcFunc::Dispose();
}

void AddQSplineToMath(const String& Name) { AddMathFunc(new TQSplineGraph(StringToByteString(Name))); }

void EnsureQSplineGraph() {
  static std::once_flag Once;
  std::call_once(Once, [] { AddQSplineToMath(u"QSplineGraph"); });
}
