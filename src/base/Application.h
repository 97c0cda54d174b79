#pragma once
// Event registry, the main-thread post queue and the application object.
//
// `TEventList` keeps callbacks registered under 32-bit event identifiers and
// hands identifiers out and back. `TPostEventListEx` adds the cross-thread
// queue: any thread may `Post` (queued, returns at once) or `Send` (returns once
// the main thread has performed the item). The queue needs the platform only
// to wake the main thread: `PerformPost(SeqNo)` must lead, for every number it
// accepts, to one later `PostCallbackNotify(SeqNo)` on the main thread, in the
// order of acceptance.
//
// `TApplication` is the one application object (`App`) built on the queue. The
// platform derives the real one and stores its factory in
// `CreateQzApplication`; code above never names the platform class, so a
// windowed application can replace a headless one without changes.

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Events.h"
#include "base/RefObject.h"
#include "base/Threads.h"

// (Sender, EventID, EventData)
using TEventCallBack = TObjectMethod<TRefObject*, uint32_t, TRefObject*>;

inline constexpr uint32_t NoEventID = 0xFFFFFFFFu;

class TEventListItem : public TRefObject {
public:
  TEventListItem* Next = nullptr;
  uint32_t ID = 0;
  TEventCallBack Callback;
  std::atomic<bool> Removed{false};  // set when the registration goes
};

class TCustomEventList : public TRefObject {
public:
  virtual uint32_t RegiterEventID() = 0;
  virtual void RegisterEvent(uint32_t ID, TEventCallBack Callback) = 0;
  virtual void UnRegisterEvent(uint32_t ID, TEventCallBack Callback) = 0;
  virtual void Perform(TRefObject* Sender, uint32_t ID, TRefObject* Data) = 0;
};

// Thread-safe registry. The lock is never held while a callback runs.
class TEventList : public TCustomEventList {
public:
  // HashSize is clamped to 1..4096; identifiers are handed out from FirstID.
  TEventList(int32_t HashSize, uint32_t FirstID);

  // The most recently released identifier, else the next from the counter.
  uint32_t RegiterEventID() override;
  virtual void ReleaseEventID(uint32_t ID);
  // A callback may be registered several times; each registration is called.
  void RegisterEvent(uint32_t ID, TEventCallBack Callback) override;
  // Removes the first registration of ID with the same method and object.
  void UnRegisterEvent(uint32_t ID, TEventCallBack Callback) override;
  void RegisterEvents(std::initializer_list<uint32_t> IDs, TEventCallBack Callback);
  void UnRegisterEvents(std::initializer_list<uint32_t> IDs, TEventCallBack Callback);
  uint32_t RegisterNewEvent(TEventCallBack Callback);
  // Calls the callbacks of ID on this thread in registration order. One
  // registered meanwhile is not called; one removed meanwhile is skipped. A
  // callback's exception stops the rest and reaches the caller.
  void Perform(TRefObject* Sender, uint32_t ID, TRefObject* Data) override;
  virtual void Clear();

  int32_t GetHashSize() const { return FHashSize; }

protected:
  void Dispose() override;
  // Chain of bucket ID mod hash size; nil when the array is shorter.
  virtual TEventListItem* GetEventRoot(uint32_t ID);
  virtual void SetEventRoot(uint32_t ID, TEventListItem* Item);

private:
  std::vector<TEventListItem*> FBuckets;
  TCriticalSection* FLock;
  int32_t FHashSize;
  TInterlockedCounter* FCounter;
  std::vector<uint32_t> FPool;
  int32_t FPoolCount = 0;
};

class TPostEventList : public TEventList {
public:
  using TEventList::TEventList;
  // Queues the event; the list owns Data from here on, also when it refuses
  // (then Data is released at once). True when the event was accepted.
  virtual bool Post(uint32_t ID, TRefObject* Data) = 0;
  // Performs the event on the list's thread and returns afterwards; the caller
  // keeps Data. True when the event was performed.
  virtual bool Send(uint32_t ID, TRefObject* Data) = 0;
};

class TEventItem : public TRefObject {
public:
  int32_t SeqNo = 0;
  uint32_t ID = 0;
  TRefObject* Data = nullptr;  // owned for a post, borrowed for a send
  TEventMPSemaphore* Completion = nullptr;  // the list's event, for a send
  TEventItem* Next = nullptr;

protected:
  void Dispose() override;
};

struct TEventHandlerState {
  int32_t Depth = 0;
  uint32_t EventID = 0;
  int32_t NotifierOrder = -1;
};

class TPostEventListEx;

// A notifier called around every item the queue performs (enter with the
// item's identifier and data, leave with the identifier and nil). Main thread.
class TEventNotifier : public TCallbackNotifyItem {
public:
  // Puts the notifier at the head of List's chain.
  TEventNotifier(TPostEventListEx* List, TNotifyCallback Callback);
  TPostEventListEx* List() const { return FList; }

protected:
  void Dispose() override;

private:
  friend class TPostEventListEx;
  TPostEventListEx* FList;
};

