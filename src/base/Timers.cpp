#include "base/Timers.h"

#include <utility>

TCustomTimer* (*AllocTimer)() = nullptr;
uint32_t (*MultiTimerClock)() = &TimeGetTime;

// ---- TCustomTimer ----------------------------------------------------------------------------

void TCustomTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  UpdateTimer();
}

void TCustomTimer::SetInterval(uint32_t Value) {
  if (Value == FInterval) return;
  FInterval = Value;
  UpdateTimer();
}

void TCustomTimer::SetOnTimer(TNotifyEvent Value) {
  if (!FOnTimer && !Value) return;
  FOnTimer = Value;
  UpdateTimer();
}

void TCustomTimer::PerformTimer() {
  if (FEnabled && FOnTimer) FOnTimer(this);
}

void TCustomTimer::Dispose() {
  if (FEnabled) SetEnabled(false);
  TRefObject::Dispose();
}

// ---- TTimeMonitor -------------------------------------------------------------------------------

TTimeMonitor::TTimeMonitor() : Wake(new TEventMPSemaphore) {}

void TTimeMonitor::Dispose() {
  TRefObject::Free(std::exchange(Wake, nullptr));
  TActiveMonitor::Dispose();
}

void TTimeMonitor::Loop() {
  bool WasActive = false;
  uint32_t Wait = INFINITE;
  do {
    Wake->Wait(Wait);
    Lock();
    Wake->ResetEvent();
    if (WasActive && Active && Wait == Interval && Callback) Callback(this);
    WasActive = Active;
    Wait = Active ? Interval : INFINITE;
    Unlock();
  } while (!GetAborted());
}

// ---- TThreadTimer ---------------------------------------------------------------------------------

namespace {
// What a thread timer posts: it names the timer without holding a reference,
// so a tick still queued never keeps a timer alive or disposes it a second
// time. A tick reaches the timer only through its registration, which goes
// (on the main thread) before the timer does.
class TTimerTick : public TRefObject {
public:
  explicit TTimerTick(TThreadTimer* T) : Timer(T) {}
  TThreadTimer* Timer;
};
}  // namespace

TThreadTimer::TThreadTimer(TPostEventList* PostList, uint32_t StopID, uint32_t TickID)
    : TCustomTimer(1000), FPostList(PostList), FTickID(TickID), FStopID(StopID) {
  if (!FPostList) return;
  if (FTickID == NoEventID) FTickID = FPostList->RegiterEventID();
  const TEventCallBack CB = MakeMethod<&TThreadTimer::EventCallback>(this);
  FPostList->RegisterEvent(FTickID, CB);
  if (FStopID != NoEventID) FPostList->RegisterEvent(FStopID, CB);
}

void TThreadTimer::Dispose() {
  Clear();
  TCustomTimer::Dispose();
}

bool TThreadTimer::TickPending() {
  if (!FMonitor) return false;
  FMonitor->Lock();
  const bool P = FMonitor->TickPending;
  FMonitor->Unlock();
  return P;
}

void TThreadTimer::UpdateTimer() {
  if (!FPostList) return;
  const bool Running = FEnabled && FInterval != 0;
  if (!Running && !FMonitor) return;
  bool First = false;
  if (!FMonitor) {
    FMonitor = new TTimeMonitor;
    FMonitor->Callback = MakeMethod<&TThreadTimer::ThreadCallback>(this);
    First = true;
  }
  FMonitor->Lock();
  if (Running != FMonitor->Active || (Running && FInterval != FMonitor->Interval)) FMonitor->Wake->SetEvent();
  FMonitor->Active = Running;
  FMonitor->Interval = FInterval;
  FMonitor->Unlock();
  if (First) FMonitor->StartActivity(MakeMethod<&TTimeMonitor::Loop>(FMonitor), false);
}

