#pragma once
// The root control of a window's control tree: it paints nothing and hands
// its descendants the control styles of its theme, one object per theme
// shared by every window of that theme while any uses it.

#include "toolkit/core/FrameControl.h"

class TRootControl : public TFrameControl {
public:
  explicit TRootControl(TDrawFrame* AFrame);

  bool DarkMode = false;                    // DARKMODE at creation
  TControlStyles* ControlStyles = nullptr;  // one reference to the shared object

  // Made (or taken from the shared ones) on the first call.
  TControlStyles* GetControlStyles() override;
  void DoRefresh(TPaintRgn&) override {}
  // Gives the shared styles object back.
  void ReleaseControlStyles();

protected:
  void Dispose() override;
};
