#pragma once
// 16.16 fixed-point numbers and points for the inner loops of bitmap
// resampling and affine drawing.

#include <cstdint>

#include "graphics/geometry/FloatTypes.h"

// Value / 65536: the high 16 bits are the signed integer part, the low 16 bits
// the fraction in units of 1/65536.
struct TFixed {
  int32_t Value = 0;

  uint16_t Frac() const { return uint16_t(uint32_t(Value) & 0xFFFF); }
  int16_t Int() const { return int16_t(uint32_t(Value) >> 16); }
  bool operator==(const TFixed&) const = default;
};

struct TFixedPoint {
  TFixed X;
  TFixed Y;
  bool operator==(const TFixedPoint&) const = default;
};

// F x 2^-16 in double precision, rounded to Single.
float FixedToFloat(TFixed F);
// X x 65536 - 0.5 in single precision, rounded to the nearest integer with
// halves to even, low 32 bits kept. So a value between two steps floors, and an
// exact odd multiple of 1/65536 comes out one unit lower. Values beyond the
// 64-bit range and NaN give 0.
TFixed FloatToFixed(float X);
TFixedPoint FloatPointToFixedPoint(const TFloatPoint& P);
TFixedPoint FlatVectorToFixedPoint(const TFlatVector& V);
// FloatToFixed of each component times K, the products in Single.
TFixedPoint FlatVectorToFixedPointEx(const TFlatVector& V, float K);
// Wrapping 32-bit sums.
inline TFixed FixedSum(TFixed A, TFixed B) { return {int32_t(uint32_t(A.Value) + uint32_t(B.Value))}; }
inline TFixedPoint FixedPointSum(const TFixedPoint& A, const TFixedPoint& B) {
  return {FixedSum(A.X, B.X), FixedSum(A.Y, B.Y)};
}
