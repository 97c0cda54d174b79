#include "base/Monitor.h"

namespace {

std::atomic<bool> ModuleActive{true};
TSysCriticalSection GlobalLock;
int32_t Activities = 0;  // interlocked only

// Plain storage: exit code of other modules may still add or run stoppers.
constexpr int MaxExitStoppers = 16;
std::atomic<void (*)()> ExitStoppers[MaxExitStoppers];

struct TMonitorsAtExit {
  ~TMonitorsAtExit() {
    try {
      RunExitStoppers();
      WaitActivities(10000);
    } catch (...) {
    }
    ModuleActive.store(false);
  }
} MonitorsAtExit;

}  // namespace

// ---- TMonitor ---------------------------------------------------------------------------

TMonitor::TMonitor() {
  FLock.Init();
  FAwaitLock.Init();
  FWake.Init();
}

void TMonitor::Dispose() {
  FWake.Free();
  FAwaitLock.Free();
  FLock.Free();
  TRefObject::Dispose();
}

void TMonitor::Lock() {
  FLock.Enter();
  // The platform lock is held once; the depth lives in the count.
  if (++FLockCount > 1) FLock.Leave();
  try {
    FWake.SetEvent();
  } catch (...) {
    if (--FLockCount == 0) FLock.Leave();
    throw;
  }
}

void TMonitor::Unlock() {
  if (--FLockCount == 0) FLock.Leave();
}

void TMonitor::Await() {
  FAwaitLock.Enter();
  FWake.ResetEvent();
  const int32_t Saved = FLockCount;
  FLockCount = 0;
  FLock.Leave();
  Sleep(0);
  FWake.Wait(INFINITE);
  FAwaitLock.Leave();
  FLock.Enter();
  FLockCount = Saved;
  FWake.SetEvent();  // the next waiter re-tests too
}

void TMonitor::AwaitEx(uint32_t Milliseconds) {
  const int32_t Saved = FLockCount;
  FLockCount = 0;
  FLock.Leave();
  Sleep(Milliseconds > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(Milliseconds));
  FLock.Enter();
  FLockCount = Saved;
  FWake.SetEvent();
}

// ---- TActiveMonitor -------------------------------------------------------------------------

bool TActiveMonitor::StartActivity(TProcedure Proc, bool WaitStart) {
  TActiveThread* Thread;
  TMonitor::Lock();
  if (FThread) {
    TMonitor::Unlock();
    return false;
  }
  FState.store(WaitStart ? as_Starting : as_Working);
  Thread = new TActiveThread(Proc);
  FThread = Thread;  // claims the monitor's one activity before the lock goes
  TMonitor::Unlock();
  if (Thread->Start(this)) {
    InterlockedIncrement(Activities);
    return true;
  }
  // Nothing will ever move the state on: go back to not started, and wake
  // whoever began to wait on as_Starting meanwhile.
  TMonitor::Lock();
  FThread = nullptr;
  FState.store(as_NotStarted);
  TMonitor::Unlock();
  Thread->Free();
  return false;
}

void TActiveMonitor::Lock() {
  TMonitor::Lock();
  while (FState.load() == as_Starting) Await();
}

void TActiveMonitor::Abort() {
  Lock();
  FAborted.store(true);
  Unlock();
}

void TActiveMonitor::WaitCloseActivity() {
  Lock();
  while (FState.load() == as_Working) Await();
  Unlock();
}

bool TActiveMonitor::WaitCloseActivityEx(uint32_t Timeout) {
  if (Timeout == INFINITE) {
    WaitCloseActivity();
    return true;
  }
  Lock();
  const uint32_t Start = TimeGetTime();
  for (;;) {
    const uint32_t Elapsed = TimeGetTime() - Start;
    if (Elapsed >= Timeout || FState.load() != as_Working) break;
    AwaitEx(Timeout - Elapsed);
  }
  const bool Result = FState.load() != as_Working;
  Unlock();
  return Result;
}

void TActiveMonitor::Dispose() {
  TMonitor::Dispose();
  if (TActiveThread* T = FThread) {
    FThread = nullptr;
    // A running entry holds its own reference on the thread object.
    T->Free();
    InterlockedDecrement(Activities);
  }
}

// ---- TActiveThread ----------------------------------------------------------------------------

bool TActiveThread::Start(TActiveMonitor* Monitor) {
  if (!FProc || !Monitor) return false;
  Monitor->_AddRef();
  FMonitor = Monitor;
  Monitor->TMonitor::Lock();
  Monitor->FThread = this;
  Monitor->TMonitor::Unlock();
  if (Execute()) return true;
  Monitor->TMonitor::Lock();
  Monitor->FThread = nullptr;
  Monitor->TMonitor::Unlock();
  FMonitor = nullptr;
  Monitor->Free();
  return false;
}

void TActiveThread::ThreadProc() {
  DisableAllFPUExceptions();
  TActiveMonitor* M = FMonitor;
  if (!M) return;
  bool Locked = false;
  if (M->FState.load() == as_Starting) {
    M->TMonitor::Lock();
    M->FState.store(as_Working);
    Locked = true;
  }
  try {
    FProc();
  } catch (...) {
    // An activity ends silently, as after a normal return.
  }
  if (!Locked) M->TMonitor::Lock();
  M->FState.store(as_Closed);
  FMonitor = nullptr;
  M->Unlock();
  M->Free();  // may dispose the monitor, which releases this thread object
}

// ---- TPostBox -------------------------------------------------------------------------------

bool TPostBox::PostMessage(int32_t EventID, TRefObject* Data) {
  Lock();
  bool Result = false;
  try {
    Result = !FClosed.load() && PostMessageInt(EventID, Data);
  } catch (...) {
    Unlock();
    TRefObject::Free(Data);
    throw;
  }
  if (!Result) TRefObject::Free(Data);
  Unlock();
  return Result;
}

void TPostBox::Close() {
  Lock();
  if (!FClosed.exchange(true)) {
    try {
      CloseNotify();
    } catch (...) {
      Unlock();
      throw;
    }
  }
  Unlock();
}

// ---- Module -------------------------------------------------------------------------------

bool GlobalEnter() {
  if (!ModuleActive.load()) return false;
  GlobalLock.Enter();
  return true;
}

void GlobalLeave() {
  if (ModuleActive.load()) GlobalLock.Leave();
}

int32_t ActivityCount() { return __atomic_load_n(&Activities, __ATOMIC_SEQ_CST); }

int32_t WaitActivities(uint32_t Timeout) {
  const uint32_t Start = TimeGetTime();
  do {
    if (ActivityCount() < 1) break;
    Sleep(10);
  } while (TimeGetTime() - Start < Timeout);
  return ActivityCount();
}

void AddExitStopper(void (*Proc)()) {
  for (auto& Slot : ExitStoppers) {
    void (*Cur)() = nullptr;
    if (Slot.compare_exchange_strong(Cur, Proc) || Cur == Proc) return;
  }
  VC_ASSERT(false, u"Too many exit stoppers");
}

void RunExitStoppers() {
  for (auto& Slot : ExitStoppers) {
    void (*Proc)() = Slot.load();
    if (!Proc) break;
    try {
      Proc();
    } catch (...) {
    }
  }
}
