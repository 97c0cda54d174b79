#pragma once
// A triangular marker that the user drags sideways along its parent: mode
// 1 points one way, mode 2 the other, mode 0 hides it. Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "toolkit/core/FrameControl.h"

enum TTrimMode : uint8_t { tmHidden = 0, tmLeft = 1, tmRight = 2 };

class TFrameTracker : public TFrameControl {
public:
  using TFrameControl::TFrameControl;

  TTrimMode Mode = tmHidden;
  TPoint LastMouse;
  bool Dragging = false;

  // Visible exactly when the mode is not tmHidden.
  void SetMode(TTrimMode AMode);

  void DoPaint(TDrawSurface* Surface) override;
  void DoMouse(TMouseData* M) override;
};
