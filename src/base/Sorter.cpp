#include "base/Sorter.h"

#include <utility>

namespace {

// The quicksort shared by TSorter and ISortInterface. Cmp(I, J) returns the
// sign of the comparison; Exch swaps two indexes.
//
// The pivot is an index that follows its element through the exchanges. The
// two parts left after a partition are disjoint and sorted independently, so
// recursing into the smaller one and looping on the larger gives the same
// result as any other order while keeping the stack depth logarithmic.
template <class TCmp, class TExch>
void QuickSortRange(const TCmp& Cmp, const TExch& Exch, int32_t L, int32_t R) {
  while (L < R) {
    int32_t I = L, J = R;
    int32_t P = L + (R - L) / 2;
    do {
      while (Cmp(I, P) < 0) ++I;
      while (Cmp(J, P) > 0) --J;
      if (I <= J) {
        if (P == I)
          P = J;
        else if (P == J)
          P = I;
        Exch(I, J);
        ++I;
        --J;
      }
    } while (I <= J);
    if (J - L < R - I) {
      if (L < J) QuickSortRange(Cmp, Exch, L, J);
      L = I;
    } else {
      if (I < R) QuickSortRange(Cmp, Exch, I, R);
      R = J;
    }
  }
}

// Binary search over L..R; Cmp(I) compares the key with element I. An empty
// range yields Index = L.
template <class TCmp>
bool FindRange(const TCmp& Cmp, int32_t L, int32_t R, int32_t& Index) {
  for (;;) {
    if (R < L) {
      Index = L;
      return false;
    }
    if (R == L) {
      const int32_t C = Cmp(L);
      Index = C > 0 ? L + 1 : L;
      return C == 0;
    }
    if (R == L + 1) {
      int32_t C = Cmp(L);
      if (C > 0) {
        C = Cmp(R);
        Index = C > 0 ? R + 1 : R;
      } else {
        Index = L;
      }
      return C == 0;
    }
    const int32_t M = L + (R - L) / 2;
    Index = M;
    const int32_t C = Cmp(M);
    if (C == 0) return true;
    if (C < 0)
      R = M - 1;
    else
      L = M + 1;
  }
}

int32_t ResultSign(TCompareResult C) { return C == cr_Less ? -1 : C == cr_Greater ? 1 : 0; }

void SelectionSort(const TSortMethods& M, int32_t L, int32_t R) {
  for (int32_t Hi = R; Hi > L; --Hi) {
    int32_t Max = Hi;
    for (int32_t K = L; K < Hi; ++K)
      if (M.Compare(Max, K) < 0) Max = K;
    if (Max != Hi) M.Exchange(Max, Hi);
  }
}

void SiftDown(const TSortMethods& M, int32_t Base, int32_t Root, int32_t End) {
  for (;;) {
    int32_t Child = 2 * Root - Base + 1;
    if (Child > End) return;
    if (Child + 1 <= End && M.Compare(Child, Child + 1) < 0) ++Child;
    if (M.Compare(Root, Child) >= 0) return;
    M.Exchange(Root, Child);
    Root = Child;
  }
}

void HeapSort(const TSortMethods& M, int32_t L, int32_t R) {
  if (R <= L) return;
  for (int32_t Root = L + (R - L - 1) / 2; Root >= L; --Root) SiftDown(M, L, Root, R);
  for (int32_t End = R; End > L; --End) {
    M.Exchange(L, End);
    SiftDown(M, L, L, End - 1);
  }
}

constexpr int32_t SmallRange = 16;

// Partitions like the quicksort above; a left part that is small is selection
// sorted, one past the depth budget heap sorted. The right part is handled by
// the loop with the same budget, so the recursion never exceeds the budget.
void IntroPartition(const TSortMethods& M, int32_t L, int32_t R, int32_t Depth) {
  int32_t I;
  do {
    I = L;
    int32_t J = R;
    int32_t P = L + (R - L) / 2;
    do {
      while (M.Compare(I, P) < 0) ++I;
      while (M.Compare(J, P) > 0) --J;
      if (I <= J) {
        if (P == I)
          P = J;
        else if (P == J)
          P = I;
        M.Exchange(I, J);
        ++I;
        --J;
      }
    } while (I <= J);
    if (J - L < SmallRange)
      SelectionSort(M, L, J);
    else if (Depth > 0)
      IntroPartition(M, L, J, Depth - 1);
    else
      HeapSort(M, L, J);
    L = I;
  } while (I < R);
}

}  // namespace

TCompareResult IntToCompareResult(int64_t Value) {
  return Value > 0 ? cr_Greater : Value == 0 ? cr_Equal : cr_Less;
}

void TSorter::Sort() {
  const int32_t N = GetCount();
  if (N >= 2) Sort(0, N - 1);
}

void TSorter::Sort(int32_t L, int32_t R) {
  if (R <= L) return;
  QuickSortRange([this](int32_t I, int32_t J) { return Compare(I, J); },
                 [this](int32_t I, int32_t J) { Exchange(I, J); }, L, R);
}

bool TSorter::Find(const void* Key, int32_t& Index) { return Find(Key, 0, GetCount() - 1, Index); }

bool TSorter::Find(const void* Key, int32_t L, int32_t R, int32_t& Index) {
  return FindRange([this, Key](int32_t I) { return Compare(Key, I); }, L, R, Index);
}

void Sort(ISortInterface& Intf, int32_t L, int32_t R) {
  if (R <= L) return;
  QuickSortRange([&Intf](int32_t I, int32_t J) { return ResultSign(Intf.CompareItems(I, J)); },
                 [&Intf](int32_t I, int32_t J) { Intf.ExchangeItems(I, J); }, L, R);
}

bool Find(const void* Data, const TFindFunc& Func, int32_t L, int32_t R, int32_t& Index) {
  if (R < L) {
    Index = -1;
    return false;
  }
  return FindRange([&](int32_t I) { return ResultSign(Func(Data, I)); }, L, R, Index);
}

TSortMethods SortMethods(TCompareItemsFunc Compare, TExchangeItemsProc Exchange) {
  return TSortMethods{std::move(Compare), std::move(Exchange)};
}

void QuickSort(const TSortMethods& Methods, int32_t L, int32_t R) {
  if (R - L < SmallRange)
    SelectionSort(Methods, L, R);
  else
    IntroPartition(Methods, L, R, 32);
}

int32_t ShakerSort(const TSortMethods& Methods, int32_t L, int32_t R) {
  int32_t Exchanges = 0;
  int32_t Low = L + 1, High = R, Last = R;
  while (High >= Low) {
    for (int32_t J = High; J >= Low; --J)
      if (Methods.Compare(J - 1, J) > 0) {
        Methods.Exchange(J - 1, J);
        Last = J;
        ++Exchanges;
      }
    Low = Last + 1;
    for (int32_t J = Low; J <= High; ++J)
      if (Methods.Compare(J - 1, J) > 0) {
        Methods.Exchange(J - 1, J);
        Last = J;
        ++Exchanges;
      }
    High = Last - 1;
  }
  return Exchanges;
}
