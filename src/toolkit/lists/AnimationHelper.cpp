/*
 * Animates controls and scroll bars from the clock instead of counting frames. Starting raises
 * AnimationCount and asks for a pulse; PerformAnimate asks for the next one while the count is
 * above zero, and DoAnimate derives the position from the time elapsed since the start. Move
 * helpers are found through an entry in their control's tags, so a control reuses its helper,
 * while StartScrollHelper makes a new helper per call. Both kinds follow the destroy events of
 * what they move and then drop their pointers.
 */
#include "toolkit/lists/AnimationHelper.h"

#include <cmath>
#include <utility>

#include "base/BasicTypes.h"
#include "base/List.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameScrollBar.h"
#include "toolkit/core/ToolkitClock.h"

namespace {

// The entry a move helper keeps in its control's tags: the tags own the
// entry, the frame tree owns the helper, so neither frees the other twice.
class TMoveHelperLink : public TRefObject {
public:
  TMoveHelper* Helper = nullptr;
};

// A helper already freed (waiting in the deferred-free queue) is no longer
// the control's: a new glide gets a new helper, and a second free finds none.
TMoveHelperLink* FindMoveLink(TFrameControl* Control) {
  if (!Control) return nullptr;
  return static_cast<TMoveHelperLink*>(Control->FindTagIf([](TRefObject* O) {
    auto* L = dynamic_cast<TMoveHelperLink*>(O);
    return L && L->Helper && !L->Helper->InGarbage;
  }));
}

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundHalfEven(double V) { return int32_t(std::nearbyint(V)); }

}  // namespace

// ---- TAnimationHelper ---------------------------------------------------------------

TAnimationHelper::TAnimationHelper(TDrawFrame* AFrame) : TFrameControl(AFrame) {
  SetName(GUID2Str(CreateGUID()));
}

void TAnimationHelper::PerformAnimate() {
  // A listener told of the animation's end may free this helper; the reference keeps
  // AnimationCount readable below.
  TRef<TFrameControl> Self = HoldControl(this);
  TFrameControl::PerformAnimate();
  if (AnimationCount >= 1) PulseAnimate();
}

void TAnimationHelper::DoStartAnimation() {
  if (++AnimationCount == 1) PulseAnimate();
  PerformEvent(CTRL_EVENT_CHANGE, this);
}

void TAnimationHelper::DoStopAnimation() {
  if (AnimationCount > 0) --AnimationCount;
  PerformEvent(CTRL_EVENT_CHANGE, this);
}

// ---- TMoveHelper --------------------------------------------------------------------

TMoveHelper::TMoveHelper(TDrawFrame* AFrame, TFrameControl* AControl) : TAnimationHelper(AFrame), Control(AControl) {
  if (Control) {
    auto* Link = new TMoveHelperLink;
    Link->Helper = this;
    FLink = Link;
    Control->GetTags()->Add(Link);
    Control->GetEvents()->Add(CTRL_EVENT_DESTROY, this);
    TargetOrigin = Control->GetOrigin();
  }
}

void TMoveHelper::Dispose() {
  if (Control) {
    Control->GetEvents()->RemoveAll(this);
    if (FLink) {
      Control->RemoveTag(FLink);
      FLink->Free();
    }
  }
  FLink = nullptr;
  // Cleared before the stop events go out, so a listener that calls StartMove from one begins no
  // new glide.
  Control = nullptr;
  while (AnimationCount > 0) DoStopAnimation();
  TAnimationHelper::Dispose();
}

void TMoveHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (Sender == Control && Control && EventID == CTRL_EVENT_DESTROY) {
    // The control frees its tags (and our entry) itself.
    FLink = nullptr;
    Control = nullptr;
    return;
  }
  TAnimationHelper::EventProc(Sender, EventID, Data);
}

void TMoveHelper::StartMove(const TPoint& Target, uint32_t Time) {
  // Takes back a running glide without a stop event. The count is then 0 again, so
  // DoStartAnimation asks for a pulse, and the new glide begins where the control now stands.
  if (AnimationCount > 0) --AnimationCount;
  if (!Control) return;
  const TPoint Cur = Control->GetOrigin();
  if (Target.X == Cur.X && Target.Y == Cur.Y) {
    TargetOrigin = Target;
    DoSetLastOrigin();
    return;
  }
  StartOrigin = Cur;
  TargetOrigin = Target;
  StartTime = ToolkitTime();
  Duration = Time;
  DoStartAnimation();
}

void TMoveHelper::DoSetLastOrigin() {
  if (Control) {
    Control->SetOriginProp(TargetOrigin);
    Control->SetVisible(true);
  }
  DoStopAnimation();
}

