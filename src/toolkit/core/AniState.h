#pragma once
// Animation phase of a two-state transition and the exponential scale of
// sliders.
//
// A TAniState gives a control a phase between 0 and 1 that moves toward on
// or off over a set time (hover and focus fades). The control reads the
// phase on each animation pulse and asks for another pulse while the
// transition runs. Times come from the toolkit clock (ToolkitClock.h).

#include <cstdint>

#include "base/Types.h"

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
