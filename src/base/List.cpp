#include "base/List.h"

#include <algorithm>
#include <utility>

namespace {

// Capacity step of TList: small lists grow by 4, middle ones by 16, large
// ones double.
int32_t GrowStep(int32_t Capacity) {
  if (Capacity <= 8) return Capacity + 4;
  if (Capacity <= 64) return Capacity + 16;
  return Capacity * 2;
}

template <class TRec>
void GrowRecord(TRec& List, int32_t NewCount, int32_t GrowBy) {
  int32_t Cap = int32_t(List.Items.size());
  if (Cap >= NewCount) return;
  while (Cap < NewCount) {
    // A GrowBy below 1 on an empty array would never get anywhere.
    const int32_t Doubled = Cap > 0 ? Cap * 2 : 1;
    Cap = GrowBy > Cap ? GrowBy : Doubled;
  }
  List.Items.resize(std::size_t(Cap));
}

template <class TRec, class TVal>
int32_t RecordInsert(TRec& List, int32_t Index, const TVal& Value, int32_t N, int32_t GrowBy) {
  Index = std::clamp(Index, int32_t(0), List.Count);
  if (N < 1) return Index;
  const int32_t Old = List.Count;
  GrowRecord(List, Old + N, GrowBy);
  List.Count = Old + N;
  auto B = List.Items.begin();
  std::move_backward(B + Index, B + Old, B + Old + N);
  std::fill(B + Index, B + Index + N, Value);
  return Index;
}

template <class TRec, class TVal>
bool RecordDelete(TRec& List, int32_t Index, int32_t N, const TVal& Fill) {
  if (N < 1 || Index < 0 || int64_t(Index) + N > List.Count) return false;
  auto B = List.Items.begin();
  std::move(B + Index + N, B + List.Count, B + Index);
  std::fill(B + List.Count - N, B + List.Count, Fill);
  List.Count -= N;
  return true;
}

}  // namespace

bool TList::Alloc(int32_t N) {
  if (N < 1 || int64_t(FCount) + N >= MaxListSize) return false;
  const int32_t NewCount = FCount + N;
  int32_t Cap = GetCapacity();
  if (Cap < NewCount) {
    while (Cap < NewCount) Cap = GrowStep(Cap);
    FItems.resize(std::size_t(Cap), nullptr);
  }
  FCount = NewCount;
  return true;
}

int32_t TList::Add(TRefObject* Item) {
  if (!Alloc(1)) return -1;
  FItems[std::size_t(FCount - 1)] = Item;
  return FCount - 1;
}

bool TList::Insert(int32_t Index, TRefObject* Item) {
  if (Index < 0 || Index > FCount || !Alloc(1)) return false;
  auto B = FItems.begin();
  std::move_backward(B + Index, B + FCount - 1, B + FCount);
  FItems[std::size_t(Index)] = Item;
  return true;
}

void TList::Delete(int32_t Index) {
  if (Index < 0 || Index >= FCount) return;
  auto B = FItems.begin();
  std::move(B + Index + 1, B + FCount, B + Index);
  --FCount;
  FItems[std::size_t(FCount)] = nullptr;
}

TRefObject* TList::Extract(int32_t Index) {
  TRefObject* Item = GetItems(Index);
  Delete(Index);
  return Item;
}

int32_t TList::Remove(TRefObject* Item) {
  const int32_t Index = IndexOf(Item);
  if (Index >= 0) Delete(Index);
  return Index;
}

int32_t TList::IndexOf(const TRefObject* Item) const {
  for (int32_t I = 0; I < FCount; ++I)
    if (FItems[std::size_t(I)] == Item) return I;
  return -1;
}

void TList::Exchange(int32_t I, int32_t J) {
  TRefObject* A = GetItems(I);
  SetItems(I, GetItems(J));
  SetItems(J, A);
}

void TList::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex || CurIndex < 0 || CurIndex >= FCount || NewIndex < 0 || NewIndex >= FCount) return;
  TRefObject* Item = FItems[std::size_t(CurIndex)];
  auto B = FItems.begin();
  if (CurIndex < NewIndex)
    std::move(B + CurIndex + 1, B + NewIndex + 1, B + CurIndex);
  else
    std::move_backward(B + NewIndex, B + CurIndex, B + CurIndex + 1);
  FItems[std::size_t(NewIndex)] = Item;
}

void TList::Put(int32_t Index, TRefObject* Item) {
  if (Index < 0) return;
  if (Index >= FCount && !Alloc(Index + 1 - FCount)) return;
  FItems[std::size_t(Index)] = Item;
}

void TList::Pack() {
  int32_t Kept = 0;
  for (int32_t I = 0; I < FCount; ++I)
    if (TRefObject* Item = FItems[std::size_t(I)]) FItems[std::size_t(Kept++)] = Item;
  std::fill(FItems.begin() + Kept, FItems.begin() + FCount, nullptr);
  FCount = Kept;
}

void TList::SetCount(int32_t N) {
  if (N < 0 || N >= MaxListSize || N == FCount) return;
  if (N > GetCapacity()) FItems.resize(std::size_t(N), nullptr);
  if (N < FCount) std::fill(FItems.begin() + N, FItems.begin() + FCount, nullptr);
  FCount = N;
}

void TList::Clear() {
  std::vector<TRefObject*>().swap(FItems);
  FCount = 0;
}

void TList::Dispose() {
  TRefObject::Dispose();
  Clear();
}

