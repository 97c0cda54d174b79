/*
 * Turns wheel deltas into whole steps, carrying the fractions over between events.
 */
#include "platform/forms/WheelAccumulator.h"

#include <cmath>

namespace {

int32_t WheelSign(float V) {
  if (std::fabs(V) <= 0.001f) return 0;
  return V < 0 ? -1 : 1;
}

}  // namespace

bool TWheelAccumulator::Add(float DeltaX, float DeltaY, bool Precise, int32_t& StepsX, int32_t& StepsY) {
  const int32_t SX = WheelSign(DeltaX), SY = WheelSign(DeltaY);
  const float F = Precise ? 0.0625f : 0.25f;
  Y += DeltaY * F;
  X += DeltaX * F;
  int32_t IY = int32_t(std::trunc(Y)), IX = int32_t(std::trunc(X));
  if (!Precise && IY == 0 && IX == 0 && SY == 0 && SX == 0) return false;
  Y -= float(IY);
  X -= float(IX);
  // A forced step is not taken from the accumulator: delta 1 leaves 0.25 behind, so the fourth
  // such event reaches 1.0 and takes its step from there. Delta 10 makes 2.5, giving 2 steps and
  // keeping 0.5.
  if (IY == 0) IY = SY;
  if (IX == 0) IX = SX;
  StepsX = IX;
  StepsY = IY;
  return true;
}

TWheelParams WheelStepsParams(int32_t StepsX, int32_t StepsY, TShiftState Shift) {
  return Shift.Has(ssShift) ? WheelParams(StepsX, StepsY, nullptr) : WheelParams(StepsY, StepsX, nullptr);
}
