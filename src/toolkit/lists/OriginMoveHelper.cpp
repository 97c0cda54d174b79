/*
 * Moves a control's origin step by step on the root's animate events. DoStartAnimation subscribes
 * to the root and takes the start time; each event then runs DoAnimation, which works out the
 * position from the elapsed time and stops the move once the duration is over. The target has to
 * be bound with InitControl or SetTarget before a move starts, or the steps move nothing. Many
 * methods hold a reference to the helper while they run, because the calls they make can drop the
 * last one.
 */
#include "toolkit/lists/OriginMoveHelper.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/List.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/core/ToolkitClock.h"

// ---- TPulseAnimationHelper ----------------------------------------------------------

TPulseAnimationHelper::TPulseAnimationHelper(TFrameControl* ARoot) : Root(ARoot) {}

void TPulseAnimationHelper::Dispose() {
  if (TFrameControl* C = std::exchange(Control, nullptr)) C->RemoveTag(this);
  TEventHandler::Dispose();
}

void TPulseAnimationHelper::RegControl(TFrameControl* AControl) {
  if (AControl == Control) return;
  // UnRegControl gives up the tags' reference, which may be the last, so Self keeps the helper
  // alive until it is in the new control's tags.
  TRef<TPulseAnimationHelper> Self = TRef<TPulseAnimationHelper>::Share(this);
  if (Control) UnRegControl(Control);
  Control = AControl;
  if (Control) {
    Control->GetEvents()->Add(CTRL_EVENT_DESTROY, this);
    // The tags hold a reference of their own and free it with the control.
    _AddRef();
    Control->GetTags()->Add(this);
  }
}

void TPulseAnimationHelper::UnRegControl(TFrameControl* AControl) {
  if (!AControl || AControl != Control) return;
  Control->GetEvents()->Remove(CTRL_EVENT_DESTROY, this);
  Control->RemoveTag(this);
  Control = nullptr;
  Free();  // the tags' reference
}

void TPulseAnimationHelper::DoStartAnimation() {
  if (Animating) return;
  TRef<TPulseAnimationHelper> Self = TRef<TPulseAnimationHelper>::Share(this);
  if (Root) Root->GetEvents()->Add(CTRL_EVENT_ANIMATE, this);
  AnimatePulse(Root);
  // Animating and StartTime must be set before the first step: DoAnimation reads both, and with a
  // zero duration it ends the move within this very call.
  Animating = true;
  StartTime = ToolkitTime();
  DoAnimation();
}

void TPulseAnimationHelper::DoStopAnimation() {
  if (!Animating) return;
  TRef<TPulseAnimationHelper> Self = TRef<TPulseAnimationHelper>::Share(this);
  if (Root) Root->GetEvents()->Remove(CTRL_EVENT_ANIMATE, this);
  // Cleared before the final step, so that DoAnimation does not call back into this method. That
  // step places the target where the elapsed time puts it, so a move stopped early stays part of
  // the way and does not jump to its end.
  Animating = false;
  DoAnimation();
}

void TPulseAnimationHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TEventHandler::EventProc(Sender, EventID, Data);
  if (EventID == CTRL_EVENT_DESTROY && Sender == Control && Control) {
    // The control's tags free the helper right after.
    Control = nullptr;
  } else if (EventID == CTRL_EVENT_ANIMATE && Sender == Root) {
    TRef<TPulseAnimationHelper> Self = TRef<TPulseAnimationHelper>::Share(this);
    DoAnimation();
    // The step may just have ended the move, so the next pulse is asked for only while it still
    // runs.
    if (Animating) AnimatePulse(Root);
  }
}

// ---- TOriginMoveHelper --------------------------------------------------------------

void TOriginMoveHelper::Dispose() {
  // Must come before the base Dispose, which clears Control: SetTarget compares the target with
  // Control to know whether it has a listener of its own to remove.
  SetTarget(nullptr);
  TPulseAnimationHelper::Dispose();
}

