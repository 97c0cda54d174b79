#pragma once
// The lowest layer of concurrency: lock records and lock objects, auto- and
// manual-reset events, the thread class, main-thread identity, interlocked
// operations, counted pool threads, sleeping and the millisecond tick.
//
// Every lock here is recursive: its holder may enter again, and each enter
// needs its own leave. Time-outs are unsigned 32-bit milliseconds; 0 does not
// wait, and any value from 7FFFFFFF hex up (so INFINITE among them) waits
// without limit.

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "base/RefObject.h"

inline constexpr uint32_t INFINITE = 0xFFFFFFFFu;

VC_DECLARE_EXCEPTION(EThreadError, TCommonException);
VC_DECLARE_EXCEPTION(EMutexTakeOwnershipError, EThreadError);

// ---- Lock records -------------------------------------------------------------

// Recursive lock for locks that live as long as the process. Constant-
// initialised, so a global one works before any constructor has run; it needs
// no clean-up. Init is kept for callers of the record form and does nothing.
struct TSysLock {
  pthread_mutex_t M = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

  constexpr TSysLock() = default;
  TSysLock(const TSysLock&) = delete;
  TSysLock& operator=(const TSysLock&) = delete;

  void Init() {}
  void Lock() { pthread_mutex_lock(&M); }
  void Unlock() { pthread_mutex_unlock(&M); }
  bool TryLock() { return pthread_mutex_trylock(&M) == 0; }
  // For std::lock_guard and friends.
  void lock() { Lock(); }
  void unlock() { Unlock(); }
};

inline void LockInit(TSysLock& L) { L.Init(); }
inline void LockEnter(TSysLock& L) { L.Lock(); }
inline void LockLeave(TSysLock& L) { L.Unlock(); }

// Recursive lock with an explicit clean-up. Usable from construction on;
// Init and Free bracket its use for callers of the record form. A Leave by a
// thread that does not hold it is ignored.
struct TSysCriticalSection : TSysLock {
  constexpr TSysCriticalSection() = default;

  void Free() {}
  void Enter() { Lock(); }
  void Leave() { Unlock(); }
  // Enters only when that is possible at once.
  bool TryEnter() { return TryLock(); }
};

struct TSysEvent;  // private to Threads.cpp

// What the two event records share: the handle of one platform event, made
// by the Init of the record kind. Free (also run by the destructor) destroys
// it; calls on an event that does not exist do nothing and Wait returns false
// at once.
struct TEventRecord {
  TSysEvent* FHandle = nullptr;

  TEventRecord() = default;
  ~TEventRecord() { Free(); }
  TEventRecord(const TEventRecord&) = delete;
  TEventRecord& operator=(const TEventRecord&) = delete;

  void Free();
  void SetEvent();
  void ResetEvent();
  // True when signalled within Timeout.
  bool Wait(uint32_t Timeout);
  bool IsAssigned() const { return FHandle != nullptr; }

protected:
  void Create(bool Manual);
};

// Auto-reset event: a successful wait consumes the signal.
struct TAutoEvent : TEventRecord {
  void Init() { Create(false); }
};

// Manual-reset event: once set, every wait passes until ResetEvent.
struct TManualEvent : TEventRecord {
  void Init() { Create(true); }
};

// ---- Lock and event objects -------------------------------------------------------

class TCriticalSection : public TRefObject {
public:
  TCriticalSection();
  void Enter();
  void Leave();
  bool TryEnter();
  void lock() { Enter(); }
  void unlock() { Leave(); }

protected:
  ~TCriticalSection() override;

private:
  pthread_mutex_t FLock;
};

// A second lock class with the same behaviour; both are in use.
class TSafeCriticalSection : public TCriticalSection {
protected:
  ~TSafeCriticalSection() override = default;
};

// Recursive lock with a timed take.
class TMutex : public TRefObject {
public:
  TMutex();
  // Takes the mutex, waiting without limit.
  bool TakeOwnership();
  // Takes the mutex within Timeout; Abandoned is always false.
  bool TakeOwnership(uint32_t Timeout, bool& Abandoned);
  // False when the caller does not hold the mutex.
  bool Release();

protected:
  ~TMutex() override;

private:
  pthread_mutex_t FLock;
};

// Manual-reset event object.
class TEventMPSemaphore : public TRefObject {
public:
  TEventMPSemaphore();
  // True when the event was or now is signalled.
  bool SetEvent();
  // True when the event is clear afterwards.
  bool ResetEvent();
  // True when signalled within Timeout; the event stays set for later waiters.
  bool Wait(uint32_t Timeout);

protected:
  void Dispose() override;

private:
  TManualEvent FEvent;
};

