#include "base/IDList.h"

#include <algorithm>

void TIDList::Clear() {
  Count = 0;
  HashedCount = 0;
  Ids = TByteStringArray();
  Chain = std::vector<int32_t>();
}

const TByteString& TIDList::Get(int32_t Index) const {
  return Index >= 0 && Index < GetCount() ? Ids[size_t(Index)] : EmptyStr;
}

void TIDList::Grow() {
  if (Count < int32_t(Ids.size())) return;
  Ids.resize(Ids.empty() ? 8 : size_t(Count) * 2);
  Chain = std::vector<int32_t>();
}

void TIDList::DropIndexBelow(int32_t Index) {
  if (Index < HashedCount) Chain = std::vector<int32_t>();
}

int32_t TIDList::Add(const TByteString& Id) {
  if (Ids.empty()) Count = 0;
  Grow();
  Ids[size_t(Count)] = Id;
  return Count++;
}

bool TIDList::Insert(int32_t Index, const TByteString& Id) {
  if (Index < 0 || Index > GetCount()) return false;
  if (Ids.empty()) Count = 0;
  Grow();
  DropIndexBelow(Index);
  std::move_backward(Ids.begin() + Index, Ids.begin() + Count, Ids.begin() + Count + 1);
  Ids[size_t(Index)] = Id;
  ++Count;
  return true;
}

bool TIDList::Replace(int32_t Index, const TByteString& Id) {
  if (Index < 0 || Index >= GetCount()) return false;
  DropIndexBelow(Index);
  Ids[size_t(Index)] = Id;
  return true;
}

bool TIDList::Delete(int32_t Index) {
  if (Index < 0 || Index >= GetCount()) return false;
  DropIndexBelow(Index);
  std::move(Ids.begin() + Index + 1, Ids.begin() + Count, Ids.begin() + Index);
  Ids[size_t(--Count)] = EmptyStr;
  if (HashedCount > Count) HashedCount = Count;
  return true;
}

void TIDList::Enter(int32_t Index) {
  const TByteString& Id = Ids[size_t(Index)];
  if (Id.IsEmpty()) return;
  const uint32_t Cap = uint32_t(Ids.size());
  int32_t& Head = Chain[Cap + (Id.GetUTF8HashFoldCase() & (Cap - 1))];
  Chain[size_t(Index)] = Head;
  Head = Index + 1;
}

void TIDList::UpdateIndex() {
  if (Chain.size() < Ids.size() * 2) {
    Chain.assign(Ids.size() * 2, 0);
    HashedCount = 0;
  }
  for (; HashedCount < Count; ++HashedCount) Enter(HashedCount);
}

int32_t TIDList::Find(const TByteString& Id, bool IgnoreCase, bool AddIfAbsent) {
  if (Id.IsEmpty()) return -1;
  if (GetCount() > 0) {
    UpdateIndex();
    const uint32_t Cap = uint32_t(Ids.size());
    for (int32_t I = Chain[Cap + (Id.GetUTF8HashFoldCase() & (Cap - 1))] - 1; I >= 0;
         I = Chain[size_t(I)] - 1) {
      const TByteString& Cand = Ids[size_t(I)];
      if ((IgnoreCase ? Cand.CompareFoldCase(Id) : Cand.Compare(Id)) == 0) return I;
    }
  }
  if (!AddIfAbsent) return -1;
  int32_t I = Add(Id);
  if (HashedCount == I && Chain.size() >= Ids.size() * 2) {
    Enter(I);
    ++HashedCount;
  }
  return I;
}
