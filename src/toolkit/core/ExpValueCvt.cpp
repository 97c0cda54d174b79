/*
 * Converts slider positions to values and back with factors that Init works out once, so Init must
 * run first. A and C serve Pos2Value; B and D are their reciprocals and serve the inverse,
 * Value2Pos.
 */
#include "toolkit/core/ExpValueCvt.h"

#include <cmath>

#include "base/Localization.h"

// K, PosMax and MaxValue - AMinValue must not be 0, as each ends up in a divisor. With K 2, values
// 0 to 100 and PosMax 50, position 25 gives about 26.9.
void TExpValueCvt::Init(double K, double AMinValue, double MaxValue, double PosMax) {
  MinValue = AMinValue;
  const double E = std::exp(K) - 1.0;
  A = (MaxValue - AMinValue) / E;
  B = E / (MaxValue - AMinValue);
  C = K / PosMax;
  D = PosMax / K;
  ValueDecimals = 1;
  PosDecimals = 7;
}

double TExpValueCvt::Pos2Value(double Pos) const { return MinValue + A * (std::exp(Pos * C) - 1.0); }

double TExpValueCvt::Value2Pos(double Value) const { return std::log((Value - MinValue) * B + 1.0) * D; }

void TExpValueCvt::SetStrDecimals(int32_t AValueDecimals, int32_t APosDecimals) {
  ValueDecimals = AValueDecimals;
  PosDecimals = APosDecimals;
}

String TExpValueCvt::StrPos2Value(const String& S) const {
  double X = 0;
  if (!StrToFloatEx(S, X)) X = 0;
  return FloatToStrEx(Pos2Value(X), ValueDecimals, 0);
}

String TExpValueCvt::StrValue2Pos(const String& S) const {
  double X = 0;
  if (!StrToFloatEx(S, X)) X = MinValue;
  return FloatToStrEx(Value2Pos(X), PosDecimals, u'.');
}
