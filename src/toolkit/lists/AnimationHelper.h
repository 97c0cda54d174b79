#pragma once
// The invisible helpers that animate item cells and scroll bars of the item
// view on the toolkit's animation pulse: TMoveHelper glides one control to a
// new origin, TScrollHelper moves one or two scroll bars to target
// positions. Both interpolate linearly over the toolkit clock (ToolkitTime,
// unsigned elapsed times) and announce the start and the end of their
// animation with the change event (1). A helper lives on a child frame of
// the control it serves, so it receives pulses; it has no size and takes
// no mouse. Main thread only.

#include <cstdint>

#include "base/Types.h"
#include "graphics/geometry/FloatTypes.h"
#include "toolkit/core/FrameControl.h"

class TFrameScrollBar;

class TAnimationHelper : public TFrameControl {
public:
  // Named with a new GUID, so every helper has a unique name.
  explicit TAnimationHelper(TDrawFrame* AFrame);

  int32_t AnimationCount = 0;  // starts minus stops, never below 0

  void PerformAnimate() override;
  int32_t HitTest(int32_t, int32_t) override { return 0; }
  // Raises the count (a pulse is asked for when it becomes 1), then event 1.
  void DoStartAnimation();
  // Lowers the count (not below 0), then event 1.
  void DoStopAnimation();
  bool IsAnimating() const { return AnimationCount > 0; }
};

class TMoveHelper : public TAnimationHelper {
public:
  // Made on a child frame of AControl; joins its tags and takes its current
  // origin as target.
  TMoveHelper(TDrawFrame* AFrame, TFrameControl* AControl);

  TPoint StartOrigin;
  TPoint TargetOrigin;
  uint32_t StartTime = 0;
  uint32_t Duration = 0;
  TFrameControl* Control = nullptr;  // nil once it is gone

  // Target equal to the current origin: stored and applied at once, no
  // pulse; else a glide over Time milliseconds.
  void StartMove(const TPoint& Target, uint32_t Time);
  // The control at the target, visible, and the animation stopped.
  void DoSetLastOrigin();
  void DoAnimate() override;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;

private:
  TRefObject* FLink = nullptr;  // our entry in the control's tags
};

// The move helper among the control's tags, or a new one.
TMoveHelper* GetMoveHelper(TFrameControl* Control);
// The lookup only; nil when none.
TMoveHelper* FindMoveHelper(TFrameControl* Control);
// Frees the control's move helper, when it has one.
void FreeMoveHelper(TFrameControl* Control);

class TScrollHelper : public TAnimationHelper {
public:
  using TAnimationHelper::TAnimationHelper;

  uint32_t Duration = 0;
  TFrameScrollBar* HBar = nullptr;  // either may be nil
  TFrameScrollBar* VBar = nullptr;
  TFloatPoint StartPos;
  TFloatPoint TargetPos;
  uint32_t StartTime = 0;

  // Takes the bars (following their destruction) and starts toward
  // (HPos, VPos); a time of 0 places the bars in one step.
  void ScrollStart(TFrameScrollBar* H, TFrameScrollBar* V, uint32_t Time, double HPos, double VPos);
  // One last step when animating, then stops.
  void Abort();
  void DoAnimate() override;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;

private:
  void Step();
  void Unlink();
};

// Makes the helper of an animated scroll on AFrame; the caller frees it to
// stop the scroll.
using TScrollProc = TFrameControl* (*)(TDrawFrame* AFrame, bool ARegister, TFrameScrollBar* HScroll,
                                       TFrameScrollBar* VScroll, double HPos, double VPos, uint32_t ScrollTime);
// The default scroll starter: a TScrollHelper (ARegister is not used).
TFrameControl* StartScrollHelper(TDrawFrame* AFrame, bool ARegister, TFrameScrollBar* HScroll,
                                 TFrameScrollBar* VScroll, double HPos, double VPos, uint32_t ScrollTime);