// Timer thread, under the monitor's lock.
void TThreadTimer::ThreadCallback(TRefObject*) {
  const uint32_t Now = TimeGetTime();
  // A tick not performed within a second counts as lost.
  if (Now - FMonitor->LastPost > 1000) FMonitor->TickPending = false;
  if (FMonitor->TickPending || !FPostList) return;
  FMonitor->TickPending = true;
  FMonitor->LastPost = Now;
  FPostList->Post(FTickID, new TTimerTick(this));
}

// Main thread, from the post list.
void TThreadTimer::EventCallback(TRefObject* Sender, uint32_t EventID, TRefObject* Data) {
  if (!FPostList || Sender != FPostList) return;
  if (EventID == FTickID) {
    auto* Tick = dynamic_cast<TTimerTick*>(Data);
    if (!Tick || Tick->Timer != this) return;
    // OnTimer may release the timer.
    TRef<TThreadTimer> Hold = TRef<TThreadTimer>::Share(this);
    PerformTimer();
    if (FMonitor) {
      FMonitor->Lock();
      FMonitor->TickPending = false;
      FMonitor->Unlock();
    }
  } else if (FStopID != NoEventID && EventID == FStopID) {
    Clear();
  }
}

void TThreadTimer::Clear() {
  if (TTimeMonitor* M = FMonitor) {
    M->Lock();
    M->Abort();
    M->Callback = TNotifyEvent{};
    M->Active = false;
    M->Wake->SetEvent();
    M->Unlock();
    M->WaitCloseActivity();
    FMonitor = nullptr;
    M->Free();
  }
  if (TPostEventList* L = FPostList) {
    const TEventCallBack CB = MakeMethod<&TThreadTimer::EventCallback>(this);
    if (FStopID != NoEventID) L->UnRegisterEvent(FStopID, CB);
    L->UnRegisterEvent(FTickID, CB);
    L->ReleaseEventID(FTickID);
    FPostList = nullptr;
  }
}

// ---- TMultiTimer ------------------------------------------------------------------------------------

TMultiTimer::TMultiTimer() : FBaseTimer(AllocTimer ? AllocTimer() : nullptr), FEvents(new TList) {
  if (FBaseTimer) FBaseTimer->SetOnTimer(MakeMethod<&TMultiTimer::Tick>(this));
}

void TMultiTimer::Dispose() {
  if (FBaseTimer) {
    FBaseTimer->SetOnTimer(TNotifyEvent{});
    FBaseTimer->Free();
    FBaseTimer = nullptr;
  }
  FEvents->FreeItems();
  FEvents->Free();
  FEvents = nullptr;
  TRefObject::Dispose();
}

TTimerEvent* TMultiTimer::CreateEvent(TTimerProc Proc, int32_t Interval, int32_t Tag) {
  if (Interval < 1 || !Proc) return nullptr;
  auto* E = new TMultiTimerEvent;
  E->Interval = Interval;
  E->Tag = Tag;
  E->Proc = Proc;
  E->StartTick = MultiTimerClock();
  E->DueTick = E->StartTick + uint32_t(Interval);
  E->LockCount = 1;
  FEvents->Add(E);
  if (!FBaseTimer) return E;
  if (FBaseTimer->GetEnabled() && int32_t(FNextDue - E->DueTick) <= 0) return E;
  FBaseTimer->SetInterval(uint32_t(Interval));
  FNextDue = E->DueTick;
  FBaseTimer->SetEnabled(true);
  return E;
}

void TMultiTimer::Unlock(TMultiTimerEvent* E) {
  if (--E->LockCount > 0) return;
  FEvents->Remove(E);
  if (FEvents->GetCount() == 0 && FBaseTimer) FBaseTimer->SetEnabled(false);
  E->Free();
}

void TMultiTimer::ReleaseEvent(TTimerEvent*& Event) {
  if (!Event) return;
  auto* E = static_cast<TMultiTimerEvent*>(Event);
  Event = nullptr;
  Unlock(E);
}