class TPostEventListEx : public TPostEventList {
public:
  TPostEventListEx(int32_t HashSize, uint32_t FirstID);

  bool Post(uint32_t ID, TRefObject* Data) override;
  // On the main thread: performs at once (a callback's exception reaches the
  // caller). Elsewhere: queues ahead of the posts and waits until the main
  // thread has performed it; returns false at once when the platform refuses.
  // A thread must not Send while the main thread waits for it.
  bool Send(uint32_t ID, TRefObject* Data) override;
  virtual bool IsMainThread();
  // Platform: arrange one later PostCallbackNotify(SeqNo) on the main thread;
  // false when the application cannot take messages (terminating, not set up).
  virtual bool PerformPost(int32_t SeqNo) = 0;
  // Main thread: takes item SeqNo out of the queue and performs it; a
  // callback's exception is discarded. False when it is no longer queued.
  bool PostCallbackNotify(int32_t SeqNo);
  // Main thread: performs every queued item, head first.
  void ProcessEvents();

  int32_t GetDepth() const { return FState.Depth; }
  uint32_t GetCurrentEventID() const { return FState.EventID; }
  bool QueueEmpty();
  // Test support: the next sequence number handed out.
  void SetNextSeqNo(int32_t SeqNo);

protected:
  void Dispose() override;

private:
  friend class TEventNotifier;
  int32_t AddEvent(TEventItem* Item, bool AtHead);
  TEventItem* GetEvent(int32_t SeqNo);
  void EventEnter(TEventHandlerState& Saved, uint32_t ID, TRefObject* Data);
  void EventReturn(const TEventHandlerState& Saved);

  TCriticalSection* FQueueLock;
  TSafeCriticalSection* FSendLock;
  TEventMPSemaphore* FCompletion;
  int32_t FNextSeqNo = 0;
  TEventItem* FHead = nullptr;
  TEventItem* FTail = nullptr;
  TNotifyItem* FNotifiers = nullptr;
  TEventHandlerState FState;  // main thread only
};

// (Sender, EventID, Data)
using TAsyncCallEventProc = TObjectMethod<TRefObject*, int32_t, TRefObject*>;

// One deferred call. The handle owns Data.
class TCallHandle : public TRefObject {
public:
  TCallHandle(TAsyncCallEventProc Proc, TRefObject* Sender, int32_t EventID, TRefObject* Data)
      : FProc(Proc), FSender(Sender), FEventID(EventID), FData(Data) {}
  // Gives up the caller's claim (and its reference); the procedure will not
  // run if it has not started yet. Only before the procedure ran: once it has
  // run the handle is released and must be forgotten.
  void Cancel();

protected:
  void Dispose() override;

private:
  friend class TApplication;
  TAsyncCallEventProc FProc;
  TRefObject* FSender;
  int32_t FEventID;
  TRefObject* FData;
  std::atomic<bool> FClaimed{false};  // the caller's reference is outstanding
};

class TApplication : public TPostEventListEx {
public:
  // Queue of hash size 1024 handing out identifiers from 1; sets App.
  TApplication();

  virtual void Initialize() = 0;
  // Runs the platform loop until it ends, then finalises.
  virtual void Run() = 0;
  // Processes posted events until no exit lock is held, within a limit.
  virtual void Finalize() = 0;
  // One pass of the platform's event loop.
  virtual void ProcessMessages() = 0;
  virtual bool GetTerminated() = 0;
  virtual String GetTitle() = 0;
  virtual void SetTitle(const String& Title) = 0;
  // The first call marks the application terminated and calls OnTerminate.
  virtual void Terminate();
  // Objects registered here hold back the final shut-down.
  virtual void LockExit(const void* Obj) = 0;
  virtual void UnLockExit(const void* Obj) = 0;

  // Runs Proc(Sender, EventID, Data) later on the main thread; the handle owns
  // Data. Returns the handle, or nil when the application refused the call or
  // the main thread has already run it (possible when called on another
  // thread). The returned handle is released when the procedure has run:
  // forget it then, and Cancel it only before (a worker that cannot tell must
  // not Cancel at all). Nothing is left behind when the caller never Cancels.
  TCallHandle* AsyncCall(TAsyncCallEventProc Proc, TRefObject* Sender, int32_t EventID, TRefObject* Data);

  bool TerminateCalled() const { return FTerminated.load(); }
  TNotifyEvent OnTerminate;
  // Distinguishes application objects over the process's life (tests create
  // several one after the other).
  uint32_t InstanceNo() const { return FInstanceNo; }
  uint32_t AsyncCallID() const { return FAsyncCallID; }

protected:
  void Dispose() override;

private:
  void AsyncCallCallback(TRefObject* Sender, uint32_t EventID, TRefObject* Data);

  std::atomic<bool> FTerminated{false};
  uint32_t FAsyncCallID = 0;
  uint32_t FInstanceNo = 0;
};

// The application object; nil before creation and after disposal.
extern TApplication* App;
// Set by the platform's install function; start-up calls it to create App.
extern void (*CreateQzApplication)();

VC_DECLARE_EXCEPTION(EAbstractError, TCommonException);
