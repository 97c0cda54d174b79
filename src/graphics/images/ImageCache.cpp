/*
 * A hash table of text keys whose links double as tags on bitmap stores. Lookups and inserts go
 * through FindLink, and AddStore then ties the link to a store. A freed link leaves the table
 * through its Dispose and Unchain, so the chain, the count and the tag have to change together.
 */
#include "graphics/images/ImageCache.h"

#include <utility>

#include "graphics/images/BitmapStore.h"

void TImageLink::Dispose() {
  if (Owner) Owner->Unchain(this);
  Owner = nullptr;
  Key = TByteString();
  Store = nullptr;
  TRefObject::Dispose();
}

void TImageCache::Unchain(TImageLink* Link) {
  if (FBuckets.empty()) return;
  // The bucket count is a power of two, so masking the stored Hash gives the bucket; Hash must not
  // change while the link is chained.
  TImageLink** P = &FBuckets[Link->Hash & uint32_t(FBuckets.size() - 1)];
  while (*P && *P != Link) P = &(*P)->Next;
  if (!*P) return;
  *P = Link->Next;
  Link->Next = nullptr;
  --FCount;
}

TImageLink* TImageCache::FindLink(const TByteString& Key, bool Create) {
  if (FCount < 1 && !Create) return nullptr;
  const uint32_t Hash = Key.GetUTF8Hash();
  if (FCount >= 1) {
    for (TImageLink* L = FBuckets[Hash & uint32_t(FBuckets.size() - 1)]; L; L = L->Next)
      if (L->Key.IsEqual(Key)) return L;
  }
  if (!Create) return nullptr;
  // Checked before the insert: with 32 links in 32 buckets, the 33rd doubles the table to 64. The
  // new link's bucket is worked out afterwards because the mask may have changed.
  if (int32_t(FBuckets.size()) <= FCount) {
    // Grow so that chains stay at about one link: every link is pushed onto
    // the front of its new bucket, old buckets taken in order.
    std::vector<TImageLink*> Old = std::move(FBuckets);
    FBuckets.assign(Old.empty() ? 32 : Old.size() * 2, nullptr);
    const uint32_t Mask = uint32_t(FBuckets.size() - 1);
    for (TImageLink* L : Old) {
      while (L) {
        TImageLink* Next = L->Next;
        L->Next = FBuckets[L->Hash & Mask];
        FBuckets[L->Hash & Mask] = L;
        L = Next;
      }
    }
  }
  auto* Link = new TImageLink;
  Link->Owner = this;
  Link->Hash = Hash;
  Link->Key = Key;
  TImageLink*& Head = FBuckets[Hash & uint32_t(FBuckets.size() - 1)];
  Link->Next = Head;
  Head = Link;
  ++FCount;
  return Link;
}

void TImageCache::AddStore(const TByteString& Key, TBitmapStore* Store) {
  TImageLink* Link = FindLink(Key, true);
  if (Link->Store) {
    Link->Store->RemoveTag(Link);
    Link->Store = nullptr;
  }
  // A nil Store leaves an entry without a store: it still counts, and FindStore gives nil for it.
  if (!Store) return;
  Store->AddTag(Link);
  Link->Store = Store;
}

TBitmapStore* TImageCache::FindStore(const TByteString& Key) {
  TImageLink* Link = FindLink(Key, false);
  return Link ? Link->Store : nullptr;
}

bool TImageCache::Remove(const TByteString& Key) {
  TImageLink* Link = FindLink(Key, false);
  if (!Link) return false;
  if (Link->Store) Link->Store->RemoveTag(Link);
  Link->Free();
  return true;
}

TImage* TImageCache::GetImage(const TByteString& Key) {
  TBitmapStore* Store = FindStore(Key);
  return Store ? new TImage(Store) : nullptr;
}

void TImageCache::SetImage(const TByteString& Key, TImage* Image) {
  if (Image && Image->Store)
    AddStore(Key, Image->Store);
  else
    Remove(Key);
}

void TImageCache::Clear() {
  for (TImageLink*& Head : FBuckets) {
    TImageLink* L = std::exchange(Head, nullptr);
    while (L) {
      TImageLink* Next = std::exchange(L->Next, nullptr);
      if (L->Store) L->Store->RemoveTag(L);
      // Detached first, so that its disposal leaves the chains alone.
      L->Owner = nullptr;
      L->Free();
      // With Owner nil the link's disposal skips Unchain, so the count is lowered here.
      --FCount;
      L = Next;
    }
  }
  FBuckets.clear();
}

void TImageCache::Dispose() {
  // Stores may outlive the cache; clearing takes their tags off, so none keeps a link whose Owner
  // points here.
  Clear();
  TRefObject::Dispose();
}
