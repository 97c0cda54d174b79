#include "base/PostBox.h"

#include <utility>

// ---- TMessageItem --------------------------------------------------------------------------

TMessageItem::TMessageItem(TAppPostBox* Box, int32_t AMessageID, TRefObject* AData)
    : MessageID(AMessageID), Data(AData), FBox(Box) {
  TRefObject::AddRef(FBox);
}

void TMessageItem::Dispose() {
  if (FBox && FBox->FPostman) {
    TAppPostman* P = FBox->FPostman;
    P->Lock();
    P->FPending->Remove(this);
    P->Unlock();
  }
  TRefObject::Free(std::exchange(Data, nullptr));
  TRefObject::Free(std::exchange(FBox, nullptr));
  TRefObject::Dispose();
}

// ---- TAppPostBox -----------------------------------------------------------------------------

TAppPostBox::TAppPostBox(TAppPostman* Postman, TReceiveProc Receive) : FPostman(Postman), FReceive(Receive) {
  TRefObject::AddRef(FPostman);
}

void TAppPostBox::Dispose() {
  TRefObject::Free(std::exchange(FPostman, nullptr));
  TPostBox::Dispose();
}

bool TAppPostBox::PostMessageInt(int32_t EventID, TRefObject* Data) {
  if (!FReceive) return false;
  auto* Item = new TMessageItem(this, EventID, Data);
  if (FPostman->Post(Item)) return true;
  Item->Data = nullptr;  // PostMessage releases the data
  Item->Free();
  return false;
}

void TAppPostBox::CloseNotify() { FReceive = TReceiveProc{}; }

bool TAppPostBox::SendMessage(int32_t EventID, TRefObject* Data) {
  // Freeing the item releases the data unless the receiver took it; also when
  // a receiver's exception comes back from a send made on the main thread.
  const TRef<TMessageItem> Item = TRef<TMessageItem>::Adopt(new TMessageItem(this, EventID, Data));
  FPostman->Send(Item.Get());
  return Item->Done;
}

// ---- TAppPostman ------------------------------------------------------------------------------

TAppPostman::TAppPostman() : FPending(new TList) {}

void TAppPostman::Dispose() {
  while (FNotifiers) {
    auto* N = static_cast<TPostmanEventNotifier*>(FNotifiers);
    N->Remove(FNotifiers);
    TRefObject::Free(std::exchange(N->FPostman, nullptr));
  }
  TRefObject::Free(std::exchange(FPending, nullptr));
  TMonitor::Dispose();
}

TAppPostBox* TAppPostman::AllocPostBox(TReceiveProc Receive) {
  Lock();
  auto* Box = new TAppPostBox(this, Receive);
  Unlock();
  return Box;
}

int32_t TAppPostman::PendingCount() {
  Lock();
  const int32_t N = FPending->GetCount();
  Unlock();
  return N;
}

uint32_t TAppPostman::EnsureEventID() {
  if (FAppInstance != App->InstanceNo()) {
    FEventID = App->RegiterEventID();
    App->RegisterEvent(FEventID, MakeMethod<&TAppPostman::AppEvent>(this));
    FAppInstance = App->InstanceNo();
  }
  return FEventID;
}

TApplication* TAppPostman::LockApp() {
  Lock();
  TApplication* A = App;
  if (A && !A->GetTerminated()) return A;
  Unlock();
  return nullptr;
}

bool TAppPostman::Post(TMessageItem* Item) {
  TApplication* A = LockApp();
  if (!A) return false;
  FPending->Add(Item);
  const uint32_t ID = EnsureEventID();
  // Our own reference: when the application refuses, it releases only its own.
  Item->_AddRef();
  const bool Accepted = A->Post(ID, Item);
  if (!Accepted) FPending->Remove(Item);
  Unlock();
  if (Accepted) {
    Item->Free();
    return true;
  }
  // The application released the reference we added; the caller's is left.
  return false;
}

void TAppPostman::Send(TMessageItem* Item) {
  TApplication* A = LockApp();
  if (!A) return;
  const uint32_t ID = EnsureEventID();
  Unlock();
  A->Send(ID, Item);
}

void TAppPostman::AppEvent(TRefObject*, uint32_t EventID, TRefObject* Data) {
  try {
    TNotifyItem::Perform(FNotifiers, event_EventEnter, int32_t(EventID), Data);
    auto* Item = dynamic_cast<TMessageItem*>(Data);
    if (Item) {
      Lock();
      FPending->Remove(Item);
      Unlock();
      TAppPostBox* Box = Item->FBox;
      // Read under the box's monitor, so a Close made by any thread before
      // this point is seen. The call itself runs outside the box's monitor: a
      // receiver may stop the worker that posts to the box.
      Box->Lock();
      const TReceiveProc Receive = Box->FReceive;
      Box->Unlock();
      if (Receive) Receive(Item->MessageID, Item->Data);
      Item->Done = true;
    }
  } catch (...) {
    TNotifyItem::Perform(FNotifiers, event_EventLeave, int32_t(EventID), nullptr);
    throw;
  }
  TNotifyItem::Perform(FNotifiers, event_EventLeave, int32_t(EventID), nullptr);
}

TPostmanEventNotifier::TPostmanEventNotifier(TAppPostman* Postman, TNotifyCallback Callback)
    : TCallbackNotifyItem(Callback), FPostman(Postman) {
  if (FPostman) {
    FPostman->_AddRef();
    AddTo(FPostman->FNotifiers);
  }
}

void TPostmanEventNotifier::Dispose() {
  if (TAppPostman* P = FPostman) {
    FPostman = nullptr;
    Remove(P->FNotifiers);
    P->Free();
  }
  TCallbackNotifyItem::Dispose();
}

namespace {
struct TPostmanHolder {
  TAppPostman* P = new TAppPostman;
  ~TPostmanHolder() { TRefObject::Free(P); }
};
}  // namespace

TAppPostman* AppPostman() {
  static TPostmanHolder Holder;
  return Holder.P;
}

// ---- TAppPostMonitor ------------------------------------------------------------------------------

TAppPostMonitor::TAppPostMonitor()
    : FPostBox(AppPostman()->AllocPostBox(MakeMethod<&TAppPostMonitor::PostCallback>(this))) {}

void TAppPostMonitor::Dispose() {
  // Messages still queued hold the box, not this object: close it so that
  // none of them calls into this object once it is gone.
  if (TAppPostBox* Box = std::exchange(FPostBox, nullptr)) {
    Box->Close();
    Box->Free();
  }
  TActiveMonitor::Dispose();
}

bool TAppPostMonitor::StartThread() {
  return StartActivity(MakeMethod<&TAppPostMonitor::ThreadProc>(this), false);
}

void TAppPostMonitor::Abort() {
  if (FPostBox) FPostBox->Close();
  TActiveMonitor::Abort();
}

void TAppPostMonitor::StopAndFree() {
  Abort();
  WaitCloseActivity();
  Free();
}
