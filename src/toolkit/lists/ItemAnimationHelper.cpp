/*
 * Runs timed animations on a control, with a move of its origin as the concrete case.
 * StartAnimation records the time and asks for a pulse; each DoAnimate turns the elapsed time into
 * a fraction from 0 to 1, hands it to DoAnimateValues and asks for the next pulse until 1 is
 * reached. Helper and control can go in either order, so a tag entry on the control and its
 * destroy event keep their pointers to each other valid.
 */
#include "toolkit/lists/ItemAnimationHelper.h"

#include <algorithm>
#include <cmath>

#include "base/List.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/ToolkitClock.h"

namespace {

// The tags own this entry; the frame tree owns the helper.
class TItemAnimationLink : public TRefObject {
public:
  TItemAnimationHelper* Helper = nullptr;
};

}  // namespace

TItemAnimationHelper::TItemAnimationHelper(TDrawFrame* AFrame, TFrameControl* AControl)
    : TFrameControl(AFrame), Control(AControl) {
  if (Control) {
    auto* Link = new TItemAnimationLink;
    Link->Helper = this;
    FLink = Link;
    Control->GetTags()->Add(Link);
    Control->GetEvents()->Add(CTRL_EVENT_DESTROY, this);
  }
}

void TItemAnimationHelper::Dispose() {
  if (Control) {
    Control->GetEvents()->RemoveAll(this);
    // The entry is taken out of the tags before it is freed, so the control keeps no pointer to
    // it. If the control went first, Control is null and all of this is skipped.
    if (FLink) {
      Control->RemoveTag(FLink);
      FLink->Free();
    }
  }
  FLink = nullptr;
  Control = nullptr;
  TFrameControl::Dispose();
}

void TItemAnimationHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (Sender == Control && Control && EventID == CTRL_EVENT_DESTROY) {
    // The tags own the entry and go with the control, so the pointer is only dropped here and not
    // freed.
    FLink = nullptr;
    Control = nullptr;
    return;
  }
  TFrameControl::EventProc(Sender, EventID, Data);
}

void TItemAnimationHelper::StartAnimation(uint32_t Time, bool AFreeWhenDone) {
  Duration = Time >= 1 ? Time : 0;
  StartTime = ToolkitTime();
  FreeWhenDone = AFreeWhenDone;
  if (Duration > 0) {
    FRunning = true;
    PulseAnimate();
  } else {
    // With no duration the final values are applied at once, and with AFreeWhenDone the helper is
    // already freed when this returns.
    DoAnimate();
  }
}

void TItemAnimationHelper::PerformAnimate() {
  // DoAnimate may free this helper at the end of the run; the hold keeps it valid until the
  // inherited call has returned.
  TRef<TFrameControl> Self = HoldControl(this);
  TFrameControl::PerformAnimate();
}

void TItemAnimationHelper::DoAnimate() {
  TFrameControl::DoAnimate();
  // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32, which
  // is 0.25 of a duration of 128.
  const double T =
      Duration == 0 ? 1.0 : std::min(1.0, double(uint32_t(ToolkitTime() - StartTime)) / double(Duration));
  DoAnimateValues(T);
  if (T >= 1.0) {
    FRunning = false;
    if (FreeWhenDone) Free();
  } else {
    PulseAnimate();
  }
}

void TItemAnimationHelper::Abort() { RestoreStartValues(); }

void TItemAnimationHelper::RestoreBack(bool AFreeWhenDone, uint32_t Time) {
  (void)Time;
  FreeWhenDone = AFreeWhenDone;
  // The new run lasts as long as the time since the last start, and at least 1, so the division in
  // DoAnimate has no zero to meet.
  Duration = std::max<uint32_t>(1, ToolkitTime() - StartTime);
  StartTime = ToolkitTime();
  FRunning = true;
  PulseAnimate();
}

// ---- TItemMoveHelper ----------------------------------------------------------------

TItemMoveHelper::TItemMoveHelper(TDrawFrame* AFrame, TFrameControl* AControl)
    : TItemAnimationHelper(AFrame, AControl) {
  // Virtual calls do not reach the subclass from the base constructor.
  StoreStartValues();
}

// StoredOrigin keeps the place found at construction, the one to return to, while StartOrigin
// moves on with each new run.
void TItemMoveHelper::StoreStartValues() {
  if (Control) StoredOrigin = TargetOrigin = StartOrigin = Control->GetOrigin();
}

void TItemMoveHelper::RestoreStartValues() {
  if (Control) Control->SetOriginProp(StoredOrigin);
}

void TItemMoveHelper::DoAnimateValues(double T) {
  // A hidden control is not moved, but the time runs on. Otherwise a move from 10 to 50 stands at
  // 20 when T is 0.25.
  if (!Control || !Control->GetVisible()) return;
  Control->SetOrigin(int32_t(std::nearbyint(StartOrigin.X + (TargetOrigin.X - StartOrigin.X) * T)),
                     int32_t(std::nearbyint(StartOrigin.Y + (TargetOrigin.Y - StartOrigin.Y) * T)));
}

void TItemMoveHelper::StartAnimation(uint32_t Time, bool AFreeWhenDone, const TPoint& Target) {
  // Asking again for the current target leaves a running move undisturbed, and AFreeWhenDone is
  // then not taken over either. A new target starts from where the control stands now, so a change
  // on the way causes no jump.
  if (Target.X == TargetOrigin.X && Target.Y == TargetOrigin.Y) return;
  if (Control) StartOrigin = Control->GetOrigin();
  TargetOrigin = Target;
  TItemAnimationHelper::StartAnimation(Time, AFreeWhenDone);
}

void TItemMoveHelper::RestoreBack(bool AFreeWhenDone, uint32_t Time) {
  if (TargetOrigin.X == StoredOrigin.X && TargetOrigin.Y == StoredOrigin.Y) return;
  // All bits set means going back in the time spent so far, at most the last duration: 80 into a
  // move of 200 gives 80.
  if (Time == 0xFFFFFFFFu) Time = std::min<uint32_t>(Duration, ToolkitTime() - StartTime);
  StartAnimation(Time, AFreeWhenDone, StoredOrigin);
}

TItemMoveHelper* FindItemMoveAnimationHelper(TFrameControl* Control) {
  if (!Control) return nullptr;
  // A helper already freed (waiting in the deferred-free queue) is no
  // longer the control's.
  auto* L = static_cast<TItemAnimationLink*>(Control->FindTagIf([](TRefObject* O) {
    auto* A = dynamic_cast<TItemAnimationLink*>(O);
    return A && dynamic_cast<TItemMoveHelper*>(A->Helper) && !A->Helper->InGarbage;
  }));
  // The static cast above is valid because the search accepts nothing but link entries.
  return L ? dynamic_cast<TItemMoveHelper*>(L->Helper) : nullptr;
}

// Reusing the helper keeps two of them from pulling at one control, and keeps the origin stored by
// the first as the place to return to.
TItemMoveHelper* GetItemMoveAnimationHelper(TFrameControl* Control) {
  if (!Control) return nullptr;
  if (TItemMoveHelper* H = FindItemMoveAnimationHelper(Control)) return H;
  return new TItemMoveHelper(Control->AddFrame(), Control);
}
