#pragma once
// Auto-repeat of an edit box's button presses: kept in the box's tags, it
// hears the box's click (CTRL_EVENT_CLICK) and animation pulses and clicks
// again after Delay ms, then every Speed ms, while the pressed button stays
// under the mouse. Its own repeated clicks do not restart the timing.
// Main thread only.

#include <cstdint>

#include "base/Events.h"

class TFrameEdit;

class TRepeatHelper : public TEventHandler {
public:
  explicit TRepeatHelper(TFrameEdit* AControl) : Control(AControl) {}

  TFrameEdit* Control = nullptr;  // not owned: the box owns its tags
  uint32_t Delay = 500;
  uint32_t Speed = 100;
  uint32_t LastTime = 0;
  bool Repeating = false;
  int32_t RepeatPart = -1;

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
};

// Attaches a repeat helper to Box (or updates the one it has); 0 takes
// REPEATDELAY / REPEATSPEED.
void SetRepeatTimes(TFrameEdit* Box, uint32_t Delay, uint32_t Speed);
