/*
 * Runs work on background threads and carries results back as posted events. TKivThread repeats
 * MainLoop until aborted and lets subclasses look at queued events first. TKillThread drains FKill
 * in order, gives monitors that need waiting a limited time and parks the slow ones in FWait.
 * TCustomKivEngine wraps notifications in TKivEventData, posts them under its own registered id
 * and sorts them out again in Callback.
 */
#include "slideshow/player/KivThreads.h"

#include "files/Log.h"

namespace {

struct TKillHold {
  explicit TKillHold(TMonitor* M) : FM(M) { FM->Lock(); }
  ~TKillHold() { FM->Unlock(); }
  TMonitor* FM;
};

}  // namespace

// ---- TKivThread -----------------------------------------------------------------------

TKivThread::TKivThread() : FQueue(new TThreadEventList()) {
  FQueue->OnPerformEvent = MakeMethod<&TKivThread::PerformHook>(this);
}

void TKivThread::Dispose() {
  TThread::Dispose();
  FQueue->Free();
  FQueue = nullptr;
}

void TKivThread::PerformHook(TThreadEventList*, uint32_t EventID, TRefObject* Data, bool& Cancel) {
  DoPerformEvent(EventID, Data, Cancel);
}

void TKivThread::DoPerformEvent(uint32_t, TRefObject*, bool&) {}

bool TKivThread::Start() {
  const bool R = Execute();
  FStarted.store(R);
  return R;
}

void TKivThread::Abort() {
  if (FQueue) FQueue->CloseQueue();
  TThread::Abort();
}

void TKivThread::Stop() {
  Abort();
  WaitThreadExit();
}

void TKivThread::Finalizer() { FStarted.store(false); }

void TKivThread::ThreadProc() {
  Initializer();
  try {
    while (!Aborted()) MainLoop();
  } catch (...) {
    return;  // an error in the loop ends the thread without its finalizer
  }
  try {
    Finalizer();
  } catch (...) {
  }
}

// ---- TKillItemList --------------------------------------------------------------------

int32_t TKillItemList::Alloc() {
  // The vector's size is the room and Count the used part: the first call makes 8 slots, the ninth
  // 16. The returned index is the old Count.
  if (Capacity() == 0)
    Items.resize(8);
  else if (Count >= Capacity())
    Items.resize(size_t(Capacity()) * 2);
  return Count++;
}

int32_t TKillItemList::Add(TRefObject* Obj, bool Wait) {
  const int32_t I = Alloc();
  Items[size_t(I)] = {Obj, Wait};
  return I;
}

// Shifts the rest down to keep the order, so deleting 0 from A, B, C leaves B, C and an empty
// slot. The object itself is not freed.
void TKillItemList::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count) return;
  for (int32_t I = Index; I + 1 < Count; ++I) Items[size_t(I)] = Items[size_t(I) + 1];
  --Count;
  Items[size_t(Count)] = {};
}

// ---- TKillThread ----------------------------------------------------------------------

TKillThread::TKillThread(uint32_t Timeout) : FTimeout(Timeout) {
  StartActivity(MakeMethod<&TKillThread::Thread>(this), false);
}

void TKillThread::Add(TRefObject* Obj) {
  TKillHold H(this);
  FKill.Add(Obj, false);
}

void TKillThread::AddWait(TActiveMonitor* Monitor) {
  TKillHold H(this);
  FKill.Add(Monitor, true);
  ++FPendingWaits;
}

int32_t TKillThread::GetWaitCount() {
  // Locked because the kill thread changes FWait under this lock; that thread reads its own list
  // without it.
  TKillHold H(this);
  return FWait.Count;
}

void TKillThread::Dispose() {
  if (FWait.Count > 0) StdDebugOut(u"????????????? Kill Thread Free ", FWait.Count);
  for (int32_t I = 0; I < FWait.Count; ++I) TRefObject::Free(FWait.Items[size_t(I)].Obj);
  for (int32_t I = 0; I < FKill.Count; ++I) TRefObject::Free(FKill.Items[size_t(I)].Obj);
  TActiveMonitor::Dispose();
}

