#pragma once
// TIDList: a list of byte-string identifiers with a hash index for Find.
//
// The index is built lazily and serves exact and case-folded searches alike
// (it hashes the case-folded form). Appending keeps it; growing the capacity
// or changing a place that is already indexed drops it, and the next Find
// rebuilds it. No lock: one user at a time.

#include <cstdint>
#include <vector>

#include "base/ByteString.h"

struct TIDList {
  int32_t Count = 0;
  TByteStringArray Ids;        // length = capacity (8 at first, then doubled)
  std::vector<int32_t> Chain;  // [0, cap): next in chain + 1; [cap, 2 cap): bucket heads + 1
  int32_t HashedCount = 0;     // identifiers from the front entered in Chain

  void Clear();
  int32_t GetCount() const { return Ids.empty() ? 0 : Count; }
  // The identifier at Index; EmptyStr outside the list.
  const TByteString& Get(int32_t Index) const;

  // Appends; returns the index.
  int32_t Add(const TByteString& Id);
  // 0 <= Index <= Count (Count appends); false otherwise.
  bool Insert(int32_t Index, const TByteString& Id);
  // Within 0..Count-1; false otherwise.
  bool Replace(int32_t Index, const TByteString& Id);
  // Within 0..Count-1; false otherwise.
  bool Delete(int32_t Index);
  // Index of Id compared exactly or case-folded; -1 when absent, unless
  // AddIfAbsent adds it. The empty Id always gives -1.
  int32_t Find(const TByteString& Id, bool IgnoreCase, bool AddIfAbsent);

private:
  void Grow();
  void DropIndexBelow(int32_t Index);
  void UpdateIndex();
  void Enter(int32_t Index);
};