// A second manual-reset event object with a readable state.
class TEventMPEvent : public TRefObject {
public:
  TEventMPEvent();
  bool GetSignaled();
  bool SetEvent();
  bool ResetEvent();
  bool Wait(uint32_t Timeout);

protected:
  void Dispose() override;

private:
  TSysLock FStateLock;  // the flag and the event change together
  TManualEvent FEvent;
  std::atomic<bool> FSignaled{false};
};

class TInterlockedCounter : public TRefObject {
public:
  explicit TInterlockedCounter(int32_t Initial = 0) : FValue(Initial) {}
  int32_t Increment() { return FValue.fetch_add(1) + 1; }
  int32_t Decrement() { return FValue.fetch_sub(1) - 1; }
  // Stores Value and returns the old value.
  int32_t Exchenge(int32_t Value) { return FValue.exchange(Value); }
  int32_t Value() const { return FValue.load(); }

private:
  std::atomic<int32_t> FValue;
};

// ---- Thread class -------------------------------------------------------------

// The system's thread. Descendants put the body in ThreadProc and read
// Aborted() to end early. A started thread counts as running (GetBusy) from the
// moment Execute returns true until its body has returned. The running thread
// holds its own reference on the object, so releasing the last outside
// reference while it runs is safe: the object is disposed when the body ends.
// No exception leaves the thread: one escaping the body is reported by an
// "exception at thread " line on standard output and the object stays usable.
class TThread : public TRefObject {
public:
  // The name is not kept.
  explicit TThread(const String& Name = String());

  // Starts the thread; false when it is already running or the start fails.
  bool Execute();
  bool GetBusy();
  // Sets the aborted flag; the body reads it and ends itself.
  virtual void Abort();
  void Terminate() {}
  // True once the thread has finished (at once when it was never started);
  // false when Timeout passes first, or when called from the thread itself.
  bool WaitThreadExit() { return WaitThreadExit(INFINITE); }
  bool WaitThreadExit(uint32_t Timeout);
  bool Aborted() const { return FAborted.load(); }

protected:
  virtual void ThreadProc() = 0;
  void Dispose() override;

  std::atomic<bool> FAborted{false};

private:
  static void* Entry(void* Arg);
  bool IsOwnThread() const;
  // A shared reference to the current exit lock, or nil before the first start.
  TRef<TMutex> ExitLock();

  TSysLock FStateLock;  // guards the fields below
  TMutex* FExitLock = nullptr;
  pthread_t FHandle{};
  bool FJoinable = false;
  TAutoEvent FStarted;
};

// ---- Process-wide services ---------------------------------------------------------

// True on the process's main thread.
bool IsMainThread();

int32_t InterlockedIncrement(int32_t& Value);
int32_t InterlockedDecrement(int32_t& Value);
// Return the old value.
int32_t InterlockedExchange(int32_t& Target, int32_t Value);
int32_t InterlockedExchangeAdd(int32_t& Target, int32_t Addend);
// Stores Value only when Target equals Comparand; returns the old value.
int32_t InterlockedCompareExchange(int32_t& Target, int32_t Value, int32_t Comparand);
template <class T>
T* InterlockedCompareExchangePtr(T*& Target, T* Value, T* Comparand) {
  __atomic_compare_exchange_n(&Target, &Comparand, Value, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return Comparand;
}

// Processors this process may run on (its affinity), at least 1.
int32_t GetCoresCount();
// Below 1 only yields the processor.
void Sleep(int32_t Milliseconds);
// Milliseconds of a monotonic clock; wraps after about 49.7 days, so compare
// ticks by unsigned subtraction (Now - Start).
uint32_t TimeGetTime();
// Masks every floating-point exception for the calling thread.
void DisableAllFPUExceptions();

// ---- Pool threads ---------------------------------------------------------------

using TThreadProc = void (*)(void* AData);

// How long the process waits at exit for running pool threads (ms).
extern uint32_t WaitThreadsTimeout;

// False while shutting down; otherwise counts one more running pool thread.
bool ThreadEnter();
void ThreadLeave();
int32_t GetSysLockThreads();
// Runs Proc(Data) on a new native thread counted by ThreadEnter/ThreadLeave;
// after shut-down has begun the thread ends without running Proc. An exception
// escaping Proc is reported like a TThread's. True when the thread was created.
bool BeginThreadPool(TThreadProc Proc, void* Data);
// Begins shut-down (no pool thread starts its procedure afterwards) and waits,
// yielding, up to WaitThreadsTimeout ms for running pool threads; returns how
// many still run. Runs at process exit.
int32_t ShutdownThreadPool();
