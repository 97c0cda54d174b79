#pragma once
// TObjMap: a byte-string keyed map of objects.
//
// Item 0 is a header whose Head holds the count; entries occupy items
// 1..Count. For a table of length L (33 at first, then 2 L - 1) the buckets
// are items 1..L-1: bucket b's chain starts at item b's Head, Next links the
// chain, 0 meaning none. Keys are hashed case-folded, so exact and
// case-insensitive lookups share one index, and a UTF-16 key finds the entry
// of the same text stored as UTF-8.
//
// The map does not own its objects: Clear leaves them alone, FreeItems drops
// one reference of each. No lock: one user at a time.

#include <cstdint>
#include <vector>

#include "base/ByteString.h"
#include "base/RefObject.h"
#include "base/Types.h"

struct TObjMapItem {
  TByteString Key;
  TRefObject* Obj = nullptr;
  int32_t Next = 0;
  int32_t Head = 0;
};

struct TObjMap {
  std::vector<TObjMapItem> Items;

  // Releases the table; the objects are not freed.
  void Clear();
  // Frees every stored object, then releases the table.
  void FreeItems();
  int32_t GetCount() const { return Items.empty() ? 0 : Items[0].Head; }

  // Adds an entry without looking for the key first.
  void Add(const TByteString& Key, TRefObject* Obj);
  // Item index (1 or more), or 0 when absent.
  int32_t IndexOf(const TByteString& Key, bool IgnoreCase) const;
  TRefObject* Get(const TByteString& Key, bool IgnoreCase) const;
  // Replaces the object of an existing key and returns the one replaced; adds
  // the key and returns nil when absent.
  TRefObject* Put(const TByteString& Key, TRefObject* Obj, bool IgnoreCase);
  // Looks a UTF-16 key up against the stored UTF-8 keys.
  TRefObject* Find(const String& Key, bool IgnoreCase) const;
};
