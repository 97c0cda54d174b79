#pragma once
// Lets the user drag a control with the left mouse button: a press (no
// capture running) records the control's origin minus the pointer's
// window position, each move while dragging puts the origin at the pointer
// plus that offset (OnDragMove may change it first), the left release ends
// the drag. Every mouse event over the control asks for the left-right
// resize cursor. Lives in the control's tags. Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "toolkit/core/ControlHelper.h"

class TMouseData;

// (Sender, X, Y): may change the new origin before it is applied.
using TDragMoveEvent = TObjectMethod<TRefObject*, int32_t&, int32_t&>;

// The cursors helpers ask for through the mouse record's Result.
inline constexpr int32_t CURSOR_SIZE_WE = 1;  // left-right resize
inline constexpr int32_t CURSOR_SIZE_NS = 2;  // up-down resize

class TDragHelper : public TControlHelper {
public:
  explicit TDragHelper(TFrameControl* AControl);

  bool Dragging = false;
  TPoint DragOffset;
  TDragMoveEvent OnDragMove;

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void ProcessMouse(TMouseData* M);
};
