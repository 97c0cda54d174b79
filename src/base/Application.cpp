/*
 * Keeps callbacks in hashed chains by event identifier and carries events from other threads to
 * the main thread through a linked queue. A post or send queues an item under a sequence number;
 * the platform brings that number back to PostCallbackNotify, which unlinks the item and runs its
 * callbacks through Perform. AsyncCall uses the same path, posting a handle under an identifier
 * whose callback runs the handle's procedure. Registry and queue have separate locks, and neither
 * is held while callbacks run.
 */
#include "base/Application.h"

#include <algorithm>
#include <mutex>
#include <utility>

TApplication* App = nullptr;
void (*CreateQzApplication)() = nullptr;

// ---- TEventList ---------------------------------------------------------------------------

TEventList::TEventList(int32_t HashSize, uint32_t FirstID)
    : FLock(new TCriticalSection),
      FHashSize(std::clamp(HashSize, 1, 4096)),
      FCounter(new TInterlockedCounter(int32_t(FirstID))) {}

void TEventList::Dispose() {
  Clear();
  TRefObject::Free(std::exchange(FLock, nullptr));
  TRefObject::Free(std::exchange(FCounter, nullptr));
  TCustomEventList::Dispose();
}

TEventListItem* TEventList::GetEventRoot(uint32_t ID) {
  const std::size_t B = ID % uint32_t(FHashSize);
  return B < FBuckets.size() ? FBuckets[B] : nullptr;
}

// The caller holds FLock. The array grows as far as the highest bucket used: with a hash size of
// 1024, identifier 1029 lands in bucket 5 and needs six entries.
void TEventList::SetEventRoot(uint32_t ID, TEventListItem* Item) {
  const std::size_t B = ID % uint32_t(FHashSize);
  if (B >= FBuckets.size()) FBuckets.resize(B + 1, nullptr);
  FBuckets[B] = Item;
}

uint32_t TEventList::RegiterEventID() {
  {
    std::lock_guard<TCriticalSection> G(*FLock);
    if (FPoolCount > 0) return FPool[std::size_t(--FPoolCount)];
  }
  // The counter starts at FirstID and moves on first, so the subtraction makes FirstID itself the
  // first number given out: from 1 it goes to 2 and returns 1.
  return uint32_t(FCounter->Increment() - 1);
}

// The pool is a stack whose used part is FPoolCount. Release an identifier once: duplicates are
// not looked for, and two callers would get the same number.
void TEventList::ReleaseEventID(uint32_t ID) {
  std::lock_guard<TCriticalSection> G(*FLock);
  if (FPool.empty()) FPool.resize(8);
  if (std::size_t(FPoolCount) == FPool.size()) FPool.resize(FPool.size() * 2);
  FPool[std::size_t(FPoolCount++)] = ID;
}

void TEventList::RegisterEvent(uint32_t ID, TEventCallBack Callback) {
  auto* Item = new TEventListItem;
  Item->ID = ID;
  Item->Callback = Callback;
  std::lock_guard<TCriticalSection> G(*FLock);
  Item->Next = GetEventRoot(ID);
  SetEventRoot(ID, Item);
}

// The search meets the newest registration first, so of two equal ones the later goes.
void TEventList::UnRegisterEvent(uint32_t ID, TEventCallBack Callback) {
  TEventListItem* Found = nullptr;
  {
    std::lock_guard<TCriticalSection> G(*FLock);
    TEventListItem* Prev = nullptr;
    for (TEventListItem* I = GetEventRoot(ID); I; Prev = I, I = I->Next) {
      if (I->ID != ID || !IsEqualObjectProc(I->Callback, Callback)) continue;
      Found = I;
      if (Prev) {
        Prev->Next = I->Next;
      } else {
        const std::size_t B = ID % uint32_t(FHashSize);
        if (!I->Next && B + 1 == FBuckets.size())
          FBuckets.pop_back();
        else
          SetEventRoot(ID, I->Next);
      }
      // A Perform on another thread may already hold this item; the flag makes it skip the call,
      // but a callback that has begun is not waited for.
      I->Removed.store(true);
      break;
    }
  }
  TRefObject::Free(Found);
}

void TEventList::RegisterEvents(std::initializer_list<uint32_t> IDs, TEventCallBack Callback) {
  for (uint32_t ID : IDs) RegisterEvent(ID, Callback);
}

