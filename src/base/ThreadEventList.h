#pragma once
// A worker thread's own message queue with the programming model of the
// application's queue: callbacks registered by identifier; other threads Post
// (queued) or Send (wait until performed); the owning thread calls
// ProcessEvents from its loop. A perform hook may inspect each event first and
// cancel its callbacks. Closing the queue releases waiting senders and
// disposes of what is left; a closed queue refuses posts (releasing their
// data) and lets sends return at once.

#include <cstdint>

#include "base/Application.h"
#include "base/List.h"
#include "base/Threads.h"

class TThreadEventList;

// (Sender, EventID, EventData, Cancel)
using TOnPerformEvent = TObjectMethod<TThreadEventList*, uint32_t, TRefObject*, bool&>;

enum TNotifyType : uint8_t { ntPostEvent, ntSendEvent };

class TThreadEventList : public TPostEventList {
public:
  // One queued event.
  class TMessageItem : public TRefObject {
  public:
    TEventMPSemaphore* Completion = nullptr;  // owned; only for a send
    uint32_t EventID = 0;
    TRefObject* Data = nullptr;  // owned unless cleared

  protected:
    void Dispose() override;
  };

  TThreadEventList();

  void OpenQueue();
  void CloseQueue();
  bool GetClosed();
  // Any thread. Takes over Data; a closed queue releases it at once.
  bool Post(uint32_t ID, TRefObject* Data) override;
  // Any thread but the owner. Waits until the owner performed the event or the
  // queue was closed; the caller keeps Data. True when it was queued.
  bool Send(uint32_t ID, TRefObject* Data) override;
  // Takes the oldest queued item (a new reference for the caller).
  bool GetMessage(TMessageItem*& Item);
  // Owning thread: performs every queued event in arrival order. Every item is
  // completed (its sender released), also when a callback raises; such an
  // exception is discarded.
  void ProcessEvents();
  // The hook (exceptions discarded), then the callbacks unless cancelled.
  void Perform(TRefObject* Sender, uint32_t ID, TRefObject* Data) override;

  TOnPerformEvent OnPerformEvent;

protected:
  void Dispose() override;
  // Called under the lock after an event was queued; must not block.
  virtual void Notify(TNotifyType Kind);

private:
  TList* FQueue = nullptr;  // nil when closed
  TSafeCriticalSection* FLock;
};

// Signals a wake event whenever something is queued, so the owning thread
// can sleep on it.
class TThreadEventListEx : public TThreadEventList {
public:
  TThreadEventListEx();
  TEventMPSemaphore* WakeEvent() const { return FWake; }

protected:
  void Notify(TNotifyType Kind) override;
  void Dispose() override;

private:
  TEventMPSemaphore* FWake;
};
