#pragma once
// The system's ordered list of object references.
//
// Reads outside the list give nil and writes outside are ignored, so callers
// may probe freely. The list never frees its items by itself: the owner frees
// them with FreeItems, ClearAndFreeItems or RemoveClass, each of which drops
// one reference per place. Items are `TRefObject` references so that those
// helpers can release them; places may be nil.
//
// Beside it: list variables created on first use and freed when empty
// (ListAdd, ListRemove), growable plain arrays of objects and integers
// (TObjList, TIntList) and the indexed-item pair TCusomIdxList/TIndexedItem.

#include <cstdint>
#include <vector>

#include "base/RefObject.h"
#include "base/Sorter.h"

// Plain compare of two items: negative, 0 or positive.
using TListSortCompare = int32_t (*)(TRefObject* Item1, TRefObject* Item2);
// The same as a bound callable (a TListSortCompare converts to it).
using TListSortCompare2 = std::function<int32_t(TRefObject* Item1, TRefObject* Item2)>;

// Tells whether an item is an instance of some class or a descendant; nil
// never matches. ClassMatch<C> makes one for class C.
using TClassMatch = bool (*)(TRefObject* Item);
template <class C>
bool ClassMatch(TRefObject* Item) {
  return dynamic_cast<C*>(Item) != nullptr;
}

class TList : public TRefObject {
public:
  // Count stays below this; an operation that would reach it fails.
  static constexpr int32_t MaxListSize = 0x7FFFFFF;

  int32_t GetCount() const { return FCount; }
  int32_t GetCapacity() const { return int32_t(FItems.size()); }

  // Adds N nil places at the end; false for N < 1 or at the size limit.
  bool Alloc(int32_t N);
  // Nil outside 0..Count-1.
  TRefObject* GetItems(int32_t Index) const {
    return Index >= 0 && Index < FCount ? FItems[std::size_t(Index)] : nullptr;
  }
  // Ignored outside 0..Count-1.
  void SetItems(int32_t Index, TRefObject* Item) {
    if (Index >= 0 && Index < FCount) FItems[std::size_t(Index)] = Item;
  }
  // Appends; the new index, or -1 when the list is full.
  int32_t Add(TRefObject* Item);
  // Index in 0..Count (Count appends); later items move up.
  bool Insert(int32_t Index, TRefObject* Item);
  // Removes the place (the item is not freed); ignored outside the list.
  void Delete(int32_t Index);
  // Removes the place and returns its item; nil and no change outside.
  TRefObject* Extract(int32_t Index);
  // Deletes the first place holding Item; its former index or -1.
  int32_t Remove(TRefObject* Item);
  int32_t IndexOf(const TRefObject* Item) const;
  TRefObject* First() const { return GetItems(0); }
  TRefObject* Last() const { return GetItems(FCount - 1); }
  // Swaps through GetItems/SetItems, so an index outside the list reads nil
  // and is not written.
  void Exchange(int32_t I, int32_t J);
  // Takes the item out of CurIndex and inserts it at NewIndex of the
  // shortened list; nothing unless both lie inside and differ.
  void Move(int32_t CurIndex, int32_t NewIndex);
  // Stores at Index, growing the count to Index + 1 first when needed
  // (negative Index ignored).
  virtual void Put(int32_t Index, TRefObject* Item);
  // Removes nil places, keeping the order of the others.
  void Pack();
  // Growing shows nil places (capacity exactly N when it must grow);
  // shrinking clears the dropped places.
  void SetCount(int32_t N);
  // Releases the array; items are not freed.
  void Clear();

  // Drops one reference of every item in index order while they are still in
  // the list, then clears it. An item whose release removes it from this list
  // does not make the walk skip its neighbour.
  void FreeItems();
  // Detaches the array first (the list reads empty), then drops one reference
  // of every detached item; items added meanwhile stay in the list.
  void ClearAndFreeItems();
  // Finds the items Match accepts and removes their places (Pack) or sets
  // them to nil; then, when FreeItems, drops one reference of each. Returns
  // the number of matching items.
  int32_t RemoveClass(TClassMatch Match, bool FreeItems, bool Pack);
  template <class C>
  int32_t RemoveClass(bool FreeItems, bool Pack) {
    return RemoveClass(&ClassMatch<C>, FreeItems, Pack);
  }
  // First matching item from 0 on; false with Index = Count when none.
  bool FindFirstClass(TClassMatch Match, int32_t& Index) const;
  // The same search from Index + 1 on.
  bool FindNextClass(TClassMatch Match, int32_t& Index) const;
  template <class C>
  bool FindFirstClass(int32_t& Index) const {
    return FindFirstClass(&ClassMatch<C>, Index);
  }
  template <class C>
  bool FindNextClass(int32_t& Index) const {
    return FindNextClass(&ClassMatch<C>, Index);
  }

