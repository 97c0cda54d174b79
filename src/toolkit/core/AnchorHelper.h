#pragma once
// Keeps one control placed relative to its parent's edges as the parent is
// resized, with the size change scaled by Ratio: both horizontal anchors
// grow the width, a right anchor alone moves the control, no horizontal
// anchor moves it by half the change; the same vertically. Sizes stay in
// [MinSize, MaxSize] and the control inside the parent's margins. The
// reference point (the control's bounds and the parent's size) is taken
// anew whenever anyone but the helper moves or sizes the control. Lives in
// the control's tags (GetAnchorHelper). Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/Events.h"
#include "toolkit/core/FrameControlAnchor.h"

class TFrameControl;

class TAnchorHelper : public TEventHandler {
public:
  // Defaults as below, then StartAlign.
  explicit TAnchorHelper(TFrameControl* AControl);

  TSize MinSize{0, 0};
  TSize MaxSize{2147483647, 2147483647};
  TControlAnchors Anchors = 0;
  TRect Margins;  // left, top, right and bottom margins
  TFrameControl* Control = nullptr;
  TRect Bounds;  // the control's bounds at the starting point
  TFrameControl* Parent = nullptr;
  TSize StartParentSize;
  double Ratio = 1.0;

  // Takes the starting point and links to the control's destroy, origin
  // and size events and the parent's size event.
  void StartAlign();
  // Removes every link of the helper from the control and the parent.
  void StopAlign();
  // The control's bounds for a parent change of (DW, DH) from the
  // starting point, before clamping the deltas.
  TRect ResizedBounds(int32_t DW, int32_t DH) const;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;

private:
  void TakeStart();
};

// The control's helper, made and added to its tags on first use; sets
// Anchors and Ratio.
TAnchorHelper* GetAnchorHelper(TFrameControl* AControl, TControlAnchors AAnchors, double ARatio);