void TEventList::UnRegisterEvents(std::initializer_list<uint32_t> IDs, TEventCallBack Callback) {
  for (uint32_t ID : IDs) UnRegisterEvent(ID, Callback);
}

uint32_t TEventList::RegisterNewEvent(TEventCallBack Callback) {
  const uint32_t ID = RegiterEventID();
  RegisterEvent(ID, Callback);
  return ID;
}

void TEventList::Perform(TRefObject* Sender, uint32_t ID, TRefObject* Data) {
  std::vector<TEventListItem*> Calls;
  {
    std::lock_guard<TCriticalSection> G(*FLock);
    for (TEventListItem* I = GetEventRoot(ID); I; I = I->Next)
      if (I->ID == ID) {
        I->_AddRef();
        Calls.push_back(I);
      }
  }
  // The chain is newest first: call the one found last first.
  std::size_t N = Calls.size();
  // N counts the references still to release. If the second of three callbacks raises, N is 2, and
  // the destructor frees the item being called and the one not reached.
  struct TReleaseRest {
    std::vector<TEventListItem*>& Calls;
    std::size_t& N;
    ~TReleaseRest() {
      while (N > 0) TRefObject::Free(Calls[--N]);
    }
  } Release{Calls, N};
  while (N > 0) {
    TEventListItem* Item = Calls[N - 1];
    if (!Item->Removed.load()) Item->Callback(Sender, ID, Data);
    --N;
    TRefObject::Free(Item);
  }
}

void TEventList::Clear() {
  std::vector<TEventListItem*> All;
  {
    std::lock_guard<TCriticalSection> G(*FLock);
    for (TEventListItem* Root : FBuckets)
      for (TEventListItem* I = Root; I; I = I->Next) All.push_back(I);
    FBuckets.clear();
  }
  for (TEventListItem* I : All) {
    I->Removed.store(true);
    TRefObject::Free(I);
  }
}

// ---- Queue -----------------------------------------------------------------------------------

void TEventItem::Dispose() {
  TRefObject::Free(std::exchange(Data, nullptr));
  TRefObject::Dispose();
}

TEventNotifier::TEventNotifier(TPostEventListEx* List, TNotifyCallback Callback)
    : TCallbackNotifyItem(Callback), FList(List) {
  if (FList) AddTo(FList->FNotifiers);
}

void TEventNotifier::Dispose() {
  if (FList) Remove(FList->FNotifiers);
  SetCallback(TNotifyCallback{});
  FList = nullptr;
  TCallbackNotifyItem::Dispose();
}

TPostEventListEx::TPostEventListEx(int32_t HashSize, uint32_t FirstID)
    : TPostEventList(HashSize, FirstID),
      FQueueLock(new TCriticalSection),
      FSendLock(new TSafeCriticalSection),
      FCompletion(new TEventMPSemaphore) {}

void TPostEventListEx::Dispose() {
  // Send holds this lock until its wait is over, so a send in progress has finished with the
  // completion event before it is freed.
  FSendLock->Enter();
  TRefObject::Free(std::exchange(FCompletion, nullptr));
  FSendLock->Leave();
  TEventItem* Rest;
  {
    std::lock_guard<TCriticalSection> G(*FQueueLock);
    Rest = FHead;
    FHead = FTail = nullptr;
  }
  // Items still queued are not performed; the data of posts goes with them.
  while (Rest) {
    TEventItem* Next = Rest->Next;
    // A send's data belongs to the sender, and TEventItem::Dispose would release it.
    if (Rest->Completion) Rest->Data = nullptr;
    TRefObject::Free(Rest);
    Rest = Next;
  }
  TRefObject::Free(std::exchange(FSendLock, nullptr));
  TRefObject::Free(std::exchange(FQueueLock, nullptr));
  // Notifiers are unlinked, not freed; without a list their own Dispose no longer reaches into
  // this chain.
  while (FNotifiers) {
    auto* N = static_cast<TEventNotifier*>(FNotifiers);
    N->Remove(FNotifiers);
    N->FList = nullptr;
  }
  TPostEventList::Dispose();
}

bool TPostEventListEx::IsMainThread() { return ::IsMainThread(); }

bool TPostEventListEx::QueueEmpty() {
  std::lock_guard<TCriticalSection> G(*FQueueLock);
  return FHead == nullptr;
}

