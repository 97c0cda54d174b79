#pragma once
// Turns the uneven clock readings of a playing show (one per drawn frame)
// into an even sequence: after a warm-up each result is the previous one
// plus the average step of the last 32 readings, pulled one sixth of the
// way towards the reading. While paused every reading passes unchanged and
// nothing is sampled. One thread (the engine's drawing side).

#include <cstdint>

#include "base/RefObject.h"

class TFrameInterpolator : public TRefObject {
public:
  static constexpr int32_t RingSize = 32;
  static constexpr int32_t WarmUp = 16;

  TFrameInterpolator() { Reset(); }

  // Starts the warm-up again; the ring and the last values stay.
  void Reset();
  // Pausing freezes the counters; resuming takes effect after the next
  // Pulse, which re-anchors on its reading.
  void SetPaused(bool Value);
  bool GetPaused() const { return FPaused; }
  // The smoothed time of a reading (ms).
  double Pulse(double Measured);
  // Warmed up and the ring full.
  bool IsWorking() const { return FWarmUp == 0 && FSamples >= RingSize + 1; }

private:
  double FResult = 0;
  int32_t FWarmUp = 0;
  double FLast = 0;
  double FRing[RingSize] = {};
  int32_t FSamples = 0;
  int32_t FIndex = 0;
  double FSum = 0;
  bool FPaused = false;
  bool FResumePending = false;
};
