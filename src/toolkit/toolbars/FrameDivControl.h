#pragma once
// The divider between tool-bar items and status-bar columns: two vertical
// one-pixel lines in the middle, a darker and a lighter one taken from the
// style store's colour range, CICONSPACE design pixels short of each end.

#include "toolkit/core/FrameControl.h"

class TFrameDivControl : public TFrameControl {
public:
  using TFrameControl::TFrameControl;
  void DoPaint(TDrawSurface* Surface) override;
};
