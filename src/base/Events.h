#pragma once
// Multicast events and notify chains.
//
// `TEvents` links handler objects to integer event identifiers of one owner;
// performing an identifier calls every linked handler with the owner as
// sender, newest link first. A handler may be linked to many identifiers of
// many lists and unlinks itself from all of them when it is disposed. Links
// live in one array per list and are reused through a free list; removing a
// link during a dispatch is safe (the dispatch cursor steps over it).
//
// Notify chains are singly linked `TNotifyItem` objects that are called around
// something that happens (enter, then leave), oldest item first. Data of class
// `TSilentData` suppresses the calls.
//
// Neither is thread-safe: both belong to the main thread.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "base/BasicTypes.h"
#include "base/RefObject.h"

class TEvents;

// (Sender, EventID, Data)
using TEventProc = TObjectMethod<TRefObject*, int32_t, TRefObject*>;

class TEventHandler : public TRefObject {
public:
  // Called for every identifier the handler is linked to; empty here.
  virtual void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data);

protected:
  // Unlinks the handler from every list.
  void Dispose() override;

private:
  friend class TEvents;
  // Head of the handler's own link list: the list and record of its newest link.
  TEvents* FLinkList = nullptr;
  int32_t FLinkIndex = -1;
};

// Forwards EventProc to a method.
class TProxyHandler : public TEventHandler {
public:
  explicit TProxyHandler(TEventProc Proc) : FProc(Proc) {}
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  TEventProc Proc() const { return FProc; }
  void SetProc(TEventProc Proc) { FProc = Proc; }

private:
  TEventProc FProc;
};

class TEvents : public TRefObject {
public:
  // Owner is passed to the handlers as sender; HashSize below 1 counts as 1.
  TEvents(TRefObject* Owner, int32_t HashSize);

  // Links Handler to ID; the handler receives ID.
  void Add(int32_t ID, TEventHandler* Handler) { AddMap(ID, ID, Handler); }
  void AddEx(std::initializer_list<int32_t> IDs, TEventHandler* Handler);
  // Links Handler to ID; the handler receives DeliveredID.
  void AddMap(int32_t ID, int32_t DeliveredID, TEventHandler* Handler);
  // Removes the newest link of Handler to ID; true when one was removed.
  bool Remove(int32_t ID, TEventHandler* Handler);
  // Removes every link of Handler to this list; true when any.
  bool RemoveAll(TEventHandler* Handler);
  bool IsEventAssigned(int32_t ID);
  // Calls the handlers of ID, newest link first; true when any was linked. A
  // handler's exception ends the dispatch and reaches the caller.
  bool Perform(int32_t ID, TRefObject* Data);
  // Perform with Sender in place of the owner.
  bool PerformEx(TRefObject* Sender, int32_t ID, TRefObject* Data);

  TRefObject* Owner() const { return FOwner; }
  void SetOwner(TRefObject* Owner) { FOwner = Owner; }

protected:
  void Dispose() override;
  // Called after links were added or removed; empty here.
  virtual void DoChange() {}

private:
  friend class TEventHandler;
  static constexpr int32_t FreeMark = int32_t(0x80000001u);

  struct TLink {
    int32_t ID;
    int32_t DeliveredID;
    TEventHandler* Handler;
    int32_t Next;  // bucket chain, or the free chain for a free record
    int32_t Prev;
    TEvents* HNextList;  // the handler's older link
    int32_t HNextIndex;
    TEvents* HPrevList;  // the handler's newer link
    int32_t HPrevIndex;
  };

  int32_t Bucket(int32_t ID) const { return int32_t(uint32_t(ID) % uint32_t(FHashSize)); }
  int32_t AllocLink();
  // Index of the next record after Index carrying ID in its bucket chain, or -1.
  int32_t NextWithID(int32_t Index, int32_t ID) const;
  void Unlink(int32_t Index, bool Notify);

  TRefObject* FOwner;
  std::vector<TLink> FItems;
  int32_t FFreeHead = -1;
  std::vector<int32_t> FBuckets;  // first record + 1; 0 = empty
  int32_t FHashSize;
  int32_t FDispatchCursor = 0;  // record + 1 that Perform visits next; 0 = none
  int32_t FCachedID = 0;
  int32_t FCachedFirst = 0;  // record + 1; 0 = none or unknown
};

// ---- Notify chains ------------------------------------------------------------------

enum TEventPhase : uint8_t { event_EventEnter, event_EventLeave };

// A chain head is a plain TNotifyItem* (nil = empty); the chain holds no
// references, so an item removes itself before it goes.
class TNotifyItem : public TRefObject {
public:
  // Puts the item at the head of the chain and gives it the next order number.
  void AddTo(TNotifyItem*& Root);
  // Unlinks the item; true when it was in the chain.
  bool Remove(TNotifyItem*& Root);
  // Calls the chain from Item on, oldest item first; false without any call
  // when Item is nil or Data is a TSilentData. Exceptions reach the caller.
  static bool Perform(TNotifyItem* Item, TEventPhase Phase, int32_t EventID, TRefObject* Data);
  bool Perform(TEventPhase Phase, int32_t EventID, TRefObject* Data) { return Perform(this, Phase, EventID, Data); }

  TNotifyItem* Next() const { return FNext; }
  int32_t Order() const { return FOrder; }

protected:
  virtual void DoPerform(TEventPhase Phase, int32_t EventID, TRefObject* Data) = 0;

private:
  static void CallChain(TNotifyItem* Item, TEventPhase Phase, int32_t EventID, TRefObject* Data);
  TNotifyItem* FNext = nullptr;
  int32_t FOrder = 0;
};

using TNotifyCallback = TObjectMethod<TEventPhase, int32_t, TRefObject*>;

class TCallbackNotifyItem : public TNotifyItem {
public:
  TCallbackNotifyItem() = default;
  explicit TCallbackNotifyItem(TNotifyCallback Callback) : FCallback(Callback) {}
  void SetCallback(TNotifyCallback Callback) { FCallback = Callback; }
  TNotifyCallback Callback() const { return FCallback; }

protected:
  void DoPerform(TEventPhase Phase, int32_t EventID, TRefObject* Data) override;

private:
  TNotifyCallback FCallback;
};

// Data marker: notify chains are not called for it.
class TSilentData : public TRefObject {};
