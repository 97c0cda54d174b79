#pragma once
// Decides when the mouse has rested long enough for the navigation panel to
// fade away: a move counts only when it goes more than 5 pixels (the sum of
// the two distances) from the last point recorded. Times are the playback
// tick (PlaybackTick), compared by unsigned subtraction. Drawing side only.

#include <cstdint>

#include "base/RefObject.h"

class TMouseMoveDetector : public TRefObject {
public:
  int32_t MoveCount = 0;
  bool RestartPending = false;
  int32_t LastX = 0;
  int32_t LastY = 0;
  uint32_t LastMoveTime = 0;
  uint32_t HideInterval = 0;  // ms of rest before hiding

  // Hide: hidden at once; otherwise shown from the next IsHidden on.
  void Reset(bool Hide);
  // The first call records the point; later ones record it and answer true
  // for a move of more than 5 pixels.
  bool MoveDetect(int32_t X, int32_t Y);
  // True once the mouse has rested longer than HideInterval.
  bool IsHidden();
  static uint32_t GetTime();
};