void TMultiTimer::Tick(TRefObject*) {
  int32_t MinWait = 0x7FFFFFFF;
  const uint32_t Now = MultiTimerClock();
  TRef<TMultiTimer> Hold = TRef<TMultiTimer>::Share(this);
  int32_t I = 0;
  while (I < FEvents->GetCount()) {
    auto* E = static_cast<TMultiTimerEvent*>(FEvents->GetItems(I));
    ++E->LockCount;
    struct TUnlockAfter {
      TMultiTimer* T;
      TMultiTimerEvent* E;
      int32_t& I;
      ~TUnlockAfter() {
        // Procedures may release any event: find this one again.
        const int32_t Index = T->FEvents->IndexOf(E);
        const bool Goes = E->LockCount == 1;
        T->Unlock(E);
        I = Index < 0 ? I : (Goes ? Index : Index + 1);
      }
    } After{this, E, I};
    int32_t Remaining = int32_t(E->DueTick - Now);
    if (Remaining < 1) {
      int32_t N = 0;
      do {
        ++N;
        E->DueTick += uint32_t(E->Interval);
        Remaining = int32_t(E->DueTick - Now);
      } while (Remaining < 1);
      E->SkippedTicks = N - 1;
      E->TickCount += N;
      E->Proc(E);
    }
    if (Remaining < MinWait) MinWait = Remaining;
  }
  // The base timer waits exactly as long as the soonest event wants now, so
  // the interval rises again once a short timer is gone or a late tick has
  // passed (a wait kept at its lowest would wake the timer thread for
  // nothing).
  if (!FBaseTimer || FEvents->GetCount() == 0 || MinWait == 0x7FFFFFFF) return;
  FNextDue = Now + uint32_t(MinWait);
  FBaseTimer->SetInterval(uint32_t(MinWait));
}

namespace {
TMultiTimer* MultiTimer = nullptr;

struct TTimersAtExit {
  ~TTimersAtExit() {
    try {
      FinalizeTimers();
    } catch (...) {
    }
  }
} TimersAtExit;
}  // namespace

TTimerEvent* CreateTimerEvent(TTimerProc Proc, int32_t Interval, int32_t Tag) {
  if (Interval < 1 || !Proc) return nullptr;
  if (!MultiTimer) {
    MultiTimer = new TMultiTimer;
    // Its thread timer ends only when told: exit stops it before it waits for
    // activities (the event loop usually does this when it ends).
    AddExitStopper(&FinalizeTimers);
  }
  return MultiTimer->CreateEvent(Proc, Interval, Tag);
}

void ReleaseTimerEvent(TTimerEvent*& Event) {
  if (MultiTimer)
    MultiTimer->ReleaseEvent(Event);
  else
    Event = nullptr;
}

TMultiTimer* GetMultiTimer() { return MultiTimer; }

void FinalizeTimers() {
  TMultiTimer* M = MultiTimer;
  MultiTimer = nullptr;
  TRefObject::Free(M);
}

// ---- TTimerHelper --------------------------------------------------------------------------------------

void TTimerHelper::Init() {
  Event = nullptr;
  OnTimer = TTimerProc{};
  Interval = 0;
  Tag = 0;
}

void TTimerHelper::Free() {
  if (Event) ReleaseTimerEvent(Event);
}

void TTimerHelper::SetEnabled(bool Value) {
  if (Value == GetEnabled()) return;
  if (Value) {
    if (OnTimer && Interval != 0) Event = CreateTimerEvent(OnTimer, Interval, Tag);
  } else {
    ReleaseTimerEvent(Event);
  }
}

void TTimerHelper::Restart() {
  if (!GetEnabled()) return;
  ReleaseTimerEvent(Event);
  SetEnabled(true);
}

void TTimerHelper::SetOnTimer(TTimerProc Proc) {
  OnTimer = Proc;
  Restart();
}

void TTimerHelper::SetInterval(int32_t Ms) {
  if (Ms == Interval) return;
  Interval = Ms;
  Restart();
}

void TTimerHelper::SetTag(int32_t Value) {
  if (Value == Tag) return;
  Tag = Value;
  Restart();
}
