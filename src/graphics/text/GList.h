#pragma once
// TGList<T>: the generic value list, a dynamic array whose length is the
// capacity plus a count of the items in use at its front. Slots vacated by
// Delete, SetCount and Iterate hold the empty item (T{}). Growth from a
// capacity c: +4 while c < 9, +16 up to 64, then doubling (4, 8, 12, 28, 44,
// 60, 76, 152, ...).

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

enum class TIterateResult { ir_Ok, ir_Break, ir_RemoveItem };

template <class T>
struct TGList {
  using TItemsArray = std::vector<T>;
  using TItemProc = std::function<void(T& AItem)>;
  using TIterateFunc = std::function<TIterateResult(T& AItem)>;
  template <class V>
  using TCompareItemFunc = std::function<bool(const T& AItem, const V& Value)>;

  TItemsArray Items;  // size() is the capacity
  int32_t Count = 0;

  static T EmptyItem() { return T{}; }
  bool Allocated() const { return !Items.empty(); }
  int32_t Capacity() const { return int32_t(Items.size()); }
  int32_t GetCount() const { return Allocated() ? Count : 0; }

  // Raises Capacity step by step to at least Needed; false when it already was.
  static bool NeedGrow(int32_t& Capacity, int32_t Needed) {
    if (Needed <= Capacity) return false;
    while (Capacity < Needed) {
      if (Capacity > 64) Capacity *= 2;
      else if (Capacity < 9) Capacity += 4;
      else Capacity += 16;
    }
    return true;
  }

  // Reserves N slots at the end; returns the index of the first.
  int32_t Alloc(int32_t N) {
    const int32_t First = Allocated() ? Count : 0;
    int32_t Cap = Capacity();
    if (NeedGrow(Cap, First + N)) Items.resize(size_t(Cap));
    Count = First + N;
    return First;
  }

  void SetCount(int32_t N) {
    if (N < 1) return Clear();
    if (N <= Count) {
      for (int32_t I = N; I < Count; ++I) Items[size_t(I)] = EmptyItem();
      Count = N;
    } else {
      Alloc(N - Count);
    }
  }

  T GetItem(int32_t I) const { return uint32_t(I) < uint32_t(Capacity()) ? Items[size_t(I)] : EmptyItem(); }
  void SetItem(int32_t I, const T& V) {
    if (uint32_t(I) < uint32_t(Capacity())) Items[size_t(I)] = V;
  }
  T GetFirst() const { return GetCount() > 0 ? Items[0] : EmptyItem(); }
  T GetLast() const { return GetCount() > 0 ? Items[size_t(Count - 1)] : EmptyItem(); }

  void Clear() {
    Count = 0;
    TItemsArray().swap(Items);
  }

  void Assign(const TGList& Source) {
    Count = 0;
    const int32_t N = Source.GetCount();
    const int32_t At = Alloc(N);
    for (int32_t I = 0; I < N; ++I) Items[size_t(At + I)] = Source.Items[size_t(I)];
  }

  void Append(std::span<const T> AItems, int32_t ACount) {
    const int32_t N = std::min<int32_t>(ACount, int32_t(AItems.size()));
    if (N <= 0) return;
    const int32_t At = Alloc(N);
    for (int32_t I = 0; I < N; ++I) Items[size_t(At + I)] = AItems[size_t(I)];
  }

  int32_t Add(const T& V) {
    const int32_t I = Alloc(1);
    Items[size_t(I)] = V;
    return I;
  }

  bool Insert(int32_t I, const T& V) {
    if (I < 0 || I > GetCount()) return false;
    Alloc(1);
    for (int32_t K = Count - 1; K > I; --K) Items[size_t(K)] = std::move(Items[size_t(K - 1)]);
    Items[size_t(I)] = V;
    return true;
  }

  bool Delete(int32_t I) {
    if (I < 0 || I >= GetCount()) return false;
    for (int32_t K = I; K < Count - 1; ++K) Items[size_t(K)] = std::move(Items[size_t(K + 1)]);
    Items[size_t(Count - 1)] = EmptyItem();
    --Count;
    return true;
  }

  int32_t ForEach(const TItemProc& Proc) {
    if (!Allocated()) return 0;
    for (int32_t I = 0; I < Count; ++I) Proc(Items[size_t(I)]);
    return Count;
  }

  // Calls Func on the items in use; ir_RemoveItem deletes the item, ir_Break
  // stops. Returns the index where the walk stopped; storage is released
  // when no item is left.
  int32_t Iterate(const TIterateFunc& Func, bool Backwards) {
    if (!Allocated()) return 0;
    int32_t I;
    if (!Backwards) {
      I = 0;
      while (I < Count) {
        const TIterateResult R = Func(Items[size_t(I)]);
        if (R == TIterateResult::ir_Ok) ++I;
        else if (R == TIterateResult::ir_Break) break;
        else Delete(I);
      }
    } else {
      I = Count - 1;
      while (I >= 0) {
        const TIterateResult R = Func(Items[size_t(I)]);
        if (R == TIterateResult::ir_Break) break;
        if (R == TIterateResult::ir_RemoveItem) {
          if (I == Count - 1) {
            Items[size_t(I)] = EmptyItem();
            Count = I;
          } else {
            Delete(I);
          }
        }
        --I;
      }
    }
    if (Count == 0) Clear();
    return I;
  }

  template <class V>
  int32_t IndexOf(const V& Value, const TCompareItemFunc<V>& Compare, bool Backwards) const {
    if (!Allocated()) return -1;
    if (Backwards) {
      for (int32_t I = Count - 1; I >= 0; --I)
        if (Compare(Items[size_t(I)], Value)) return I;
    } else {
      for (int32_t I = 0; I < Count; ++I)
        if (Compare(Items[size_t(I)], Value)) return I;
    }
    return -1;
  }
};