void TOriginMoveHelper::SetTarget(TFrameControl* AControl) {
  // When the target is also the registered control, RegControl has already added the destroy
  // listener, and removing it here would leave Control unwatched.
  if (Target && Target != Control) Target->GetEvents()->Remove(CTRL_EVENT_DESTROY, this);
  Target = AControl;
  if (Target && Target != Control) Target->GetEvents()->Add(CTRL_EVENT_DESTROY, this);
}

void TOriginMoveHelper::InitControl(TFrameControl* AControl, bool Force) {
  // Stops even when the target stays the same; the last step still moves the old target, so it has
  // to run before the target changes.
  DoStopAnimation();
  if (AControl == Target && !Force) return;
  SetTarget(AControl);
  SavedOrigin = Target ? Target->GetOrigin() : TPoint{};
}

void TOriginMoveHelper::StartAnimation(int32_t X, int32_t Y, uint32_t Time) {
  if (Animating) return;
  FromPos = Target ? Target->GetOrigin() : TPoint{};
  ToPos = {X, Y};
  Duration = Time;
  DoStartAnimation();
}

void TOriginMoveHelper::RestoreBack(uint32_t Time) {
  // Already heading for, or sent to, the saved origin: a running way back is not started again.
  if (ToPos.X == SavedOrigin.X && ToPos.Y == SavedOrigin.Y) return;
  const uint32_t Ran = ToolkitTime() - StartTime;
  DoStopAnimation();
  if (!Target) return;
  const TPoint O = Target->GetOrigin();
  if (O.X == SavedOrigin.X && O.Y == SavedOrigin.Y) return;
  // The time since the start, capped by the duration: a 200 ms move broken off after 80 ms returns
  // in 80 ms, one that ended long ago in 200 ms.
  if (Time == 0xFFFFFFFFu) Time = std::min(Duration, Ran);
  StartAnimation(SavedOrigin.X, SavedOrigin.Y, Time);
}

void TOriginMoveHelper::DoAnimation() {
  const uint32_t T = ToolkitTime() - StartTime;
  // A zero duration goes straight to the end and avoids the division. From 100 to 40 in 200 ms, T
  // = 50 gives K = 0.25 and the position 85.
  const double K = Duration == 0 ? 1.0 : std::min(1.0, double(T) / double(Duration));
  if (Target)
    Target->SetOrigin(int32_t(std::nearbyint((ToPos.X - FromPos.X) * K + FromPos.X)),
                      int32_t(std::nearbyint((ToPos.Y - FromPos.Y) * K + FromPos.Y)));
  if (Animating && T >= Duration) DoStopAnimation();
}

void TOriginMoveHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (EventID == CTRL_EVENT_DESTROY && Sender == Target && Target) {
    TRef<TPulseAnimationHelper> Self = TRef<TPulseAnimationHelper>::Share(this);
    // Cleared first, so that the last step made by DoStopAnimation does not touch the dying
    // control.
    Target = nullptr;
    DoStopAnimation();
  }
  TPulseAnimationHelper::EventProc(Sender, EventID, Data);
}

TOriginMoveHelper* FindOriginMoveHelper(TFrameControl* Control) {
  return Control ? Control->FindTag<TOriginMoveHelper>() : nullptr;
}

TOriginMoveHelper* GetOriginMoveHelper(TFrameControl* Control) {
  if (!Control) return nullptr;
  if (TOriginMoveHelper* H = FindOriginMoveHelper(Control)) return H;
  // The result is borrowed: it lives as long as the control's tags hold it.
  auto* H = new TOriginMoveHelper(GetRootControl(Control));
  H->RegControl(Control);
  H->Free();  // the tags keep it
  return H;
}

TOriginMoveHelper* StartOriginMove(TFrameControl* Owner, TFrameControl* Target, const TPoint& Point, uint32_t Time) {
  if (!Owner) return nullptr;
  TOriginMoveHelper* H = FindOriginMoveHelper(Owner);
  if (!H) {
    H = GetOriginMoveHelper(Owner);
    H->InitControl(Target, false);
  }
  // Does nothing while an earlier move of this helper is still running.
  H->StartAnimation(Point.X, Point.Y, Time);
  return H;
}
