#include "graphics/geometry/FixedTypes.h"

#include <cmath>

float FixedToFloat(TFixed F) { return float(double(F.Value) * (1.0 / 65536.0)); }

TFixed FloatToFixed(float X) {
  const float T = X * 65536.0f - 0.5f;
  const float R = std::nearbyint(T);
  // Out of the 64-bit range the conversion yields the integer indefinite
  // value, whose low 32 bits are 0.
  if (!(std::fabs(R) < 9.2233720368547758e18f)) return {0};
  return {int32_t(uint32_t(uint64_t(int64_t(R))))};
}

TFixedPoint FloatPointToFixedPoint(const TFloatPoint& P) { return {FloatToFixed(P.X), FloatToFixed(P.Y)}; }

TFixedPoint FlatVectorToFixedPoint(const TFlatVector& V) { return {FloatToFixed(V.X), FloatToFixed(V.Y)}; }

TFixedPoint FlatVectorToFixedPointEx(const TFlatVector& V, float K) {
  return {FloatToFixed(V.X * K), FloatToFixed(V.Y * K)};
}
