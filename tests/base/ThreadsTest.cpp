#include "base/Threads.h"

#include <fenv.h>
#include <gtest/gtest.h>
#include <unistd.h>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/BasicTypes.h"
#include "base/UTF8.h"

namespace {

// ---- Locks --------------------------------------------------------------------

// One lock kind seen through the same three operations.
struct TLockKind {
  const char* Name;
  std::function<void()> Enter;
  std::function<void()> Leave;
  std::function<bool()> TryEnter;  // from another thread
};

struct TLockFixture {
  TSysLock SysLock;
  TSysCriticalSection SysSection;
  TRef<TCriticalSection> Section = MakeRef<TCriticalSection>();
  TRef<TSafeCriticalSection> Safe = MakeRef<TSafeCriticalSection>();
  TRef<TMutex> Mutex = MakeRef<TMutex>();

  std::vector<TLockKind> Kinds() {
    return {
        {"TSysLock", [this] { SysLock.Lock(); }, [this] { SysLock.Unlock(); }, [this] { return SysLock.TryLock(); }},
        {"TSysCriticalSection", [this] { SysSection.Enter(); }, [this] { SysSection.Leave(); },
         [this] { return SysSection.TryEnter(); }},
        {"TCriticalSection", [this] { Section->Enter(); }, [this] { Section->Leave(); },
         [this] { return Section->TryEnter(); }},
        {"TSafeCriticalSection", [this] { Safe->Enter(); }, [this] { Safe->Leave(); },
         [this] { return Safe->TryEnter(); }},
        {"TMutex", [this] { Mutex->TakeOwnership(); }, [this] { Mutex->Release(); },
         [this] {
           bool Abandoned = true;
           const bool Taken = Mutex->TakeOwnership(0, Abandoned);
           EXPECT_FALSE(Abandoned);
           return Taken;
         }},
    };
  }
};

// Tries the lock from another thread and leaves it again when taken.
bool TakenByOtherThread(const TLockKind& K) {
  bool Taken = false;
  std::thread T([&] {
    Taken = K.TryEnter();
    if (Taken) K.Leave();
  });
  T.join();
  return Taken;
}

TEST(LockTest, EveryLockIsRecursiveForItsHolder) {
  TLockFixture F;
  for (const TLockKind& K : F.Kinds()) {
    SCOPED_TRACE(K.Name);
    K.Enter();
    K.Enter();  // the holder enters again without blocking
    EXPECT_FALSE(TakenByOtherThread(K));
    K.Leave();
    EXPECT_FALSE(TakenByOtherThread(K)) << "one leave per enter";
    K.Leave();
    EXPECT_TRUE(TakenByOtherThread(K));
  }
}

TEST(LockTest, MutexRefusesReleaseByNonHolderAndTakesWithinTimeout) {
  TRef<TMutex> M = MakeRef<TMutex>();
  EXPECT_FALSE(M->Release());  // nobody holds it
  ASSERT_TRUE(M->TakeOwnership());
  bool OtherRelease = true;
  std::thread([&] { OtherRelease = M->Release(); }).join();
  EXPECT_FALSE(OtherRelease);

  // A waiting taker gets the mutex as soon as the holder releases it.
  TManualEvent Waiting;
  Waiting.Init();
  bool Taken = false;
  std::thread T([&] {
    Waiting.SetEvent();
    bool Abandoned = true;
    Taken = M->TakeOwnership(INFINITE - 1, Abandoned);
    if (Taken) M->Release();
  });
  ASSERT_TRUE(Waiting.Wait(INFINITE));
  EXPECT_TRUE(M->Release());
  T.join();
  EXPECT_TRUE(Taken);
}

TEST(LockTest, MutexTimedTakeGivesUp) {
  TRef<TMutex> M = MakeRef<TMutex>();
  ASSERT_TRUE(M->TakeOwnership());
  bool Taken = true;
  std::thread([&] {
    bool Abandoned;
    Taken = M->TakeOwnership(20, Abandoned);
  }).join();
  EXPECT_FALSE(Taken);
  M->Release();
}

// ---- Events -------------------------------------------------------------------

TEST(EventTest, AutoEventSignalIsConsumedByOneWait) {
  TAutoEvent E;
  EXPECT_FALSE(E.IsAssigned());
  EXPECT_FALSE(E.Wait(0));  // not created: nothing to wait for
  E.Init();
  EXPECT_TRUE(E.IsAssigned());
  EXPECT_FALSE(E.Wait(0));
  E.SetEvent();
  E.SetEvent();  // no count: still one signal
  EXPECT_TRUE(E.Wait(0));
  EXPECT_FALSE(E.Wait(0));
  E.SetEvent();
  E.ResetEvent();
  EXPECT_FALSE(E.Wait(0));

  bool Woke = false;
  std::thread T([&] { Woke = E.Wait(INFINITE); });
  E.SetEvent();
  T.join();
  EXPECT_TRUE(Woke);
  E.Free();
  EXPECT_FALSE(E.IsAssigned());
}

TEST(EventTest, ManualEventReleasesEveryWaiterUntilReset) {
  TManualEvent E;
  E.Init();
  EXPECT_FALSE(E.Wait(0));
  std::atomic<int> Passed{0};
  std::vector<std::thread> Waiters;
  for (int I = 0; I < 4; ++I)
    Waiters.emplace_back([&] {
      if (E.Wait(INFINITE)) ++Passed;
    });
  E.SetEvent();
  for (auto& T : Waiters) T.join();
  EXPECT_EQ(Passed.load(), 4);
  EXPECT_TRUE(E.Wait(0));
  EXPECT_TRUE(E.Wait(0));
  E.ResetEvent();
  EXPECT_FALSE(E.Wait(0));
}

TEST(EventTest, SemaphoreEventStaysSetUntilReset) {
  TRef<TEventMPSemaphore> E = MakeRef<TEventMPSemaphore>();
  EXPECT_TRUE(E->ResetEvent());  // already clear
  EXPECT_FALSE(E->Wait(0));
  EXPECT_TRUE(E->SetEvent());
  EXPECT_TRUE(E->SetEvent());  // set twice is set once
  for (int I = 0; I < 3; ++I) EXPECT_TRUE(E->Wait(0));
  EXPECT_TRUE(E->ResetEvent());
  EXPECT_FALSE(E->Wait(0));

  bool Woke = false;
  std::thread T([&] { Woke = E->Wait(INFINITE); });
  E->SetEvent();
  T.join();
  EXPECT_TRUE(Woke);
  EXPECT_TRUE(E->Wait(0));
}

TEST(EventTest, MPEventReportsItsState) {
  TRef<TEventMPEvent> E = MakeRef<TEventMPEvent>();
  EXPECT_FALSE(E->GetSignaled());
  EXPECT_FALSE(E->Wait(0));
  E->SetEvent();
  EXPECT_TRUE(E->GetSignaled());
  EXPECT_TRUE(E->Wait(0));
  EXPECT_TRUE(E->Wait(0));
  E->ResetEvent();
  EXPECT_FALSE(E->GetSignaled());
  EXPECT_FALSE(E->Wait(0));
}

// ---- Interlocked operations -----------------------------------------------------

TEST(InterlockedTest, ResultsAndAtomicity) {
  int32_t V = 5;
  EXPECT_EQ(InterlockedCompareExchange(V, 9, 4), 5);  // comparand differs
  EXPECT_EQ(V, 5);
  EXPECT_EQ(InterlockedCompareExchange(V, 9, 5), 5);
  EXPECT_EQ(V, 9);
  EXPECT_EQ(InterlockedExchange(V, 2), 9);
  EXPECT_EQ(InterlockedExchangeAdd(V, 3), 2);
  EXPECT_EQ(V, 5);
  EXPECT_EQ(InterlockedIncrement(V), 6);
  EXPECT_EQ(InterlockedDecrement(V), 5);

  int A = 1, B = 2;
  int* P = &A;
  EXPECT_EQ(InterlockedCompareExchangePtr(P, &B, &B), &A);
  EXPECT_EQ(P, &A);
  EXPECT_EQ(InterlockedCompareExchangePtr(P, &B, &A), &A);
  EXPECT_EQ(P, &B);

  TRef<TInterlockedCounter> C = MakeRef<TInterlockedCounter>(10);
  EXPECT_EQ(C->Increment(), 11);
  EXPECT_EQ(C->Decrement(), 10);
  EXPECT_EQ(C->Exchenge(3), 10);
  EXPECT_EQ(C->Value(), 3);

  int32_t Shared = 0;
  std::vector<std::thread> Ts;
  for (int T = 0; T < 4; ++T)
    Ts.emplace_back([&] {
      for (int I = 0; I < 20000; ++I) {
        InterlockedIncrement(Shared);
        C->Increment();
      }
    });
  for (auto& T : Ts) T.join();
  EXPECT_EQ(Shared, 80000);
  EXPECT_EQ(C->Value(), 80003);
}

// ---- Process-wide services -----------------------------------------------------------

TEST(SystemServiceTest, MainThreadCoresTicksAndSleep) {
  EXPECT_TRUE(IsMainThread());
  bool OnWorker = true;
  std::thread([&] { OnWorker = IsMainThread(); }).join();
  EXPECT_FALSE(OnWorker);

  EXPECT_GE(GetCoresCount(), 1);

  Sleep(0);
  Sleep(-5);
  // The tick counts milliseconds: a 15 ms sleep moves it by at least 14.
  const uint32_t Before = TimeGetTime();
  Sleep(15);
  EXPECT_GE(TimeGetTime() - Before, 14u);
}

TEST(SystemServiceTest, DisableAllFPUExceptionsMasksTheCallingThread) {
  std::thread([] {
    feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
    DisableAllFPUExceptions();
    EXPECT_EQ(fegetexcept(), 0);
#if defined(__SSE__)
    EXPECT_EQ(_mm_getcsr() & 0x1F80u, 0x1F80u);
#endif
    volatile double Zero = 0;
    EXPECT_TRUE(std::isinf(1.0 / Zero));
  }).join();
}

// ---- TThread ---------------------------------------------------------------------

// A thread whose body announces itself and then waits for permission to end.
class TGateThread : public TThread {
public:
  TGateThread() {
    Entered.Init();
    Go.Init();
  }
  TManualEvent Entered;
  TManualEvent Go;
  std::atomic<int> Runs{0};
  std::atomic<bool> Throw{false};
  std::atomic<bool> BusyInside{false};
  std::atomic<bool> WaitInside{true};
  std::atomic<bool>* DisposedFlag = nullptr;

protected:
  void ThreadProc() override {
    ++Runs;
    BusyInside = GetBusy();
    WaitInside = WaitThreadExit(0);
    Entered.SetEvent();
    Go.Wait(INFINITE);
    if (Throw) throw EThreadError();
  }
  void Dispose() override {
    if (DisposedFlag) *DisposedFlag = true;
    TThread::Dispose();
  }
};

TEST(ThreadTest, NeverStartedThreadIsIdle) {
  TRef<TGateThread> T = MakeRef<TGateThread>();
  EXPECT_FALSE(T->GetBusy());
  EXPECT_TRUE(T->WaitThreadExit(0));
  EXPECT_TRUE(T->WaitThreadExit());
}

TEST(ThreadTest, RunsCountAsBusyFromExecuteUntilTheBodyEnds) {
  TRef<TGateThread> T = MakeRef<TGateThread>();
  ASSERT_TRUE(T->Execute());
  EXPECT_TRUE(T->GetBusy());  // no wait needed: Execute returns once the thread runs
  EXPECT_FALSE(T->WaitThreadExit(0));
  EXPECT_FALSE(T->Execute());  // busy: the running thread is left alone
  ASSERT_TRUE(T->Entered.Wait(INFINITE));
  EXPECT_TRUE(T->BusyInside.load());   // the body asking about itself
  EXPECT_FALSE(T->WaitInside.load());  // and never waiting for itself
  T->Go.SetEvent();
  EXPECT_TRUE(T->WaitThreadExit());
  EXPECT_FALSE(T->GetBusy());
  EXPECT_EQ(T->Runs.load(), 1);

  // A finished thread starts a new run.
  ASSERT_TRUE(T->Execute());
  EXPECT_TRUE(T->WaitThreadExit(INFINITE));
  EXPECT_EQ(T->Runs.load(), 2);
}

TEST(ThreadTest, EscapingExceptionIsReportedAndTheThreadStaysUsable) {
  TRef<TGateThread> T = MakeRef<TGateThread>();
  T->Throw = true;
  T->Go.SetEvent();
  testing::internal::CaptureStdout();
  ASSERT_TRUE(T->Execute());
  ASSERT_TRUE(T->WaitThreadExit());
  // The line is written after the exit lock is released; a second run joins
  // the first, so its output is complete afterwards.
  T->Throw = false;
  ASSERT_TRUE(T->Execute());
  ASSERT_TRUE(T->WaitThreadExit());
  T->Throw = true;
  ASSERT_TRUE(T->Execute());
  ASSERT_TRUE(T->WaitThreadExit());
  T->Throw = false;
  ASSERT_TRUE(T->Execute());
  ASSERT_TRUE(T->WaitThreadExit());
  const std::string Out = testing::internal::GetCapturedStdout();
  const std::string Line =
      "exception at thread " + StringToSysPath(IntToHex(int64_t(reinterpret_cast<uintptr_t>(T.Get())), 8)) + "\n";
  EXPECT_EQ(Out, Line + Line);
  EXPECT_EQ(T->Runs.load(), 4);
}

TEST(ThreadTest, ReleasingTheLastOutsideReferenceWhileRunningIsSafe) {
  std::atomic<bool> Disposed{false};
  auto* T = new TGateThread;
  T->DisposedFlag = &Disposed;
  ASSERT_TRUE(T->Execute());
  ASSERT_TRUE(T->Entered.Wait(INFINITE));
  // The body's own reference keeps the object alive.
  const int Live = LiveObjectCount();
  T->Free();
  EXPECT_FALSE(Disposed.load());
  EXPECT_EQ(LiveObjectCount(), Live);
  T->Go.SetEvent();
  // The object goes when the body has ended, on the thread itself.
  while (!Disposed.load()) Sleep(0);
}

class TAbortableThread : public TThread {
public:
  std::atomic<int> Loops{0};

protected:
  void ThreadProc() override {
    while (!Aborted()) {
      ++Loops;
      Sleep(0);
    }
  }
};

TEST(ThreadTest, AbortEndsABodyThatWatchesTheFlag) {
  TRef<TAbortableThread> T = MakeRef<TAbortableThread>();
  ASSERT_TRUE(T->Execute());
  T->Abort();
  EXPECT_TRUE(T->WaitThreadExit());
  // The next run starts with the flag cleared, so its body loops.
  const int Loops = T->Loops.load();
  ASSERT_TRUE(T->Execute());
  while (T->Loops.load() == Loops && T->GetBusy()) Sleep(0);
  EXPECT_GT(T->Loops.load(), Loops);
  T->Abort();
  EXPECT_TRUE(T->WaitThreadExit());
}

// ---- Pool threads -------------------------------------------------------------------

struct TPoolJob {
  TManualEvent Started;
  TManualEvent Go;
  std::atomic<int> Value{0};
  bool Throw = false;
  TPoolJob() {
    Started.Init();
    Go.Init();
  }
  static void Run(void* Data) {
    auto* J = static_cast<TPoolJob*>(Data);
    J->Started.SetEvent();
    J->Go.Wait(INFINITE);
    J->Value = 42;
    if (J->Throw) throw EThreadError();
  }
};

void WaitPoolCount(int32_t Count) {
  while (GetSysLockThreads() != Count) Sleep(0);
}

TEST(PoolThreadTest, RunsTheProcedureCounted) {
  const int32_t Before = GetSysLockThreads();
  TPoolJob Job;
  ASSERT_TRUE(BeginThreadPool(&TPoolJob::Run, &Job));
  ASSERT_TRUE(Job.Started.Wait(INFINITE));
  EXPECT_EQ(GetSysLockThreads(), Before + 1);
  Job.Go.SetEvent();
  WaitPoolCount(Before);
  EXPECT_EQ(Job.Value.load(), 42);
}

TEST(PoolThreadTest, EscapingExceptionIsReportedAndTheCountReleased) {
  const int32_t Before = GetSysLockThreads();
  TPoolJob Job;
  Job.Throw = true;
  Job.Go.SetEvent();
  testing::internal::CaptureStdout();
  ASSERT_TRUE(BeginThreadPool(&TPoolJob::Run, &Job));
  ASSERT_TRUE(Job.Started.Wait(INFINITE));
  WaitPoolCount(Before);
  const std::string Out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Out.rfind("exception at thread ", 0), 0u) << Out;
}

TEST(PoolThreadDeathTest, ShutdownStopsNewProceduresAndWaitsBounded) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Shut-down is final for a process, so it is exercised in a child.
  EXPECT_EXIT(
      {
        TPoolJob Blocked;
        if (!BeginThreadPool(&TPoolJob::Run, &Blocked)) _exit(10);
        Blocked.Started.Wait(INFINITE);
        WaitThreadsTimeout = 20;
        const uint32_t Begin = TimeGetTime();
        const int32_t Left = ShutdownThreadPool();  // gives up on the blocked thread
        if (Left != 1 || TimeGetTime() - Begin < 20) _exit(11);
        if (ThreadEnter()) _exit(12);
        if (GetSysLockThreads() != 1) _exit(13);
        Blocked.Go.SetEvent();
        WaitPoolCount(0);
        if (ShutdownThreadPool() != 0) _exit(14);
        _exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