void TList::FreeItems() {
  int32_t I = 0;
  while (I < FCount) {
    TRefObject* Item = FItems[std::size_t(I)];
    TRefObject::Free(Item);
    // Only the pointer value is compared: when the release took the item out
    // of the list, its successor now stands at I and is freed next.
    if (I < FCount && FItems[std::size_t(I)] == Item) ++I;
  }
  Clear();
}

void TList::ClearAndFreeItems() {
  std::vector<TRefObject*> Detached;
  Detached.swap(FItems);
  const int32_t N = FCount;
  FCount = 0;
  for (int32_t I = 0; I < N; ++I) TRefObject::Free(Detached[std::size_t(I)]);
}

int32_t TList::RemoveClass(TClassMatch Match, bool FreeItems, bool Pack) {
  if (FCount == 0) return 0;
  // The list reaches its final form before any item is released, so code run
  // by a release sees a consistent list and may even change it.
  std::vector<TRefObject*> Matches;
  int32_t Kept = 0;
  for (int32_t I = 0; I < FCount; ++I) {
    TRefObject* Item = FItems[std::size_t(I)];
    if (Item && Match(Item)) {
      Matches.push_back(Item);
      if (!Pack) FItems[std::size_t(Kept++)] = nullptr;
    } else {
      FItems[std::size_t(Kept++)] = Item;
    }
  }
  std::fill(FItems.begin() + Kept, FItems.begin() + FCount, nullptr);
  FCount = Kept;
  if (FreeItems)
    for (TRefObject* Item : Matches) TRefObject::Free(Item);
  return int32_t(Matches.size());
}

bool TList::FindFirstClass(TClassMatch Match, int32_t& Index) const {
  Index = -1;
  return FindNextClass(Match, Index);
}

bool TList::FindNextClass(TClassMatch Match, int32_t& Index) const {
  for (Index = std::max(Index + 1, int32_t(0)); Index < FCount; ++Index) {
    TRefObject* Item = FItems[std::size_t(Index)];
    if (Item && Match(Item)) return true;
  }
  Index = FCount;
  return false;
}

void TList::Sort(const TListSortCompare2& Compare) { SortEx(0, FCount - 1, Compare); }

void TList::SortEx(int32_t L, int32_t R, const TListSortCompare2& Compare) {
  L = std::max(L, int32_t(0));
  R = std::min(R, FCount - 1);
  if (R <= L) return;
  auto Sorter = TRef<TListSorter2>::Adopt(new TListSorter2(this, Compare));
  Sorter->Sort(L, R);
}

int32_t TListSorter2::Compare(int32_t Index1, int32_t Index2) {
  return FCompare(FList->GetItems(Index1), FList->GetItems(Index2));
}

int32_t TListSorter2::Compare(const void* Key, int32_t Index) {
  return FCompare(static_cast<TRefObject*>(const_cast<void*>(Key)), FList->GetItems(Index));
}

void ListAdd(TList*& List, TRefObject* Item) {
  if (!List) List = new TList;
  List->Add(Item);
}

void ListRemove(TList*& List, TRefObject* Item) {
  if (!List) return;
  List->Remove(Item);
  if (List->GetCount() == 0) {
    TList* L = std::exchange(List, nullptr);
    L->Free();
  }
}

TList* ForceFreeItems(TList*& List) {
  TList* L = std::exchange(List, nullptr);
  struct TRestore {
    TList*& Var;
    TList* Value;
    ~TRestore() { Var = Value; }
  } Restore{List, L};
  if (L) L->FreeItems();
  return L;
}

int32_t ObjListAlloc(TObjList& List, int32_t N, int32_t GrowBy) {
  const int32_t First = List.Count;
  if (N < 1) return First;
  GrowRecord(List, First + N, GrowBy);
  std::fill(List.Items.begin() + First, List.Items.begin() + First + N, nullptr);
  List.Count = First + N;
  return First;
}

int32_t IntListAlloc(TIntList& List, int32_t N, int32_t GrowBy) {
  if (N >= 1) {
    const int32_t First = List.Count;
    GrowRecord(List, First + N, GrowBy);
    std::fill(List.Items.begin() + First, List.Items.begin() + First + N, 0);
    List.Count = First + N;
  }
  return List.Count - 1;
}

int32_t ObjListInsert(TObjList& List, int32_t Index, TRefObject* Item, int32_t N, int32_t GrowBy) {
  return RecordInsert(List, Index, Item, N, GrowBy);
}

int32_t IntListInsert(TIntList& List, int32_t Index, int32_t Value, int32_t N, int32_t GrowBy) {
  return RecordInsert(List, Index, Value, N, GrowBy);
}

bool ObjListDelete(TObjList& List, int32_t Index, int32_t N, TRefObject* Fill) {
  return RecordDelete(List, Index, N, Fill);
}

bool IntListDelete(TIntList& List, int32_t Index, int32_t N, int32_t Fill) {
  return RecordDelete(List, Index, N, Fill);
}

int32_t ObjListPack(TObjList& List) {
  int32_t Kept = 0;
  for (int32_t I = 0; I < List.Count; ++I)
    if (TRefObject* Item = List.Items[std::size_t(I)]) List.Items[std::size_t(Kept++)] = Item;
  const int32_t Removed = List.Count - Kept;
  std::fill(List.Items.begin() + Kept, List.Items.begin() + List.Count, nullptr);
  List.Count = Kept;
  return Removed;
}

int32_t IntListAdd(TIntList& List, int32_t Value, int32_t GrowBy) {
  const int32_t Index = List.Count;
  GrowRecord(List, Index + 1, GrowBy);
  List.Items[std::size_t(Index)] = Value;
  List.Count = Index + 1;
  return Index;
}

void TIndexedItem::Dispose() {
  Remove();
  TRefObject::Dispose();
}
