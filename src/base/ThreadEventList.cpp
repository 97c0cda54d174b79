#include "base/ThreadEventList.h"

#include <mutex>
#include <utility>

void TThreadEventList::TMessageItem::Dispose() {
  TRefObject::Free(std::exchange(Completion, nullptr));
  TRefObject::Free(std::exchange(Data, nullptr));
  TRefObject::Dispose();
}

TThreadEventList::TThreadEventList() : TPostEventList(1024, 1), FQueue(new TList), FLock(new TSafeCriticalSection) {}

void TThreadEventList::Dispose() {
  CloseQueue();
  TRefObject::Free(std::exchange(FLock, nullptr));
  TPostEventList::Dispose();
}

void TThreadEventList::Notify(TNotifyType) {}

void TThreadEventList::OpenQueue() {
  std::lock_guard<TSafeCriticalSection> G(*FLock);
  if (!FQueue) FQueue = new TList;
}

bool TThreadEventList::GetClosed() {
  std::lock_guard<TSafeCriticalSection> G(*FLock);
  return FQueue == nullptr;
}

void TThreadEventList::CloseQueue() {
  TList* Q;
  {
    std::lock_guard<TSafeCriticalSection> G(*FLock);
    Q = FQueue;
    FQueue = nullptr;
    if (!Q) return;
    for (int32_t I = 0; I < Q->GetCount(); ++I) {
      auto* Item = static_cast<TMessageItem*>(Q->GetItems(I));
      if (Item->Completion) Item->Completion->SetEvent();  // the sender returns unperformed
    }
  }
  // A send's item lives on through its sender's reference.
  for (int32_t I = 0; I < Q->GetCount(); ++I) TRefObject::Free(Q->GetItems(I));
  Q->Free();
}

bool TThreadEventList::Post(uint32_t ID, TRefObject* Data) {
  if (GetClosed()) {
    TRefObject::Free(Data);
    return false;
  }
  auto* Item = new TMessageItem;
  Item->EventID = ID;
  Item->Data = Data;
  {
    std::lock_guard<TSafeCriticalSection> G(*FLock);
    if (FQueue) {
      FQueue->Add(Item);
      Notify(ntPostEvent);
      return true;
    }
  }
  Item->Free();
  return false;
}

bool TThreadEventList::Send(uint32_t ID, TRefObject* Data) {
  if (GetClosed()) return false;
  auto* Item = new TMessageItem;
  Item->EventID = ID;
  Item->Data = Data;
  Item->Completion = new TEventMPSemaphore;
  Item->_AddRef();  // the sender's
  bool Queued = false;
  {
    std::lock_guard<TSafeCriticalSection> G(*FLock);
    if (FQueue) {
      FQueue->Add(Item);
      Notify(ntSendEvent);
      Queued = true;
    } else {
      TRefObject::Free(std::exchange(Item->Completion, nullptr));
      Item->Free();  // the queue's
    }
  }
  if (Queued) Item->Completion->Wait(INFINITE);
  Item->Data = nullptr;  // the data stays with the sender
  Item->Free();
  return Queued;
}

bool TThreadEventList::GetMessage(TMessageItem*& Item) {
  std::lock_guard<TSafeCriticalSection> G(*FLock);
  Item = nullptr;
  if (!FQueue || FQueue->GetCount() == 0) return false;
  Item = static_cast<TMessageItem*>(FQueue->Extract(0));
  return Item != nullptr;
}

void TThreadEventList::ProcessEvents() {
  TMessageItem* Item;
  while (GetMessage(Item)) {
    try {
      Perform(this, Item->EventID, Item->Data);
    } catch (...) {
      // The item is completed below whatever happened, so its sender returns.
    }
    if (Item->Completion) Item->Completion->SetEvent();
    Item->Free();
  }
}

void TThreadEventList::Perform(TRefObject*, uint32_t ID, TRefObject* Data) {
  bool Cancel = false;
  if (OnPerformEvent) {
    try {
      OnPerformEvent(this, ID, Data, Cancel);
    } catch (...) {
    }
  }
  if (!Cancel) TPostEventList::Perform(this, ID, Data);
}

TThreadEventListEx::TThreadEventListEx() : FWake(new TEventMPSemaphore) {}

void TThreadEventListEx::Notify(TNotifyType) { FWake->SetEvent(); }

void TThreadEventListEx::Dispose() {
  TThreadEventList::Dispose();
  TRefObject::Free(std::exchange(FWake, nullptr));
}
