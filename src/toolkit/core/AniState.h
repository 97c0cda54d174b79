#pragma once
// Animation phase of a two-state transition.
//
// A TAniState gives a control a phase between 0 and 1 that moves toward on
// or off over a set time (hover and focus fades). The control reads the
// phase on each animation pulse and asks for another pulse while the
// transition runs. Times come from the toolkit clock (ToolkitClock.h).

#include <cstdint>

struct TAniState {
  bool Active = false;   // a transition is running
  bool Target = false;   // on or off
  double StartTime = 0;  // ms on the toolkit clock (double: a float loses whole ms after hours of uptime)
  float Speed = 0;       // phase change per ms, negative toward off
};

// The current phase; ends the transition once it reached its end.
float GetAniPhase(TAniState& State);
// Starts a transition toward Target over Duration ms for the whole range,
// continuing from the current phase; true when a transition was running or
// Target differs from the stored one. Duration 0 jumps at once.
bool SetAniTarget(TAniState& State, bool Target, uint32_t Duration);
