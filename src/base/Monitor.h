#pragma once
// Monitors and worker activities.
//
// `TMonitor` is a recursive lock with a wait: `Await` releases the monitor
// until another thread has locked and fully released it, then takes it back at
// the caller's nesting depth. Every `Lock` wakes one waiter, so waiters re-test
// their condition in a loop.
//
// `TActiveMonitor` owns at most one worker activity in its life: a procedure
// run on a `TActiveThread` that talks to its owner through the monitor. The
// usual end is Abort, WaitCloseActivity, then releasing the monitor. The
// activity thread holds a reference on the monitor until its body ends, and
// the running thread keeps its own thread object alive until its entry has
// finished, so either side may drop the last reference.
//
// `TPostBox` takes over message objects: it hands them on, or disposes of them
// when it is closed or refuses them.

#include <atomic>
#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "base/Threads.h"

class TMonitor : public TRefObject {
public:
  TMonitor();

  // Takes the monitor (recursive) and wakes a waiter.
  virtual void Lock();
  // Drops one nesting level; releases the monitor at 0. Holder only.
  void Unlock();
  // Holder only: releases the monitor, waits until another thread has locked
  // it and let it go again, then takes it back at the same depth.
  void Await();
  // Holder only: releases the monitor for Milliseconds (0 only yields), then
  // takes it back. The pause is not cut short by other threads.
  void AwaitEx(uint32_t Milliseconds);

protected:
  void Dispose() override;

private:
  TAutoEvent FWake;
  TSysCriticalSection FLock;
  TSysCriticalSection FAwaitLock;
  int32_t FLockCount = 0;  // owner's depth; written only by the holder
};

enum TActivityState : uint8_t { as_NotStarted, as_Starting, as_Working, as_Closed };

class TActiveThread;

class TActiveMonitor : public TMonitor {
public:
  // Starts Proc on a thread of its own unless this monitor already had an
  // activity; true when started. With WaitStart the procedure runs holding
  // the monitor, and other threads' Lock waits until it releases it. After a
  // failed start the monitor is back in as_NotStarted.
  bool StartActivity(TProcedure Proc, bool WaitStart);
  // TMonitor::Lock, then waits while the activity is starting.
  void Lock() override;
  // Sets the aborted flag under the lock (waking an activity in Await).
  virtual void Abort();
  void WaitCloseActivity();
  // True when the activity is not working within Timeout (INFINITE waits
  // without limit). Sleeps in AwaitEx, so a call made while the activity works
  // takes about the whole time-out.
  bool WaitCloseActivityEx(uint32_t Timeout);

  TActivityState GetState() const { return FState.load(); }
  bool GetAborted() const { return FAborted.load(); }

protected:
  void Dispose() override;

private:
  friend class TActiveThread;
  TActiveThread* FThread = nullptr;  // owned; kept after the activity closed
  std::atomic<TActivityState> FState{as_NotStarted};
  std::atomic<bool> FAborted{false};
};

class TActiveThread : public TThread {
public:
  explicit TActiveThread(TProcedure Proc) : FProc(Proc) {}
  // Binds the thread to Monitor (one reference held until the body ends) and
  // starts it; false when the procedure is empty or the start failed.
  bool Start(TActiveMonitor* Monitor);

protected:
  void ThreadProc() override;

private:
  TActiveMonitor* FMonitor = nullptr;
  TProcedure FProc;
};

class TPostBox : public TMonitor {
public:
  // Takes over Data whatever happens: refused or closed, the data is released.
  bool PostMessage(int32_t EventID, TRefObject* Data);
  // Closes the box once; CloseNotify runs on the first call.
  void Close();
  bool GetClosed() const { return FClosed.load(); }
  // Delivers and returns afterwards; the caller's Data is handled by the box.
  virtual bool SendMessage(int32_t EventID, TRefObject* Data) = 0;

protected:
  // Called under the box's monitor; false refuses the message.
  virtual bool PostMessageInt(int32_t EventID, TRefObject* Data) = 0;
  virtual void CloseNotify() {}

private:
  std::atomic<bool> FClosed{false};
};

// Process-wide lock; pair GlobalLeave only with a GlobalEnter that returned true.
bool GlobalEnter();
void GlobalLeave();
// Waits, in 10 ms steps, until no started activity monitor is left undisposed
// or Timeout ms passed; returns how many are left.
int32_t WaitActivities(uint32_t Timeout);
// How many activity monitors have started a thread and are not disposed.
int32_t ActivityCount();
// Adds a procedure that process exit runs before it waits for activities
// (once per procedure): modules whose activities end only when told, such as
// the timer threads, stop them there, so a process that never ran its event
// loop does not wait out the time-out.
void AddExitStopper(void (*Proc)());
// Runs the exit stoppers now, in the order they were added (exit does this
// first); exceptions are discarded.
void RunExitStoppers();
