#include "base/Events.h"

// ---- TEventHandler ----------------------------------------------------------------------

void TEventHandler::EventProc(TRefObject*, int32_t, TRefObject*) {}

void TEventHandler::Dispose() {
  while (FLinkList) FLinkList->Unlink(FLinkIndex, true);
  TRefObject::Dispose();
}

void TProxyHandler::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (FProc) FProc(Sender, EventID, Data);
}

// ---- TEvents ------------------------------------------------------------------------------

TEvents::TEvents(TRefObject* Owner, int32_t HashSize) : FOwner(Owner), FHashSize(HashSize < 1 ? 1 : HashSize) {
  FBuckets.assign(std::size_t(FHashSize), 0);
}

void TEvents::Dispose() {
  for (int32_t B = 0; B < FHashSize; ++B)
    while (FBuckets[std::size_t(B)] != 0) Unlink(FBuckets[std::size_t(B)] - 1, false);
  TRefObject::Dispose();
}

int32_t TEvents::AllocLink() {
  if (FFreeHead < 0 || FFreeHead >= int32_t(FItems.size())) {
    const std::size_t Old = FItems.size();
    const std::size_t New = Old == 0 ? 4 : Old * 2;
    FItems.resize(New);
    for (std::size_t I = Old; I < New; ++I) {
      FItems[I] = TLink{};
      FItems[I].ID = FreeMark;
      FItems[I].Next = I + 1 < New ? int32_t(I + 1) : -1;
    }
    FFreeHead = int32_t(Old);
  }
  const int32_t Index = FFreeHead;
  FFreeHead = FItems[std::size_t(Index)].Next;
  return Index;
}

void TEvents::AddEx(std::initializer_list<int32_t> IDs, TEventHandler* Handler) {
  for (int32_t ID : IDs) Add(ID, Handler);
}

void TEvents::AddMap(int32_t ID, int32_t DeliveredID, TEventHandler* Handler) {
  if (!Handler) return;
  const int32_t Index = AllocLink();
  const int32_t B = Bucket(ID);
  TLink& L = FItems[std::size_t(Index)];
  L.ID = ID;
  L.DeliveredID = DeliveredID;
  L.Handler = Handler;
  L.Prev = -1;
  L.Next = FBuckets[std::size_t(B)] - 1;
  if (L.Next >= 0) FItems[std::size_t(L.Next)].Prev = Index;
  FBuckets[std::size_t(B)] = Index + 1;

  L.HPrevList = nullptr;
  L.HPrevIndex = -1;
  L.HNextList = Handler->FLinkList;
  L.HNextIndex = Handler->FLinkIndex;
  if (L.HNextList) {
    TLink& Older = L.HNextList->FItems[std::size_t(L.HNextIndex)];
    Older.HPrevList = this;
    Older.HPrevIndex = Index;
  }
  Handler->FLinkList = this;
  Handler->FLinkIndex = Index;

  if (ID == FCachedID) FCachedFirst = 0;
  DoChange();
}

int32_t TEvents::NextWithID(int32_t Index, int32_t ID) const {
  int32_t J = FItems[std::size_t(Index)].Next;
  while (J >= 0 && FItems[std::size_t(J)].ID != ID) J = FItems[std::size_t(J)].Next;
  return J;
}

void TEvents::Unlink(int32_t Index, bool Notify) {
  TLink& L = FItems[std::size_t(Index)];
  if (FCachedFirst == Index + 1) FCachedFirst = 0;
  if (FDispatchCursor == Index + 1) FDispatchCursor = NextWithID(Index, L.ID) + 1;

  if (L.Prev >= 0)
    FItems[std::size_t(L.Prev)].Next = L.Next;
  else
    FBuckets[std::size_t(Bucket(L.ID))] = L.Next + 1;
  if (L.Next >= 0) FItems[std::size_t(L.Next)].Prev = L.Prev;

  if (L.HPrevList) {
    TLink& Newer = L.HPrevList->FItems[std::size_t(L.HPrevIndex)];
    Newer.HNextList = L.HNextList;
    Newer.HNextIndex = L.HNextIndex;
  } else if (L.Handler) {
    L.Handler->FLinkList = L.HNextList;
    L.Handler->FLinkIndex = L.HNextIndex;
  }
  if (L.HNextList) {
    TLink& Older = L.HNextList->FItems[std::size_t(L.HNextIndex)];
    Older.HPrevList = L.HPrevList;
    Older.HPrevIndex = L.HPrevIndex;
  }

  L = TLink{};
  L.ID = FreeMark;
  L.Next = FFreeHead;
  L.Prev = -1;
  FFreeHead = Index;
  if (Notify) DoChange();
}

