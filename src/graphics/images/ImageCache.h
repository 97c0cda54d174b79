#pragma once
// Weak caches of bitmap stores by text key.
//
// A TImageCache remembers stores without keeping them alive: each entry is a
// TImageLink chained into the cache's hash table and, at the same time,
// attached to its store as a tag. A store frees its tags when it goes, and a
// link that is freed unhooks itself from the cache, so an entry lasts exactly
// as long as some image still holds its store. A caller that generates a
// picture asks the cache first and registers what it made.
//
// No lock: the cache and every store registered in it are used and freed on
// one thread (the main thread), since a store's disposal edits the chains.

#include <cstdint>
#include <vector>

#include "base/ByteString.h"
#include "base/RefObject.h"

class TBitmapStore;
class TImage;
class TImageCache;

// One entry. Its single reference belongs to its store's tag list once it is
// bound, else to the cache's chain.
class TImageLink : public TRefObject {
public:
  TImageLink* Next = nullptr;     // the next link of the same bucket
  TImageCache* Owner = nullptr;   // the cache whose chain holds the link
  uint32_t Hash = 0;              // GetUTF8Hash of Key
  TByteString Key;
  TBitmapStore* Store = nullptr;  // no reference held

protected:
  // Unhooks the link from its owner's chain.
  void Dispose() override;
};

class TImageCache : public TRefObject {
public:
  TImageCache() = default;

  // The link of Key; with Create a new empty link when there is none.
  TImageLink* FindLink(const TByteString& Key, bool Create);
  // Binds Key to Store (moving the entry off an earlier store of the key).
  virtual void AddStore(const TByteString& Key, TBitmapStore* Store);
  // The store of Key, or nil; no reference added.
  virtual TBitmapStore* FindStore(const TByteString& Key);
  // Drops the entry of Key; false when there is none.
  virtual bool Remove(const TByteString& Key);
  // A new image over the cached store (a new reference), or nil.
  TImage* GetImage(const TByteString& Key);
  // AddStore of the image's store; Remove of Key for a nil image.
  void SetImage(const TByteString& Key, TImage* Image);
  // Drops every entry; the stores stay as they are.
  void Clear();

  int32_t GetCount() const { return FCount; }
  // 0 or a power of two from 32 up.
  int32_t GetBucketCount() const { return int32_t(FBuckets.size()); }

protected:
  void Dispose() override;

private:
  friend class TImageLink;
  void Unchain(TImageLink* Link);
  std::vector<TImageLink*> FBuckets;
  int32_t FCount = 0;
};