void TPostEventListEx::SetNextSeqNo(int32_t SeqNo) {
  std::lock_guard<TCriticalSection> G(*FQueueLock);
  FNextSeqNo = SeqNo;
}

int32_t TPostEventListEx::AddEvent(TEventItem* Item, bool AtHead) {
  std::lock_guard<TCriticalSection> G(*FQueueLock);
  Item->SeqNo = FNextSeqNo;
  FNextSeqNo = FNextSeqNo == 0x7FFFFFFF ? 0 : FNextSeqNo + 1;
  if (AtHead) {
    Item->Next = FHead;
    FHead = Item;
    if (!FTail) FTail = Item;
  } else {
    Item->Next = nullptr;
    if (FTail)
      FTail->Next = Item;
    else
      FHead = Item;
    FTail = Item;
  }
  return Item->SeqNo;
}

// Unlinking under the lock decides who owns the item: whoever gets it must perform or free it, and
// a later caller with the same number gets nil.
TEventItem* TPostEventListEx::GetEvent(int32_t SeqNo) {
  std::lock_guard<TCriticalSection> G(*FQueueLock);
  TEventItem* Prev = nullptr;
  for (TEventItem* I = FHead; I; Prev = I, I = I->Next) {
    if (I->SeqNo != SeqNo) continue;
    if (Prev)
      Prev->Next = I->Next;
    else
      FHead = I->Next;
    if (FTail == I) FTail = Prev;
    I->Next = nullptr;
    return I;
  }
  return nullptr;
}

bool TPostEventListEx::Post(uint32_t ID, TRefObject* Data) {
  auto* Item = new TEventItem;
  Item->ID = ID;
  Item->Data = Data;
  // Once queued, the item may be performed and freed at any moment, so only its number is used
  // from here on.
  const int32_t SeqNo = AddEvent(Item, false);
  if (PerformPost(SeqNo)) return true;
  // Refused. Unless the main thread has taken the item meanwhile (then it is
  // being performed), it goes with its data.
  if (TEventItem* Back = GetEvent(SeqNo)) {
    TRefObject::Free(Back);
    return false;
  }
  return true;
}

bool TPostEventListEx::Send(uint32_t ID, TRefObject* Data) {
  if (IsMainThread()) {
    Perform(this, ID, Data);
    return true;
  }
  std::lock_guard<TCriticalSection> G(*FSendLock);
  // All sends share one event, hence the send lock. The reset must precede AddEvent, or it could
  // erase the signal for this very item and the wait would never end.
  FCompletion->ResetEvent();
  auto* Item = new TEventItem;
  Item->ID = ID;
  Item->Data = Data;
  Item->Completion = FCompletion;  // before the main thread can see the item
  const int32_t SeqNo = AddEvent(Item, true);
  if (!PerformPost(SeqNo)) {
    if (TEventItem* Back = GetEvent(SeqNo)) {
      Back->Data = nullptr;
      TRefObject::Free(Back);
      return false;
    }
    // The main thread took the item (ProcessEvents) and is performing it with
    // our data: wait for it rather than hand the data back while in use.
  }
  FCompletion->Wait(INFINITE);
  return true;
}

void TPostEventListEx::EventEnter(TEventHandlerState& Saved, uint32_t ID, TRefObject* Data) {
  Saved = FState;
  int32_t Noted = -1;
  if (FNotifiers) {
    // The head's order is noted before the call, so that EventReturn can skip notifiers added
    // later. When the enter call returns false or raises, -1 suppresses the leave call; the item
    // is still performed.
    Noted = FNotifiers->Order();
    try {
      if (!TNotifyItem::Perform(FNotifiers, event_EventEnter, int32_t(ID), Data)) Noted = -1;
    } catch (...) {
      Noted = -1;
    }
  }
  FState.NotifierOrder = Noted;
  FState.EventID = ID;
  ++FState.Depth;
}

void TPostEventListEx::EventReturn(const TEventHandlerState& Saved) {
  if (FState.NotifierOrder >= 0) {
    // Notifiers added while the item ran are left out.
    TNotifyItem* From = FNotifiers;
    while (From && From->Order() > FState.NotifierOrder) From = From->Next();
    try {
      TNotifyItem::Perform(From, event_EventLeave, int32_t(FState.EventID), nullptr);
    } catch (...) {
    }
  }
  // Restores the outer item's state after a nested one: depth 2 goes back to 1, with the outer
  // identifier.
  FState = Saved;
}

