#include "base/Threads.h"

#include <fenv.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "base/BasicTypes.h"
#include "base/UTF8.h"

namespace {

constexpr uint32_t EndlessFrom = 0x7FFFFFFFu;

void InitRecursive(pthread_mutex_t& M) {
  pthread_mutexattr_t A;
  pthread_mutexattr_init(&A);
  pthread_mutexattr_settype(&A, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&M, &A);
  pthread_mutexattr_destroy(&A);
}

// Takes a recursive mutex within Timeout milliseconds.
bool TimedLock(pthread_mutex_t& M, uint32_t Timeout) {
  if (Timeout >= EndlessFrom) return pthread_mutex_lock(&M) == 0;
  if (Timeout == 0) return pthread_mutex_trylock(&M) == 0;
  timespec Abs;
  clock_gettime(CLOCK_MONOTONIC, &Abs);
  Abs.tv_sec += time_t(Timeout / 1000);
  Abs.tv_nsec += long(Timeout % 1000) * 1000000L;
  if (Abs.tv_nsec >= 1000000000L) {
    ++Abs.tv_sec;
    Abs.tv_nsec -= 1000000000L;
  }
  return pthread_mutex_clocklock(&M, CLOCK_MONOTONIC, &Abs) == 0;
}

void WriteThreadError(const void* Address) {
  const std::string Line =
      "exception at thread " + StringToSysPath(IntToHex(int64_t(reinterpret_cast<uintptr_t>(Address)), 8)) + "\n";
  std::fwrite(Line.data(), 1, Line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

// ---- Events ---------------------------------------------------------------------

struct TSysEvent {
  std::mutex M;
  std::condition_variable C;
  bool Signaled = false;
  bool Manual = false;

  void Set() {
    {
      std::lock_guard<std::mutex> G(M);
      Signaled = true;
    }
    if (Manual)
      C.notify_all();
    else
      C.notify_one();
  }
  void Reset() {
    std::lock_guard<std::mutex> G(M);
    Signaled = false;
  }
  bool Wait(uint32_t Timeout) {
    std::unique_lock<std::mutex> G(M);
    if (Timeout >= EndlessFrom)
      C.wait(G, [this] { return Signaled; });
    else if (!C.wait_for(G, std::chrono::milliseconds(Timeout), [this] { return Signaled; }))
      return false;
    if (!Manual) Signaled = false;
    return true;
  }
};

void TEventRecord::Create(bool Manual) {
  if (FHandle) return;
  FHandle = new TSysEvent;
  FHandle->Manual = Manual;
}
void TEventRecord::Free() {
  delete FHandle;
  FHandle = nullptr;
}
void TEventRecord::SetEvent() {
  if (FHandle) FHandle->Set();
}
void TEventRecord::ResetEvent() {
  if (FHandle) FHandle->Reset();
}
bool TEventRecord::Wait(uint32_t Timeout) { return FHandle && FHandle->Wait(Timeout); }

// ---- Lock objects -----------------------------------------------------------------

TCriticalSection::TCriticalSection() { InitRecursive(FLock); }
TCriticalSection::~TCriticalSection() { pthread_mutex_destroy(&FLock); }
void TCriticalSection::Enter() { pthread_mutex_lock(&FLock); }
void TCriticalSection::Leave() { pthread_mutex_unlock(&FLock); }
bool TCriticalSection::TryEnter() { return pthread_mutex_trylock(&FLock) == 0; }

TMutex::TMutex() { InitRecursive(FLock); }
TMutex::~TMutex() { pthread_mutex_destroy(&FLock); }
bool TMutex::TakeOwnership() { return pthread_mutex_lock(&FLock) == 0; }
bool TMutex::TakeOwnership(uint32_t Timeout, bool& Abandoned) {
  Abandoned = false;
  return TimedLock(FLock, Timeout);
}
// A recursive mutex refuses (EPERM) an unlock by a thread that does not hold it.
bool TMutex::Release() { return pthread_mutex_unlock(&FLock) == 0; }

TEventMPSemaphore::TEventMPSemaphore() { FEvent.Init(); }
void TEventMPSemaphore::Dispose() {
  FEvent.Free();
  TRefObject::Dispose();
}
bool TEventMPSemaphore::SetEvent() {
  FEvent.SetEvent();
  return FEvent.IsAssigned();
}
bool TEventMPSemaphore::ResetEvent() {
  FEvent.ResetEvent();
  return true;
}
bool TEventMPSemaphore::Wait(uint32_t Timeout) { return FEvent.Wait(Timeout); }

TEventMPEvent::TEventMPEvent() { FEvent.Init(); }
void TEventMPEvent::Dispose() {
  FEvent.Free();
  TRefObject::Dispose();
}
bool TEventMPEvent::GetSignaled() { return FSignaled.load(); }
bool TEventMPEvent::SetEvent() {
  std::lock_guard<TSysLock> G(FStateLock);
  FSignaled.store(true);
  FEvent.SetEvent();
  return FEvent.IsAssigned();
}
bool TEventMPEvent::ResetEvent() {
  std::lock_guard<TSysLock> G(FStateLock);
  FSignaled.store(false);
  FEvent.ResetEvent();
  return true;
}
bool TEventMPEvent::Wait(uint32_t Timeout) { return FEvent.Wait(Timeout); }

// ---- TThread ------------------------------------------------------------------

TThread::TThread(const String&) { FStarted.Init(); }

void TThread::Dispose() {
  FStateLock.Lock();
  if (FJoinable) {
    // The last reference goes on the thread itself when its body released the
    // owner's reference: it cannot join itself, so it lets the system reap it.
    if (pthread_equal(pthread_self(), FHandle))
      pthread_detach(FHandle);
    else
      pthread_join(FHandle, nullptr);
    FJoinable = false;
  }
  TMutex* Lock = FExitLock;
  FExitLock = nullptr;
  FStateLock.Unlock();
  TRefObject::Free(Lock);
  FStarted.Free();
  TRefObject::Dispose();
}

bool TThread::IsOwnThread() const { return FJoinable && pthread_equal(pthread_self(), FHandle); }

TRef<TMutex> TThread::ExitLock() {
  std::lock_guard<TSysLock> G(FStateLock);
  return TRef<TMutex>::Share(FExitLock);
}

void TThread::Abort() { FAborted.store(true); }

bool TThread::Execute() {
  std::lock_guard<TSysLock> G(FStateLock);
  if (GetBusy()) return false;
  if (FJoinable) {
    // The previous run has released its exit lock; only its last steps remain.
    pthread_join(FHandle, nullptr);
    FJoinable = false;
  }
  TRefObject::Free(FExitLock);
  FExitLock = new TMutex;
  FAborted.store(false);
  FStarted.ResetEvent();
  _AddRef();  // the running thread's reference, dropped when its entry ends
  if (pthread_create(&FHandle, nullptr, &TThread::Entry, this) != 0) {
    Free();
    return false;
  }
  FJoinable = true;
  // Count as running from here on: the entry has taken its exit lock.
  FStarted.Wait(INFINITE);
  return true;
}

void* TThread::Entry(void* Arg) {
  TThread* T = static_cast<TThread*>(Arg);
  // The exit lock cannot be replaced while this run is alive (Execute refuses
  // a busy thread), so the pointer read here stays valid.
  TMutex* Lock = T->FExitLock;
  intptr_t Code = 0;
  try {
    const bool Taken = Lock->TakeOwnership();
    T->FStarted.SetEvent();
    // Execute holds the state lock until it has recorded this thread.
    { std::lock_guard<TSysLock> G(T->FStateLock); }
    if (!Taken) throw EMutexTakeOwnershipError();
    try {
      T->ThreadProc();
    } catch (...) {
      Lock->Release();
      throw;
    }
    Lock->Release();
  } catch (...) {
    WriteThreadError(T);
    Code = 1;
  }
  try {
    T->Free();
  } catch (...) {
    WriteThreadError(T);
    Code = 1;
  }
  return reinterpret_cast<void*>(Code);
}

bool TThread::GetBusy() {
  TRef<TMutex> Lock = ExitLock();
  if (!Lock) return false;
  {
    // Asked from the body itself: the recursive exit lock would let a try
    // succeed, yet the body is plainly running.
    std::lock_guard<TSysLock> G(FStateLock);
    if (IsOwnThread()) return true;
  }
  bool Abandoned;
  if (Lock->TakeOwnership(0, Abandoned)) {
    Lock->Release();
    return false;
  }
  return true;
}

bool TThread::WaitThreadExit(uint32_t Timeout) {
  TRef<TMutex> Lock = ExitLock();
  if (!Lock) return true;
  {
    std::lock_guard<TSysLock> G(FStateLock);
    if (IsOwnThread()) return false;
  }
  bool Abandoned;
  if (!Lock->TakeOwnership(Timeout, Abandoned)) return false;
  Lock->Release();
  return true;
}

// ---- Process-wide services -------------------------------------------------------

bool IsMainThread() {
  // The main thread's kernel id is the process id, whatever the start-up order.
  return pid_t(syscall(SYS_gettid)) == getpid();
}

int32_t InterlockedIncrement(int32_t& Value) { return __atomic_add_fetch(&Value, 1, __ATOMIC_SEQ_CST); }
int32_t InterlockedDecrement(int32_t& Value) { return __atomic_sub_fetch(&Value, 1, __ATOMIC_SEQ_CST); }
int32_t InterlockedExchange(int32_t& Target, int32_t Value) {
  return __atomic_exchange_n(&Target, Value, __ATOMIC_SEQ_CST);
}
int32_t InterlockedExchangeAdd(int32_t& Target, int32_t Addend) {
  return __atomic_fetch_add(&Target, Addend, __ATOMIC_SEQ_CST);
}
int32_t InterlockedCompareExchange(int32_t& Target, int32_t Value, int32_t Comparand) {
  __atomic_compare_exchange_n(&Target, &Comparand, Value, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return Comparand;
}

int32_t GetCoresCount() {
  // The cores this process may run on (taskset, cpusets), else those online.
  cpu_set_t Set;
  CPU_ZERO(&Set);
  if (sched_getaffinity(0, sizeof(Set), &Set) == 0 && CPU_COUNT(&Set) > 0) return CPU_COUNT(&Set);
  const long N = sysconf(_SC_NPROCESSORS_ONLN);
  return N < 1 ? 1 : int32_t(N);
}

void Sleep(int32_t Milliseconds) {
  if (Milliseconds < 1) {
    sched_yield();
    return;
  }
  timespec Ts{time_t(Milliseconds / 1000), long(Milliseconds % 1000) * 1000000L};
  while (nanosleep(&Ts, &Ts) != 0) {
  }
}

uint32_t TimeGetTime() {
  timespec Ts;
  clock_gettime(CLOCK_MONOTONIC, &Ts);
  const uint64_t Micro = uint64_t(Ts.tv_sec) * 1000000u + uint64_t(Ts.tv_nsec) / 1000u;
  return uint32_t(Micro / 1000u);
}

void DisableAllFPUExceptions() {
  fedisableexcept(FE_ALL_EXCEPT);
#if defined(__SSE__)
  // The denormal-operand mask has no portable name.
  _mm_setcsr(_mm_getcsr() | 0x1F80u);
#endif
}

// ---- Pool threads -------------------------------------------------------------

uint32_t WaitThreadsTimeout = 5000;

namespace {

int32_t PoolThreads = 0;
std::atomic<bool> ShuttingDown{false};

struct TPoolStart {
  TThreadProc Proc;
  void* Data;
};

void* PoolEntry(void* Arg) {
  const TPoolStart Start = *static_cast<TPoolStart*>(Arg);
  delete static_cast<TPoolStart*>(Arg);
  if (!ThreadEnter()) return nullptr;
  try {
    Start.Proc(Start.Data);
  } catch (...) {
    WriteThreadError(Start.Data);
  }
  ThreadLeave();
  return nullptr;
}

struct TPoolShutdownAtExit {
  ~TPoolShutdownAtExit() { ShutdownThreadPool(); }
} PoolShutdownAtExit;

}  // namespace

bool ThreadEnter() {
  // Count first, then look at the flag: shut-down either sees this thread in
  // the count or this thread sees the flag.
  InterlockedIncrement(PoolThreads);
  if (ShuttingDown.load()) {
    InterlockedDecrement(PoolThreads);
    return false;
  }
  return true;
}

void ThreadLeave() { InterlockedDecrement(PoolThreads); }

int32_t GetSysLockThreads() { return __atomic_load_n(&PoolThreads, __ATOMIC_SEQ_CST); }

bool BeginThreadPool(TThreadProc Proc, void* Data) {
  auto* Start = new TPoolStart{Proc, Data};
  pthread_t Handle;
  if (pthread_create(&Handle, nullptr, PoolEntry, Start) != 0) {
    delete Start;
    return false;
  }
  pthread_detach(Handle);
  return true;
}

int32_t ShutdownThreadPool() {
  ShuttingDown.store(true);
  const uint32_t Begin = TimeGetTime();
  int32_t Left;
  while ((Left = GetSysLockThreads()) > 0 && TimeGetTime() - Begin <= WaitThreadsTimeout) sched_yield();
  return Left;
}
