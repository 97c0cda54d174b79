#pragma once
// Post boxes that carry messages from worker threads to receive procedures on
// the main thread.
//
// A receiver asks the postman for a box bound to its receive procedure;
// workers post (identifier, data) to the box; each message travels through the
// application's queue and reaches the procedure on the main thread. The data
// always passes to the box: delivered, it belongs to the receive procedure for
// the call (and after it when the procedure takes it by setting Data to nil);
// in every other case it is released. Closing a box cuts it off: messages
// still on their way reach nobody, so a receiver that is going away is never
// called again.

#include <cstdint>

#include "base/Application.h"
#include "base/BasicTypes.h"
#include "base/List.h"
#include "base/Monitor.h"

// (EventID, Data): set Data to nil to keep the object.
using TReceiveProc = TObjectMethod<int32_t, TRefObject*&>;

class TAppPostBox;
class TAppPostman;

// One message in transit; it holds a reference on its box.
class TMessageItem : public TRefObject {
public:
  TMessageItem(TAppPostBox* Box, int32_t MessageID, TRefObject* Data);
  bool Done = false;  // handed to the box's receiver
  int32_t MessageID;
  TRefObject* Data;  // owned

protected:
  void Dispose() override;

private:
  friend class TAppPostman;
  TAppPostBox* FBox;
};

class TAppPostBox : public TPostBox {
public:
  // Main thread: calls the receiver before it returns. Elsewhere: returns once
  // the main thread has performed the message; true when it was performed
  // (also for a closed box, whose receiver is then not called).
  bool SendMessage(int32_t EventID, TRefObject* Data) override;

protected:
  bool PostMessageInt(int32_t EventID, TRefObject* Data) override;
  void CloseNotify() override;
  void Dispose() override;

private:
  friend class TAppPostman;
  friend class TMessageItem;
  TAppPostBox(TAppPostman* Postman, TReceiveProc Receive);
  TAppPostman* FPostman;  // one reference held
  TReceiveProc FReceive;  // read and cleared under the box's monitor
};

class TPostmanEventNotifier;

class TAppPostman : public TMonitor {
public:
  TAppPostman();
  // A new open box bound to this postman; the caller owns it.
  TAppPostBox* AllocPostBox(TReceiveProc Receive);
  // Queues Item on the application; false when there is no application or it
  // is terminated or refuses (the item is then left to the caller).
  bool Post(TMessageItem* Item);
  // Sends Item through the application; the postman is not held while waiting.
  void Send(TMessageItem* Item);
  int32_t PendingCount();

protected:
  void Dispose() override;

private:
  friend class TMessageItem;
  friend class TPostmanEventNotifier;
  // Locks the postman and returns App when it takes messages; otherwise
  // returns nil with the postman unlocked.
  TApplication* LockApp();
  // Under the monitor: the identifier under which this postman is registered
  // on the current App, registering it on first use.
  uint32_t EnsureEventID();
  void AppEvent(TRefObject* Sender, uint32_t EventID, TRefObject* Data);

  TNotifyItem* FNotifiers = nullptr;
  TList* FPending;
  uint32_t FEventID = 0;
  uint32_t FAppInstance = 0;  // App->InstanceNo() that FEventID belongs to
};

class TPostmanEventNotifier : public TCallbackNotifyItem {
public:
  TPostmanEventNotifier(TAppPostman* Postman, TNotifyCallback Callback);

protected:
  void Dispose() override;

private:
  friend class TAppPostman;
  TAppPostman* FPostman;
};

// The process-wide postman, created on first use and freed at exit.
TAppPostman* AppPostman();

// An activity with its own post box: the usual base of background workers.
// Start it with StartThread once constructed.
class TAppPostMonitor : public TActiveMonitor {
public:
  TAppPostMonitor();
  // Runs ThreadProc as the activity without waiting for the start.
  virtual bool StartThread();
  // Closes the box first, so nothing posted afterwards reaches the receiver,
  // then aborts the activity.
  void Abort() override;
  // Abort, wait until the activity has closed, release the object.
  void StopAndFree();
  TAppPostBox* PostBox() const { return FPostBox; }

protected:
  // Main thread: receives what the activity posts to PostBox().
  virtual void PostCallback(int32_t EventID, TRefObject*& Data) = 0;
  virtual void ThreadProc() = 0;
  void Dispose() override;

private:
  TAppPostBox* FPostBox;
};
