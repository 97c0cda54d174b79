/*
 * Keeps the last counted mouse point and a tick, whose age IsHidden compares with HideInterval.
 */
#include "slideshow/player/MouseMoveDetector.h"

#include <cstdlib>

#include "media/playback/PlaybackClock.h"

uint32_t TMouseMoveDetector::GetTime() { return PlaybackTick(); }

void TMouseMoveDetector::Reset(bool Hide) {
  RestartPending = !Hide;
  // One tick more than the interval, because IsHidden compares strictly.
  if (Hide) LastMoveTime = GetTime() - HideInterval - 1;
}

bool TMouseMoveDetector::MoveDetect(int32_t X, int32_t Y) {
  const bool First = MoveCount == 0;
  // The recorded point stays put on small moves, so a slow drift still adds up.
  if (!First && std::abs(int64_t(LastX) - X) + std::abs(int64_t(LastY) - Y) <= 5) return false;
  LastX = X;
  LastY = Y;
  ++MoveCount;
  if (First) return false;
  LastMoveTime = GetTime();
  return true;
}

bool TMouseMoveDetector::IsHidden() {
  if (RestartPending) {
    RestartPending = false;
    LastMoveTime = GetTime();
  }
  return uint32_t(GetTime() - LastMoveTime) > HideInterval;
}
