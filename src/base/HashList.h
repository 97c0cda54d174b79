#pragma once
// THashList: UTF-16 keys mapped to lists of objects.
//
// The table holds buckets (THashItem, created on first use); each bucket
// chains the key items (TKeyItem, a TList of the objects stored under one
// key) in the order they were created. The last lookup is cached (key,
// bucket, key item, possibly nil), so repeated operations on one key cost a
// string compare. Descendants change hashing, key comparison or the class of
// key items through the virtual operations (case-insensitive key lists, file
// lists, entity stores, bitmap caches).
//
// A key item unlinks itself from its bucket at every release, also when other
// references remain: dropping any reference to a key item removes its key.
// The list never frees the objects in a key item unless asked (FreeItems).

#include <cstdint>
#include <functional>
#include <vector>

#include "base/List.h"
#include "base/RefObject.h"
#include "base/Types.h"

class THashList;
class TKeyItem;

// One bucket: the chain of its key items.
class THashItem : public TRefObject {
public:
  explicit THashItem(THashList* AOwner) : FOwner(AOwner) {}

  THashList* GetOwner() const { return FOwner; }
  TKeyItem* GetFirst() const { return FFirst; }
  TKeyItem* GetLast() const { return FLast; }
  // Releases the key items from the first; with FreeItems their objects first.
  void Clear(bool FreeItems);

protected:
  void Dispose() override;

private:
  friend class TKeyItem;
  THashList* FOwner;
  TKeyItem* FFirst = nullptr;
  TKeyItem* FLast = nullptr;
};

// The objects stored under one key. Appends itself to the end of its
// bucket's chain when created.
class TKeyItem : public TList {
public:
  TKeyItem(THashItem* AOwner, const String& AKey);

  const String& GetKey() const { return FKey; }
  THashItem* GetHashItem() const { return FOwner; }
  TKeyItem* GetNext() const { return FNext; }
  TKeyItem* GetPrev() const { return FPrev; }
  // The list that holds this key, nil once the key item was unlinked.
  THashList* GetOwner() const;

protected:
  // Unlinks from the chain and clears the owner's cache when it holds this item.
  void BeforeDestruction() override;

private:
  THashItem* FOwner;
  TKeyItem* FPrev = nullptr;
  TKeyItem* FNext = nullptr;
  String FKey;
};

// Sender, key item, Cancel (set to stop the walk).
using TEnumItemsCallBack = std::function<void(THashList* Sender, TKeyItem* AKeyItem, bool& Cancel)>;

class THashList : public TRefObject {
public:
  // A table of max(TableSize, 1) buckets.
  explicit THashList(int32_t TableSize);

  // PJW over the low 8 bits of each UTF-16 unit.
  virtual uint32_t GetHash(const String& Key);
  // The bucket Hash mod table size, created when first needed.
  virtual THashItem* GetHashItem(uint32_t Hash);
  // Creates the key item of a new key in a bucket.
  virtual TKeyItem* AllocKeyItem(THashItem* HashItem, const String& Key);
  // Clears the cache when it holds KeyItem.
  virtual void RemoveKeyItem(TKeyItem* KeyItem);
  // Exact equality of the texts.
  virtual bool CompareKeyValues(const String& A, const String& B);
  virtual bool IsKeyExists(const String& Key);
  // The key's item list, created when absent (owned by the list).
  virtual TKeyItem* GetKeyItem(const String& Key);
  virtual TKeyItem* GetKeyItemEx(const String& Key, bool& Created);
  virtual bool GetExistingKeyItem(const String& Key, TKeyItem*& KeyItem);

  // Frees the key's item list (not the objects in it); false when absent.
  bool DeleteKey(const String& Key);
  // The same, freeing the objects first when FreeItems.
  bool DeleteKeyEx(const String& Key, bool FreeItems);
  // Empties every bucket, last bucket first; the buckets stay.
  void Clear(bool FreeItems);
  // Calls Callback for every key item, buckets from the last, each chain from
  // its first item; the next item is taken before each call, so the callback
  // may delete the current key. Cancel stops the whole walk. Returns the
  // number of calls.
  int32_t EnumItems(const TEnumItemsCallBack& Callback);
  // Appends every key item to List.
  void GetItems(TList* List);

  int32_t GetTableSize() const { return int32_t(FTable.size()); }

protected:
  void Dispose() override;
  // Makes Key current: reuses the cache for the same key, otherwise finds its
  // bucket (creating it) and walks the chain with CompareKeyValues.
  void SetCurrentKey(const String& Key);

  std::vector<THashItem*> FTable;
  String FCurrentKey;
  THashItem* FCurrentBucket = nullptr;
  TKeyItem* FCurrentKeyItem = nullptr;
  TList* FTargetList = nullptr;  // while GetItems collects
};
