#pragma once
// Timed moves of a control's origin driven by the animation pulses of a
// window's root control (event 2), for drag code that moves controls it
// does not own: the auto-scroll of a list box slides the box's content
// panel, a reorder drag moves items out of the way and back.
//
// TPulseAnimationHelper is an event handler, not a control: it joins the
// tags of the control it is registered with (so FindTag finds it; the tags
// own it) and listens to the root's pulses while it animates.
// TOriginMoveHelper moves its target, which may be another control than
// the one it is registered with, linearly from its origin to a point over
// a time on the toolkit clock (ToolkitTime). A running move is not
// redirected; RestoreBack returns the target to where it was when it was
// bound. Main thread only.

#include <cstdint>

#include "base/Events.h"
#include "base/Types.h"

class TFrameControl;

class TPulseAnimationHelper : public TEventHandler {
public:
  // Pulses come from ARoot (a window's root control).
  explicit TPulseAnimationHelper(TFrameControl* ARoot);

  bool Animating = false;
  TFrameControl* Root = nullptr;     // not owned
  TFrameControl* Control = nullptr;  // the control whose tags hold the helper
  uint32_t StartTime = 0;

  // One step of the animation; empty here.
  virtual void DoAnimation() {}
  // Moves the helper into AControl's tags (out of the former control's).
  void RegControl(TFrameControl* AControl);
  void UnRegControl(TFrameControl* AControl);
  void DoStartAnimation();
  void DoStopAnimation();
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;
};

class TOriginMoveHelper : public TPulseAnimationHelper {
public:
  using TPulseAnimationHelper::TPulseAnimationHelper;

  TPoint SavedOrigin;  // the target's origin when it was bound
  TPoint FromPos, ToPos;
  TFrameControl* Target = nullptr;  // nil once it is gone
  uint32_t Duration = 0;

  void SetTarget(TFrameControl* AControl);
  // Stops; unless AControl is already the target and not Force, binds it
  // and remembers its origin.
  void InitControl(TFrameControl* AControl, bool Force);
  // Only while not animating: from the target's origin to (X, Y) in Time
  // milliseconds.
  void StartAnimation(int32_t X, int32_t Y, uint32_t Time);
  void StopAnimation() { DoStopAnimation(); }
  // Back to SavedOrigin; Time 0xFFFFFFFF takes as long as the way out ran
  // (at most its duration).
  void RestoreBack(uint32_t Time);
  void DoAnimation() override;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;
};

// An animation helper for scrolling; it adds nothing.
class TScrollingHelper : public TPulseAnimationHelper {
public:
  using TPulseAnimationHelper::TPulseAnimationHelper;
};

// The move helper in Control's tags, or a new one registered with it and
// driven by its root; nil for nil.
TOriginMoveHelper* GetOriginMoveHelper(TFrameControl* Control);
TOriginMoveHelper* FindOriginMoveHelper(TFrameControl* Control);
// Owner's move helper (a new one binds Target; an existing one keeps its
// target) moving toward Point in Time milliseconds.
TOriginMoveHelper* StartOriginMove(TFrameControl* Owner, TFrameControl* Target, const TPoint& Point, uint32_t Time);
