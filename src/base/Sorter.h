#pragma once
// Index-based sorting and binary search.
//
// Two toolkits that never see the data, only indexes:
// - `TSorter`: a descendant says how many elements there are, how two of them
//   (or a search key and one of them) compare and how two are exchanged; the
//   base then quicksorts and binary-searches. Lists derive from it.
// - `TSortMethods`: a compare and an exchange callback driven by an
//   introspective quicksort (`QuickSort`) or a shaker sort (`ShakerSort`).
// None of the sorts is stable.

#include <cstdint>
#include <functional>

#include "base/RefObject.h"

enum TCompareResult : int8_t { cr_Less, cr_Equal, cr_Greater };

// Sign of Value as a compare result.
TCompareResult IntToCompareResult(int64_t Value);

class TSorter : public TRefObject {
public:
  virtual int32_t GetCount() = 0;
  // Negative, zero or positive as element Index1 orders before, equal to or
  // after element Index2.
  virtual int32_t Compare(int32_t Index1, int32_t Index2) = 0;
  // The same for a search key against element Index. What Key points to is
  // the descendant's business.
  virtual int32_t Compare(const void* Key, int32_t Index) = 0;
  virtual void Exchange(int32_t Index1, int32_t Index2) = 0;

  // Sorts all elements (nothing below two elements).
  virtual void Sort();
  // Sorts L..R when R > L; the caller keeps L and R inside the elements.
  virtual void Sort(int32_t L, int32_t R);
  // Binary search over all elements, see the range form.
  virtual bool Find(const void* Key, int32_t& Index);
  // Binary search over L..R. Found: Index is the position of an equal element
  // (with duplicates not necessarily the first). Not found: Index is where Key
  // would be inserted (the first element ordering after it, or R + 1; L for an
  // empty range).
  virtual bool Find(const void* Key, int32_t L, int32_t R, int32_t& Index);
};

// Interface form of a sorter's compare and exchange.
class ISortInterface {
public:
  virtual TCompareResult CompareItems(int32_t Index1, int32_t Index2) = 0;
  virtual void ExchangeItems(int32_t Index1, int32_t Index2) = 0;

protected:
  ~ISortInterface() = default;
};

// The same quicksort as TSorter, through the interface, when R > L.
void Sort(ISortInterface& Intf, int32_t L, int32_t R);

// Compares the search data with element Index.
using TFindFunc = std::function<TCompareResult(const void* Data, int32_t Index)>;
// The binary search of TSorter::Find through Func over L..R; an empty range
// (R < L) gives false with Index = -1.
bool Find(const void* Data, const TFindFunc& Func, int32_t L, int32_t R, int32_t& Index);

using TCompareItemsFunc = std::function<int32_t(int32_t Index1, int32_t Index2)>;
using TExchangeItemsProc = std::function<void(int32_t Index1, int32_t Index2)>;

struct TSortMethods {
  TCompareItemsFunc Compare;
  TExchangeItemsProc Exchange;
};

TSortMethods SortMethods(TCompareItemsFunc Compare, TExchangeItemsProc Exchange);
// Introspective sort of L..R: quicksort with a depth budget, heap sort past
// it, selection sort for short ranges.
void QuickSort(const TSortMethods& Methods, int32_t L, int32_t R);
// Bidirectional bubble sort of L..R; returns the number of exchanges made.
int32_t ShakerSort(const TSortMethods& Methods, int32_t L, int32_t R);
