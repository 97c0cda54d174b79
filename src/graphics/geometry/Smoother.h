#pragma once
// Time to value along an accelerate, glide and decelerate profile: the value
// rises quadratically from V0, glides linearly at the speed it reached and
// eases out quadratically into V1, continuous in value and speed.

#include <cstdint>

#include "base/RefObject.h"

class TSmoother : public TRefObject {
public:
  // Durations of the three phases (A, L, D) and the two end values.
  void SetIntervals(float A, float L, float D, float V0, float V1);
  // The start value for a time below 1, V1 from the end of deceleration on.
  float GetValue(int32_t Time) const;
  // The start value for a time not above 0.
  float GetValueFloat(float Time) const;

  float T1 = 0, T2 = 0, T3 = 0;
  float V0 = 0, V1 = 0;
  float ValueT1 = 0, ValueT2 = 0;
  float AccelDist = 0, DecelDist = 0;
  float GlideSpeed = 0;
  float RevAccel = 0, RevDecel = 0;  // 1 / duration, 0 for a duration not above 0

private:
  float ValueAt(float Time) const;
};
