#include "toolkit/core/AniState.h"

#include <cmath>

#include "toolkit/core/ToolkitClock.h"

float GetAniPhase(TAniState& State) {
  if (State.Active) {
    const float Phase = float((double(ToolkitTime()) - State.StartTime) * State.Speed);
    if (State.Target ? Phase < 1.0f : Phase > 0.0f) return Phase;
    State.Active = false;
  }
  return State.Target ? 1.0f : 0.0f;
}

bool SetAniTarget(TAniState& State, bool Target, uint32_t Duration) {
  const bool Changed = State.Active || State.Target != Target;
  if (Changed && Duration > 0) {
    float P = GetAniPhase(State);
    P = P < 0 ? 0 : (P > 1 ? 1 : P);
    const float Rest = Target ? 1.0f - P : P;
    if (std::nearbyint(double(Duration) * double(Rest)) > 0) {
      const float K = Target ? 1.0f : -1.0f;
      // Phase 0 toward on starts now; toward off the phase runs down from
      // P, so the clock origin is where the line (now - t) * k / D = P puts it.
      State.StartTime = double(ToolkitTime()) - double(Duration) * K * P;
      State.Speed = K / float(Duration);
      State.Active = true;
      State.Target = Target;
      return Changed;
    }
  }
  State.Active = false;
  State.Target = Target;
  return Changed;
}
