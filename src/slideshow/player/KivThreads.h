#pragma once
// What the preview's threads share: the worker thread with its own message
// queue (`TKivThread`), the kill thread that frees heavy objects in the
// background (`TKillThread`), the event record (`TKivEventData`) and the
// engine base that carries notifications to the user-interface thread
// (`TCustomKivEngine`). Notifications are posted, never delivered inside the
// call that causes them; a position report carries the id of the open or seek
// that produced it and older ones are dropped.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "base/Application.h"
#include "base/Monitor.h"
#include "base/ThreadEventList.h"
#include "base/Threads.h"
#include "slideshow/player/Forward.h"

class TKivThread : public TThread {
public:
  TKivThread();

  // Starts the thread; the result is kept as the started flag.
  virtual bool Start();
  // Abort, then waits until the thread has left its body (at once for a
  // thread never started).
  virtual void Stop();
  // Closes the queue (waking senders, freeing queued items) and sets the
  // abort flag.
  void Abort() override;
  TThreadEventList* GetQueue() const { return FQueue; }
  bool GetStarted() const { return FStarted.load(); }

protected:
  void ThreadProc() override;
  void Dispose() override;
  // Called for every queued event before its callbacks; Cancel skips them.
  virtual void DoPerformEvent(uint32_t EventID, TRefObject* Data, bool& Cancel);
  virtual void Initializer() {}
  // Clears the started flag.
  virtual void Finalizer();
  // One pass of the thread's work; repeated until aborted.
  virtual void MainLoop() = 0;

private:
  void PerformHook(TThreadEventList* Sender, uint32_t EventID, TRefObject* Data, bool& Cancel);
  TThreadEventList* FQueue;
  std::atomic<bool> FStarted{false};
};

// A growable list of objects to free, each with a wait flag.
struct TKillItemList {
  struct TItem {
    TRefObject* Obj = nullptr;
    bool Wait = false;
  };
  std::vector<TItem> Items;  // its size is the capacity
  int32_t Count = 0;
  int32_t Capacity() const { return int32_t(Items.size()); }
  int32_t Alloc();
  int32_t Add(TRefObject* Obj, bool Wait);
  void Delete(int32_t Index);
};

class TKillThread : public TActiveMonitor {
public:
  // Starts the activity; Timeout is how long a waited monitor is given to end
  // before it moves to the wait list. Once aborted, the activity frees what is
  // queued and then waits for the monitors of the wait list without limit:
  // when it has ended, nothing it was given still runs.
  explicit TKillThread(uint32_t Timeout);
  // Takes Obj over and frees it on the kill thread.
  void Add(TRefObject* Obj);
  // Takes Monitor over and frees it once its activity has ended.
  void AddWait(TActiveMonitor* Monitor);
  int32_t GetWaitCount();

protected:
  void Dispose() override;

private:
  void Thread();
  TKillItemList FKill;
  TKillItemList FWait;  // touched by the kill thread only
  uint32_t FTimeout;
  int32_t FPendingWaits = 0;
};

class TKivEventData : public TRefObject {
public:
  // Copies Params; with OwnsObj the object is released with the event.
  TKivEventData(uint32_t EventID, std::initializer_list<int32_t> Params, TRefObject* Obj, bool OwnsObj);
  uint32_t EventID;
  std::vector<int32_t> Params;
  TRefObject* Obj;
  bool OwnsObj;

protected:
  void Dispose() override;
};

using TKivFirstDrawEvent = TObjectMethod<TCustomKivEngine*>;
// (Sender, Position ms, Duration ms, Ended)
using TKivChangePosEvent = TObjectMethod<TCustomKivEngine*, int32_t, int32_t, bool>;
using TKivEventEvent = TObjectMethod<TCustomKivEngine*, TKivEventData*>;

class TCustomKivEngine : public TKivThread {
public:
  // Registers an event id of its own on PostEvents (the application).
  explicit TCustomKivEngine(TPostEventList* PostEvents);
  // Posts an event; it reaches the callbacks on the user-interface thread.
  void DoCallback(uint32_t EventID, std::initializer_list<int32_t> Params, TRefObject* Obj, bool OwnsObj);
  // The next open or seek id.
  int32_t NextOpenID();
  int32_t CurrentOpenID() const { return FOpenID.load(); }
  uint32_t GetEventID() const { return FEventID; }

  TKivFirstDrawEvent OnFirstDraw;
  TKivChangePosEvent OnChangePos;
  TKivEventEvent OnEvent;

protected:
  void Dispose() override;

private:
  void Callback(TRefObject* Sender, uint32_t ID, TRefObject* Data);
  TPostEventList* FPostEvents;
  uint32_t FEventID = 0;
  std::atomic<int32_t> FOpenID{0};
};