void TMoveHelper::DoAnimate() {
  TAnimationHelper::DoAnimate();
  // A disabled control stands still but time runs on, so once enabled it jumps to where it would
  // have been.
  if (!Control || !Control->GetEnabled() || AnimationCount < 1) return;
  // Unsigned subtraction survives a wrap of the clock: from 0xFFFFFFF0 to 0x10 gives 32.
  const uint32_t E = ToolkitTime() - StartTime;
  if (E <= Duration && Duration > 0) {
    // From X 10 to 20 in 200 ms, at 50 ms: T = 0.25, 2.5 rounds to 2, so X is 12. At E equal to
    // Duration the control is on target, and a later pulse ends the glide.
    const double T = double(E) / double(Duration);
    Control->SetOrigin(StartOrigin.X + RoundHalfEven((TargetOrigin.X - StartOrigin.X) * T),
                       StartOrigin.Y + RoundHalfEven((TargetOrigin.Y - StartOrigin.Y) * T));
  } else {
    DoSetLastOrigin();
  }
}

TMoveHelper* FindMoveHelper(TFrameControl* Control) {
  TMoveHelperLink* L = FindMoveLink(Control);
  return L ? L->Helper : nullptr;
}

TMoveHelper* GetMoveHelper(TFrameControl* Control) {
  if (!Control) return nullptr;
  if (TMoveHelper* H = FindMoveHelper(Control)) return H;
  return new TMoveHelper(Control->AddFrame(), Control);
}

void FreeMoveHelper(TFrameControl* Control) {
  if (TMoveHelper* H = FindMoveHelper(Control)) H->Free();
}

// ---- TScrollHelper ------------------------------------------------------------------

void TScrollHelper::Unlink() {
  if (HBar) HBar->GetEvents()->Remove(CTRL_EVENT_DESTROY, this);
  if (VBar) VBar->GetEvents()->Remove(CTRL_EVENT_DESTROY, this);
  HBar = VBar = nullptr;
}

void TScrollHelper::Dispose() {
  // Abort comes first because its last step still needs the bars.
  Abort();
  Unlink();
  TAnimationHelper::Dispose();
}

void TScrollHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (EventID == CTRL_EVENT_DESTROY && Sender && (Sender == HBar || Sender == VBar)) {
    if (Sender == HBar) HBar = nullptr;
    if (Sender == VBar) VBar = nullptr;
    return;
  }
  TAnimationHelper::EventProc(Sender, EventID, Data);
}

void TScrollHelper::ScrollStart(TFrameScrollBar* H, TFrameScrollBar* V, uint32_t Time, double HPos, double VPos) {
  Unlink();
  HBar = H;
  VBar = V;
  if (HBar) HBar->GetEvents()->Add(CTRL_EVENT_DESTROY, this);
  if (VBar) VBar->GetEvents()->Add(CTRL_EVENT_DESTROY, this);
  Duration = Time;
  StartTime = ToolkitTime();
  StartPos = {HBar ? HBar->Pos : 0.0f, VBar ? VBar->Pos : 0.0f};
  TargetPos = {float(HPos), float(VPos)};
  if (Time != 0) {
    DoStartAnimation();
  } else {
    // One step places the bars; the start and stop pair tells listeners.
    DoStartAnimation();
    Step();
  }
}

// The bars stay where the present time puts them, which may be short of the target.
void TScrollHelper::Abort() {
  if (AnimationCount > 0) Step();
  while (AnimationCount > 0) DoStopAnimation();
}

void TScrollHelper::DoAnimate() {
  TAnimationHelper::DoAnimate();
  if (AnimationCount > 0) Step();
}

void TScrollHelper::Step() {
  TRef<TFrameControl> Self = HoldControl(this);
  const uint32_t E = ToolkitTime() - StartTime;
  // Limited to 1, so a late pulse cannot overshoot; the test for 0 avoids a division by zero.
  const double T = Duration == 0 ? 1.0 : std::min(1.0, double(E) / double(Duration));
  const auto Move = [T](TFrameScrollBar* Bar, float S, float D) {
    if (Bar && Bar->PageSize < 1.0f) Bar->SetParams(float(S + (D - S) * T), Bar->PageSize, true);
  };
  Move(HBar, StartPos.X, TargetPos.X);
  Move(VBar, StartPos.Y, TargetPos.Y);
  // With nothing to move, the animation stops at its first step. A missing bar starts at 0, so its
  // target must be 0 as well.
  const bool Same = StartPos.X == TargetPos.X && StartPos.Y == TargetPos.Y;
  if ((E >= Duration || Same) && AnimationCount > 0) DoStopAnimation();
}

TFrameControl* StartScrollHelper(TDrawFrame* AFrame, bool ARegister, TFrameScrollBar* HScroll,
                                 TFrameScrollBar* VScroll, double HPos, double VPos, uint32_t ScrollTime) {
  (void)ARegister;
  // The caller gets a helper already started; with ScrollTime 0 the bars are placed before this
  // returns.
  auto* H = new TScrollHelper(AFrame);
  H->ScrollStart(HScroll, VScroll, ScrollTime, HPos, VPos);
  return H;
}
