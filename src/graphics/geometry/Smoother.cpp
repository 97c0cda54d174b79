/*
 * Computes the constants of a three-phase motion profile once, so that lookups need no division;
 * SetIntervals has to run before the first lookup.
 */
#include "graphics/geometry/Smoother.h"

void TSmoother::SetIntervals(float A, float L, float D, float AV0, float AV1) {
  T1 = A;
  T2 = T1 + L;
  T3 = T2 + D;
  V0 = AV0;
  V1 = AV1;
  // K is half the glide speed, the mean speed of both ramps: A = D = 1, L = 2 and a change of 6
  // give K = 1 and distances 1, 4 and 1.
  const float K = T3 > 0 ? (AV1 - AV0) / (T3 + L) : 0;
  AccelDist = A * K;
  ValueT1 = A * K + AV0;
  GlideSpeed = 2 * K;
  ValueT2 = (T2 + L) * K + AV0;
  DecelDist = D * K;
  RevAccel = A > 0 ? 1 / A : 0;
  RevDecel = D > 0 ? 1 / D : 0;
}

float TSmoother::ValueAt(float Time) const {
  if (Time < T1) {
    const float Q = Time * RevAccel;
    return Q * Q * AccelDist + V0;
  }
  if (Time <= T2) return (Time - T1) * GlideSpeed + ValueT1;
  if (Time >= T3) return V1;
  const float Q = 1 - (Time - T2) * RevDecel;
  return (1 - Q * Q) * DecelDist + ValueT2;
}

float TSmoother::GetValue(int32_t Time) const { return Time < 1 ? V0 : ValueAt(float(Time)); }

float TSmoother::GetValueFloat(float Time) const { return Time <= 0 ? V0 : ValueAt(Time); }
