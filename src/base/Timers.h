#pragma once
// Timers that call procedures on the main thread at millisecond intervals.
//
// Three layers: `TCustomTimer` is one timer whose implementation the platform
// chooses through `AllocTimer`; `TThreadTimer` measures its period on a worker
// activity and posts each tick to a post list (the application), with at most
// one tick in flight; `TMultiTimer` serves any number of `TTimerEvent`s from
// one base timer, each on its own schedule, counting missed ticks. Code uses
// the multiplexer through CreateTimerEvent / ReleaseTimerEvent or an embedded
// `TTimerHelper`. Everything here except the timer thread itself is used on
// the main thread.

#include <cstdint>

#include "base/Application.h"
#include "base/BasicTypes.h"
#include "base/List.h"
#include "base/Monitor.h"
#include "base/Threads.h"

class TTimerEvent;
using TTimerProc = TObjectMethod<TTimerEvent*>;

class TTimerEvent : public TRefObject {
public:
  int32_t Interval = 0;  // ms
  int32_t Tag = 0;       // free for the user
  TTimerProc Proc;
  int32_t TickCount = 0;     // ticks since creation
  int32_t SkippedTicks = 0;  // ticks the last call stands for, minus 1
};

class TMultiTimerEvent : public TTimerEvent {
public:
  int32_t LockCount = 0;
  uint32_t StartTick = 0;
  uint32_t DueTick = 0;
};

class TCustomTimer : public TRefObject {
public:
  explicit TCustomTimer(uint32_t Interval = 1000) : FInterval(Interval) {}

  // Each setter stores a changed value and calls UpdateTimer.
  virtual void SetEnabled(bool Value);
  virtual void SetInterval(uint32_t Value);
  virtual void SetOnTimer(TNotifyEvent Value);
  bool GetEnabled() const { return FEnabled; }
  uint32_t GetInterval() const { return FInterval; }
  TNotifyEvent GetOnTimer() const { return FOnTimer; }
  // Calls OnTimer when enabled and set.
  void PerformTimer();

protected:
  virtual void UpdateTimer() {}
  // Disables an enabled timer first.
  void Dispose() override;

  uint32_t FInterval;
  bool FEnabled = false;
  TNotifyEvent FOnTimer;
};

// The worker activity of a thread timer: waits one interval after each pass
// and calls its callback when the wait ran out on unchanged settings.
class TTimeMonitor : public TActiveMonitor {
public:
  TTimeMonitor();
  // The activity procedure.
  void Loop();

  // Guarded by the monitor.
  TEventMPSemaphore* Wake;
  TNotifyEvent Callback;
  bool Active = false;
  uint32_t Interval = 0;
  // State of the owning timer that its thread shares with the main thread.
  bool TickPending = false;
  uint32_t LastPost = 0;

protected:
  void Dispose() override;
};

class TThreadTimer : public TCustomTimer {
public:
  // Posts its ticks to PostList under TickID (NoEventID: a new identifier
  // from the list) and stops on StopID (NoEventID: none). Interval 1000 ms,
  // disabled.
  TThreadTimer(TPostEventList* PostList, uint32_t StopID, uint32_t TickID);
  // Stops the thread and detaches from the post list; main thread.
  void Clear();
  bool TickPending();

protected:
  void UpdateTimer() override;
  void Dispose() override;

private:
  void ThreadCallback(TRefObject* Sender);
  void EventCallback(TRefObject* Sender, uint32_t EventID, TRefObject* Data);

  TTimeMonitor* FMonitor = nullptr;
  TPostEventList* FPostList;
  uint32_t FTickID;
  uint32_t FStopID;
};

class TMultiTimer : public TRefObject {
public:
  TMultiTimer();
  // A running event, or nil when Interval < 1 or Proc is empty.
  TTimerEvent* CreateEvent(TTimerProc Proc, int32_t Interval, int32_t Tag);
  // Drops the caller's claim and clears the variable; the event goes once no
  // tick holds it.
  void ReleaseEvent(TTimerEvent*& Event);
  TCustomTimer* BaseTimer() const { return FBaseTimer; }
  int32_t EventCount() const { return FEvents->GetCount(); }

protected:
  void Dispose() override;

private:
  void Tick(TRefObject* Sender);
  void Unlock(TMultiTimerEvent* E);

  TCustomTimer* FBaseTimer;
  TList* FEvents;
  uint32_t FNextDue = 0xFFFFFFFFu;
};

// Returns a new timer; the platform's install function sets it.
extern TCustomTimer* (*AllocTimer)();
// The clock of the multiplexer (TimeGetTime); tests may replace it.
extern uint32_t (*MultiTimerClock)();

TTimerEvent* CreateTimerEvent(TTimerProc Proc, int32_t Interval, int32_t Tag);
void ReleaseTimerEvent(TTimerEvent*& Event);
// The process-wide multiplexer, nil before the first CreateTimerEvent.
TMultiTimer* GetMultiTimer();
// Frees the process-wide multiplexer (also done at exit).
void FinalizeTimers();

// Embedded timer of a window, control or animation. Main thread.
struct TTimerHelper {
  TTimerEvent* Event = nullptr;  // nil while disabled
  TTimerProc OnTimer;
  int32_t Interval = 0;
  int32_t Tag = 0;

  TTimerHelper() = default;
  TTimerHelper(const TTimerHelper&) = delete;
  TTimerHelper& operator=(const TTimerHelper&) = delete;
  ~TTimerHelper() { Free(); }

  void Init();
  void Free();
  bool GetEnabled() const { return Event != nullptr; }
  // Enabling needs a procedure and an interval other than 0.
  void SetEnabled(bool Value);
  // Store the value and restart a running timer (interval and tag only when
  // changed).
  void SetOnTimer(TTimerProc Proc);
  void SetInterval(int32_t Ms);
  void SetTag(int32_t Value);

private:
  void Restart();
};