bool TEvents::Remove(int32_t ID, TEventHandler* Handler) {
  if (!IsEventAssigned(ID)) return false;
  for (int32_t I = FCachedFirst - 1; I >= 0; I = NextWithID(I, ID))
    if (FItems[std::size_t(I)].Handler == Handler) {
      Unlink(I, true);
      return true;
    }
  return false;
}

bool TEvents::RemoveAll(TEventHandler* Handler) {
  if (!Handler) return false;
  bool Any = false;
  TEvents* List = Handler->FLinkList;
  int32_t Index = Handler->FLinkIndex;
  while (List) {
    const TLink& L = List->FItems[std::size_t(Index)];
    TEvents* NextList = L.HNextList;
    const int32_t NextIndex = L.HNextIndex;
    if (List == this) {
      Unlink(Index, false);
      Any = true;
    }
    List = NextList;
    Index = NextIndex;
  }
  if (Any) DoChange();
  return Any;
}

bool TEvents::IsEventAssigned(int32_t ID) {
  if (ID == FCachedID && FCachedFirst > 0 && FCachedFirst <= int32_t(FItems.size()) &&
      FItems[std::size_t(FCachedFirst - 1)].ID == ID)
    return true;
  FCachedID = ID;
  int32_t I = FBuckets[std::size_t(Bucket(ID))] - 1;
  while (I >= 0 && FItems[std::size_t(I)].ID != ID) I = FItems[std::size_t(I)].Next;
  FCachedFirst = I + 1;
  return I >= 0;
}

bool TEvents::Perform(int32_t ID, TRefObject* Data) {
  if (!IsEventAssigned(ID)) return false;
  const int32_t OuterCursor = FDispatchCursor;
  const int32_t OuterID = OuterCursor > 0 ? FItems[std::size_t(OuterCursor - 1)].ID : 0;
  // A handler may release the list; our reference keeps it until we are done.
  const bool Counted = RefCount() > 0;
  if (Counted) _AddRef();
  struct TRestore {
    TEvents* L;
    int32_t Cursor, ID;
    bool Counted;
    ~TRestore() {
      L->FDispatchCursor =
          Cursor > 0 && Cursor <= int32_t(L->FItems.size()) && L->FItems[std::size_t(Cursor - 1)].ID == ID ? Cursor : 0;
      if (Counted) L->Free();
    }
  } Restore{this, OuterCursor, OuterID, Counted};

  const int32_t Length = int32_t(FItems.size());
  int32_t Cur = FCachedFirst - 1;
  while (Cur >= 0 && Cur < Length) {
    FDispatchCursor = NextWithID(Cur, ID) + 1;
    const TLink& L = FItems[std::size_t(Cur)];
    if (L.ID == ID) {
      // The handler may add links and so move the array: copy what the call needs.
      TEventHandler* Handler = L.Handler;
      const int32_t Delivered = L.DeliveredID;
      Handler->EventProc(FOwner, Delivered, Data);
    }
    Cur = FDispatchCursor - 1;
  }
  return true;
}

bool TEvents::PerformEx(TRefObject* Sender, int32_t ID, TRefObject* Data) {
  struct TOwnerBack {
    TEvents* L;
    TRefObject* Owner;
    ~TOwnerBack() { L->FOwner = Owner; }
  } Back{this, FOwner};
  FOwner = Sender;
  return Perform(ID, Data);
}

// ---- Notify chains --------------------------------------------------------------------------

namespace {
int32_t NotifyOrderCounter = 0;  // main thread only
}

void TNotifyItem::AddTo(TNotifyItem*& Root) {
  FNext = Root;
  Root = this;
  FOrder = ++NotifyOrderCounter;
}

bool TNotifyItem::Remove(TNotifyItem*& Root) {
  TNotifyItem** P = &Root;
  while (*P && *P != this) P = &(*P)->FNext;
  if (!*P) return false;
  *P = FNext;
  FNext = nullptr;
  return true;
}

void TNotifyItem::CallChain(TNotifyItem* Item, TEventPhase Phase, int32_t EventID, TRefObject* Data) {
  TRef<TNotifyItem> Hold = TRef<TNotifyItem>::Share(Item);
  if (Item->FNext) CallChain(Item->FNext, Phase, EventID, Data);
  Item->DoPerform(Phase, EventID, Data);
}

bool TNotifyItem::Perform(TNotifyItem* Item, TEventPhase Phase, int32_t EventID, TRefObject* Data) {
  if (!Item || dynamic_cast<TSilentData*>(Data)) return false;
  CallChain(Item, Phase, EventID, Data);
  return true;
}

void TCallbackNotifyItem::DoPerform(TEventPhase Phase, int32_t EventID, TRefObject* Data) {
  if (FCallback) FCallback(Phase, EventID, Data);
}
