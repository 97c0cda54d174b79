#pragma once
// The exponential scale of sliders: a slider position maps to a value on
// an exponential curve and back, with text forms for both, so that small
// values get fine steps and large values coarse ones.

#include <cstdint>

#include "base/Types.h"

// Slider position to value on an exponential curve and back:
// value = MinValue + (MaxValue - MinValue) (e^(K Pos / PosMax) - 1) / (e^K - 1).
struct TExpValueCvt {
  double MinValue = 0;
  double A = 0, B = 0, C = 0, D = 0;
  int32_t ValueDecimals = 1;
  int32_t PosDecimals = 7;

  void Init(double K, double AMinValue, double MaxValue, double PosMax);
  double Pos2Value(double Pos) const;
  double Value2Pos(double Value) const;
  void SetStrDecimals(int32_t AValueDecimals, int32_t APosDecimals);
  // S read as a number (0 when it is none), converted, with ValueDecimals
  // decimals and the locale's separator.
  String StrPos2Value(const String& S) const;
  // S read as a number (MinValue when it is none), converted, with
  // PosDecimals decimals and "." as the separator.
  String StrValue2Pos(const String& S) const;
};