void TKillThread::Thread() {
  for (;;) {
    TKillItemList::TItem Item;
    bool Taken = false;
    {
      TKillHold H(this);
      // An abort does not drop queued objects: the loop ends here once FKill has run empty as
      // well.
      if (GetAborted() && FKill.Count == 0) break;
      // Any lock (Add, AddWait, Abort) wakes the wait.
      while (!GetAborted() && FKill.Count == 0) Await();
      if (FKill.Count > 0) {
        Item = FKill.Items[0];
        FKill.Delete(0);
        Taken = true;
      }
    }
    const int32_t Before = FWait.Count;
    for (int32_t I = 0; I < FWait.Count;) {
      auto* M = dynamic_cast<TActiveMonitor*>(FWait.Items[size_t(I)].Obj);
      if (M && M->GetState() != as_Working) {
        try {
          // Freed before the lock is taken, so a slow release does not block Add or AddWait.
          M->Free();
        } catch (...) {
        }
        TKillHold H(this);
        FWait.Delete(I);
      } else {
        ++I;
      }
    }
    if (FWait.Count != Before) StdDebugOut(u"WaitList.Count ", FWait.Count);
    if (!Taken) continue;
    if (Item.Wait) {
      {
        TKillHold H(this);
        --FPendingWaits;
      }
      bool Finished = true;
      auto* M = dynamic_cast<TActiveMonitor*>(Item.Obj);
      try {
        // False after the time-out parks the monitor in FWait below. A null M or an exception
        // counts as finished, and the object is freed at once.
        if (M) Finished = M->WaitCloseActivityEx(FTimeout);
      } catch (...) {
        Finished = true;
      }
      if (Finished) {
        try {
          Item.Obj->Free();
        } catch (...) {
        }
      } else {
        TKillHold H(this);
        FWait.Add(Item.Obj, true);
      }
    } else {
      try {
        TRefObject::Free(Item.Obj);
      } catch (...) {
        StdDebugOut(u"Kill Item Exception at qzKivThreads.TKillThread.Thread");
      }
    }
  }
  // Stopping: the monitors that outlived their time-out still work with what
  // their owner gave them (a loader opens clips through the engine's frame
  // factory). The owner frees those once this activity has ended, so the
  // activity ends only after theirs.
  while (FWait.Count > 0) {
    TRefObject* Obj = FWait.Items[0].Obj;
    try {
      if (auto* M = dynamic_cast<TActiveMonitor*>(Obj)) M->WaitCloseActivity();
      Obj->Free();
    } catch (...) {
    }
    TKillHold H(this);
    FWait.Delete(0);
  }
}

// ---- TKivEventData --------------------------------------------------------------------

TKivEventData::TKivEventData(uint32_t AEventID, std::initializer_list<int32_t> AParams, TRefObject* AObj,
                             bool AOwnsObj)
    : EventID(AEventID), Params(AParams), Obj(AObj), OwnsObj(AOwnsObj) {}

void TKivEventData::Dispose() {
  if (OwnsObj) TRefObject::Free(Obj);
  Obj = nullptr;
  TRefObject::Dispose();
}

// ---- TCustomKivEngine -----------------------------------------------------------------

TCustomKivEngine::TCustomKivEngine(TPostEventList* PostEvents) : FPostEvents(PostEvents) {
  if (FPostEvents) FEventID = FPostEvents->RegisterNewEvent(MakeMethod<&TCustomKivEngine::Callback>(this));
}

void TCustomKivEngine::Dispose() {
  // Unregistered before the base is torn down, so that the list keeps no method bound to a
  // disposed engine.
  if (FPostEvents && FEventID != 0)
    FPostEvents->UnRegisterEvent(FEventID, MakeMethod<&TCustomKivEngine::Callback>(this));
  TKivThread::Dispose();
}

void TCustomKivEngine::DoCallback(uint32_t EventID, std::initializer_list<int32_t> Params, TRefObject* Obj,
                                  bool OwnsObj) {
  auto* D = new TKivEventData(EventID, Params, Obj, OwnsObj);
  if (FPostEvents)
    FPostEvents->Post(FEventID, D);
  else
    D->Free();
}

// fetch_add returns the old value, so the first id is 1. A position report carrying an earlier id
// then no longer matches in Callback.
int32_t TCustomKivEngine::NextOpenID() { return FOpenID.fetch_add(1) + 1; }

void TCustomKivEngine::Callback(TRefObject*, uint32_t ID, TRefObject* Data) {
  if (ID != FEventID || !Data) return;
  auto* D = static_cast<TKivEventData*>(Data);
  if (D->EventID == 1 && OnFirstDraw) OnFirstDraw(this);
  // With open id 3, the parameters 3, 1500, 60000, 0 report position 1500 of 60000, not ended;
  // once NextOpenID has returned 4 the same record is dropped. Event 2 never reaches OnEvent,
  // whereas event 1 goes to OnFirstDraw and then to OnEvent too.
  if (D->EventID == 2) {
    if (D->Params.size() >= 4 && D->Params[0] == FOpenID.load() && OnChangePos)
      OnChangePos(this, D->Params[1], D->Params[2], D->Params[3] != 0);
  } else if (OnEvent) {
    OnEvent(this, D);
  }
}
