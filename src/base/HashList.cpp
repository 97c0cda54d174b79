#include "base/HashList.h"

#include <algorithm>

#include "base/Hash.h"

void THashItem::Clear(bool FreeItems) {
  // Each release unlinks the item, so the chain shrinks from the front.
  while (TKeyItem* K = FFirst) {
    if (FreeItems) K->FreeItems();
    K->Free();
  }
}

void THashItem::Dispose() {
  Clear(false);
  TRefObject::Dispose();
}

// ---------------------------------------------------------------------------

TKeyItem::TKeyItem(THashItem* AOwner, const String& AKey) : FOwner(AOwner), FKey(AKey) {
  FPrev = FOwner->FLast;
  if (FPrev)
    FPrev->FNext = this;
  else
    FOwner->FFirst = this;
  FOwner->FLast = this;
}

THashList* TKeyItem::GetOwner() const { return FOwner ? FOwner->GetOwner() : nullptr; }

void TKeyItem::BeforeDestruction() {
  if (!FOwner) return;
  if (THashList* L = FOwner->GetOwner()) L->RemoveKeyItem(this);
  (FPrev ? FPrev->FNext : FOwner->FFirst) = FNext;
  (FNext ? FNext->FPrev : FOwner->FLast) = FPrev;
  FPrev = FNext = nullptr;
  FOwner = nullptr;
}

// ---------------------------------------------------------------------------

THashList::THashList(int32_t TableSize) : FTable(size_t(std::max(TableSize, 1)), nullptr) {}

uint32_t THashList::GetHash(const String& Key) {
  uint32_t H = 0;
  for (char16_t C : Key) H = HashPJWStep(H, uint8_t(C));
  return H;
}

THashItem* THashList::GetHashItem(uint32_t Hash) {
  THashItem*& Bucket = FTable[Hash % FTable.size()];
  if (!Bucket) Bucket = new THashItem(this);
  return Bucket;
}

TKeyItem* THashList::AllocKeyItem(THashItem* HashItem, const String& Key) {
  return new TKeyItem(HashItem, Key);
}

void THashList::RemoveKeyItem(TKeyItem* KeyItem) {
  if (FCurrentKeyItem == KeyItem) {
    FCurrentKey.clear();
    FCurrentBucket = nullptr;
    FCurrentKeyItem = nullptr;
  }
}

bool THashList::CompareKeyValues(const String& A, const String& B) { return A == B; }

void THashList::SetCurrentKey(const String& Key) {
  if (FCurrentBucket && Key == FCurrentKey) return;
  FCurrentKey = Key;
  FCurrentBucket = GetHashItem(GetHash(Key));
  FCurrentKeyItem = nullptr;
  for (TKeyItem* K = FCurrentBucket->GetFirst(); K; K = K->GetNext())
    if (CompareKeyValues(K->GetKey(), Key)) {
      FCurrentKeyItem = K;
      break;
    }
}

bool THashList::IsKeyExists(const String& Key) {
  SetCurrentKey(Key);
  return FCurrentKeyItem != nullptr;
}

TKeyItem* THashList::GetKeyItem(const String& Key) {
  bool Created;
  return GetKeyItemEx(Key, Created);
}

TKeyItem* THashList::GetKeyItemEx(const String& Key, bool& Created) {
  SetCurrentKey(Key);
  Created = FCurrentKeyItem == nullptr;
  if (Created) FCurrentKeyItem = AllocKeyItem(FCurrentBucket, Key);
  return FCurrentKeyItem;
}

bool THashList::GetExistingKeyItem(const String& Key, TKeyItem*& KeyItem) {
  SetCurrentKey(Key);
  KeyItem = FCurrentKeyItem;
  return KeyItem != nullptr;
}

bool THashList::DeleteKey(const String& Key) { return DeleteKeyEx(Key, false); }

bool THashList::DeleteKeyEx(const String& Key, bool FreeItems) {
  SetCurrentKey(Key);
  TKeyItem* K = FCurrentKeyItem;
  if (!K) return false;
  if (FreeItems) K->FreeItems();
  K->Free();
  return true;
}

void THashList::Clear(bool FreeItems) {
  for (size_t I = FTable.size(); I-- > 0;)
    if (FTable[I]) FTable[I]->Clear(FreeItems);
}

int32_t THashList::EnumItems(const TEnumItemsCallBack& Callback) {
  int32_t Calls = 0;
  bool Cancel = false;
  for (size_t I = FTable.size(); I-- > 0 && !Cancel;) {
    if (!FTable[I]) continue;
    TKeyItem* K = FTable[I]->GetFirst();
    while (K && !Cancel) {
      TKeyItem* Next = K->GetNext();
      Callback(this, K, Cancel);
      ++Calls;
      K = Next;
    }
  }
  return Calls;
}

void THashList::GetItems(TList* List) {
  FTargetList = List;
  EnumItems([this](THashList*, TKeyItem* K, bool&) { FTargetList->Add(K); });
  FTargetList = nullptr;
}

void THashList::Dispose() {
  for (THashItem*& Bucket : FTable) {
    TRefObject::Free(Bucket);
    Bucket = nullptr;
  }
  FCurrentKey.clear();
  FCurrentBucket = nullptr;
  FCurrentKeyItem = nullptr;
  TRefObject::Dispose();
}