  // Quicksort of all items; an exception from Compare reaches the caller.
  void Sort(const TListSortCompare2& Compare);
  // Sorts places L..R after clamping them to the list; nothing when the
  // clamped range holds fewer than two places.
  void SortEx(int32_t L, int32_t R, const TListSortCompare2& Compare);

protected:
  void Dispose() override;

private:
  std::vector<TRefObject*> FItems;  // length = capacity; places >= Count hold nil
  int32_t FCount = 0;
};

// A TList whose items are all T (or nil); the accessors hand out T*.
template <class T>
class TTypedList : public TList {
public:
  T* GetItems(int32_t Index) const { return static_cast<T*>(TList::GetItems(Index)); }
  T* First() const { return static_cast<T*>(TList::First()); }
  T* Last() const { return static_cast<T*>(TList::Last()); }
  T* Extract(int32_t Index) { return static_cast<T*>(TList::Extract(Index)); }
};

// Adapts a list and a compare function to the sorter: elements are the
// list's places, a search key is an item (TRefObject*).
class TListSorter2 : public TSorter {
public:
  TListSorter2(TList* List, TListSortCompare2 Compare) : FList(List), FCompare(std::move(Compare)) {}
  int32_t GetCount() override { return FList->GetCount(); }
  int32_t Compare(int32_t Index1, int32_t Index2) override;
  int32_t Compare(const void* Key, int32_t Index) override;
  void Exchange(int32_t Index1, int32_t Index2) override { FList->Exchange(Index1, Index2); }

private:
  TList* FList;
  TListSortCompare2 FCompare;
};

// The same for a plain compare function.
class TListSorter : public TListSorter2 {
public:
  TListSorter(TList* List, TListSortCompare Compare) : TListSorter2(List, Compare) {}
};

// Creates the list in List when it is nil, then appends Item.
void ListAdd(TList*& List, TRefObject* Item);
// Removes Item; frees the list and sets List to nil when it becomes empty.
void ListRemove(TList*& List, TRefObject* Item);
// Sets List to nil while the items are freed (so code run by the items sees
// no list), restores it afterwards, also when freeing raised; returns it.
TList* ForceFreeItems(TList*& List);

// Growable plain arrays; the array length is the capacity. They own nothing.
struct TObjList {
  std::vector<TRefObject*> Items;
  int32_t Count = 0;
};
struct TIntList {
  std::vector<int32_t> Items;
  int32_t Count = 0;
};

// Growth: Count grows by N; while the capacity is below it, the capacity
// becomes GrowBy when that is larger, else doubles.
// Adds N nil places; returns the index of the first.
int32_t ObjListAlloc(TObjList& List, int32_t N, int32_t GrowBy);
// Adds N zero places; returns the index of the last place.
int32_t IntListAlloc(TIntList& List, int32_t N, int32_t GrowBy);
// Opens N places at Index (clamped to 0..Count) filled with Item; returns Index.
int32_t ObjListInsert(TObjList& List, int32_t Index, TRefObject* Item, int32_t N, int32_t GrowBy);
int32_t IntListInsert(TIntList& List, int32_t Index, int32_t Value, int32_t N, int32_t GrowBy);
// Removes N entries at Index and sets the N freed places at the end to Fill;
// false unless N >= 1, Index >= 0 and Index + N <= Count.
bool ObjListDelete(TObjList& List, int32_t Index, int32_t N, TRefObject* Fill);
bool IntListDelete(TIntList& List, int32_t Index, int32_t N, int32_t Fill);
// Removes nil entries keeping the order; returns how many were removed.
int32_t ObjListPack(TObjList& List);
// Appends Value; returns its index.
int32_t IntListAdd(TIntList& List, int32_t Value, int32_t GrowBy);

// A list whose items know their position through an Owner back reference.
class TCusomIdxList : public TRefObject {
public:
  virtual bool Delete(int32_t Index) = 0;
  virtual int32_t IndexOf(const TRefObject* Item) = 0;
};

class TIndexedItem : public TRefObject {
public:
  TCusomIdxList* Owner = nullptr;

  // -1 for a nil item or one without Owner.
  static int32_t GetIndex(TIndexedItem* Item) { return Item ? Item->GetIndex() : -1; }
  int32_t GetIndex() { return Owner ? Owner->IndexOf(this) : -1; }
  // Asks the owner to delete this item's place; false without Owner.
  bool Remove() { return Owner ? Owner->Delete(Owner->IndexOf(this)) : false; }

protected:
  // Leaves the owner before going.
  void Dispose() override;
};
