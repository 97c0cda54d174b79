/*
 * Links to a root control's events and passes its active-child changes on to the parent list. With
 * a nonzero Duration a change also stamps StartTime and sets Active; DoAnimate then requests pulse
 * after pulse until the time has run out and notifies again.
 */
#include "toolkit/lists/ItemSelectHelper.h"

#include "base/Threads.h"
#include "toolkit/core/ControlEvents.h"

TItemSelectHelper::TItemSelectHelper(TDrawFrame* AFrame) : TFrameControl(AFrame) {
  SetVisible(false);
  SetSize(0, 0);
}

uint32_t TItemSelectHelper::Now() const { return Clock ? Clock() : TimeGetTime(); }

void TItemSelectHelper::NotifyList() {
  if (!Parent) return;
  // Holds the list for the length of the call, because a handler of the event may release it.
  TRef<TFrameControl> List = HoldControl(Parent);
  Parent->PerformEvent(ITEMSELECT_EVENT_CHANGED, this);
}

void TItemSelectHelper::SetRootCtrl(TFrameControl* Control) {
  if (RootCtrl == Control) return;
  if (RootCtrl) RootCtrl->GetEvents()->RemoveAll(this);
  RootCtrl = Control;
  if (RootCtrl) RootCtrl->GetEvents()->AddEx({CTRL_EVENT_AFTER_ACTIVE_CHILD, CTRL_EVENT_DESTROY}, this);
}

void TItemSelectHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  if (!RootCtrl || Sender != RootCtrl) return;
  if (EventID == CTRL_EVENT_DESTROY) {
    RootCtrl->GetEvents()->RemoveAll(this);
    RootCtrl = nullptr;
    PulseCount = 0;
    return;
  }
  if (EventID != CTRL_EVENT_AFTER_ACTIVE_CHILD) return;
  if (Duration == 0) {
    Active = false;
  } else {
    // Only the step from 0 to 1 starts a pulse; further changes just move StartTime.
    if (!Active && ++PulseCount == 1) PulseAnimate();
    StartTime = Now();
    Active = true;
  }
  NotifyList();
}

void TItemSelectHelper::DoAnimate() {
  TFrameControl::DoAnimate();
  // The unsigned difference survives a wrap of the clock: from 0xFFFFFFF0 to 0x10 counts as 32 ms.
  if (Active && uint32_t(Now() - StartTime) > Duration) {
    --PulseCount;
    Active = false;
    NotifyList();
  }
  if (PulseCount > 0) PulseAnimate();
}

void TItemSelectHelper::Dispose() {
  SetRootCtrl(nullptr);
  TFrameControl::Dispose();
}