bool TPostEventListEx::PostCallbackNotify(int32_t SeqNo) {
  TEventItem* Item = GetEvent(SeqNo);
  // ProcessEvents may have run the item before its wake-up arrived; the late number then finds
  // nothing.
  if (!Item) return false;
  TEventHandlerState Saved;
  EventEnter(Saved, Item->ID, Item->Data);
  try {
    Perform(this, Item->ID, Item->Data);
  } catch (...) {
  }
  EventReturn(Saved);
  TRefObject* Data = nullptr;
  if (TEventMPSemaphore* Done = Item->Completion) {
    Item->Data = nullptr;  // the data stays with the sender
    Item->Completion = nullptr;
    // Signal last: the sender may free its data as soon as it wakes, so the item must have let go
    // of it by then.
    Done->SetEvent();
  } else {
    Data = std::exchange(Item->Data, nullptr);
  }
  // The item goes first: a release of the data that raises (it passes on to
  // the loop) must not keep the item.
  TRefObject::Free(Item);
  TRefObject::Free(Data);
  return true;
}

// Items queued by the callbacks are performed too, as the loop ends only on an empty queue.
void TPostEventListEx::ProcessEvents() {
  for (;;) {
    int32_t SeqNo;
    {
      std::lock_guard<TCriticalSection> G(*FQueueLock);
      if (!FHead) return;
      SeqNo = FHead->SeqNo;
    }
    PostCallbackNotify(SeqNo);
  }
}

// ---- TApplication -----------------------------------------------------------------------------

namespace {
std::atomic<uint32_t> AppInstances{0};
}

// Both the caller and AsyncCallCallback may come here; the exchange lets only the first drop the
// claim's reference.
void TCallHandle::Cancel() {
  if (FClaimed.exchange(false)) Free();
}

void TCallHandle::Dispose() {
  TRefObject::Free(std::exchange(FData, nullptr));
  TRefObject::Dispose();
}

TApplication::TApplication() : TPostEventListEx(1024, 1) {
  FInstanceNo = ++AppInstances;
  FAsyncCallID = RegisterNewEvent(MakeMethod<&TApplication::AsyncCallCallback>(this));
  App = this;
}

void TApplication::Dispose() {
  UnRegisterEvent(FAsyncCallID, MakeMethod<&TApplication::AsyncCallCallback>(this));
  if (App == this) App = nullptr;
  TPostEventListEx::Dispose();
}

void TApplication::Terminate() {
  // The exchange lets one call through even when several threads terminate at once; OnTerminate
  // runs on that thread.
  if (FTerminated.exchange(true)) return;
  if (OnTerminate) OnTerminate(this);
}

TCallHandle* TApplication::AsyncCall(TAsyncCallEventProc Proc, TRefObject* Sender, int32_t EventID,
                                     TRefObject* Data) {
  auto* H = new TCallHandle(Proc, Sender, EventID, Data);  // the queue's reference
  H->_AddRef();                                            // the caller's claim
  // Set before the post, since the main thread may run the handle at once and AsyncCallCallback
  // skips an unclaimed one.
  H->FClaimed.store(true);
  // Our own reference keeps the handle readable whatever the main thread does
  // with it meanwhile.
  TRef<TCallHandle> Hold = TRef<TCallHandle>::Share(H);
  // A refused post has already released the queue's reference; Cancel drops the claim, and when
  // Hold goes the handle is disposed of with Data.
  if (!Post(FAsyncCallID, H)) {
    H->Cancel();
    return nullptr;
  }
  if (!H->FClaimed.load()) return nullptr;  // already run and released
  return H;
}

void TApplication::AsyncCallCallback(TRefObject*, uint32_t, TRefObject* Data) {
  auto* H = dynamic_cast<TCallHandle*>(Data);
  if (!H || !H->FClaimed.load()) return;  // cancelled
  // The caller's claim goes once the procedure has run (also when it raised);
  // the queue's reference, released after this, then disposes of the handle.
  struct TDropClaim {
    TCallHandle* H;
    ~TDropClaim() { H->Cancel(); }
  } Drop{H};
  if (H->FProc) H->FProc(H->FSender, H->FEventID, H->FData);
}
