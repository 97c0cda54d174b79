#include "base/ObjMap.h"

#include "base/ByteStrUtils.h"

namespace {

inline size_t BucketOf(uint32_t Hash, size_t Length) {
  return (Hash & uint32_t(Length - 2)) + 1;
}

}  // namespace

void TObjMap::Clear() { Items = std::vector<TObjMapItem>(); }

void TObjMap::FreeItems() {
  // Detach first so that an object whose release reaches back into the map
  // sees it empty.
  std::vector<TObjMapItem> Old = std::move(Items);
  Items = std::vector<TObjMapItem>();
  int32_t N = Old.empty() ? 0 : Old[0].Head;
  for (int32_t I = 1; I <= N; ++I) TRefObject::Free(Old[size_t(I)].Obj);
}

void TObjMap::Add(const TByteString& Key, TRefObject* Obj) {
  if (Items.empty()) {
    Items.resize(33);
  } else if (Items[0].Head >= int32_t(Items.size()) - 1) {
    // Grow to 2 L - 1 and re-chain the entries in index order.
    const size_t L = Items.size() * 2 - 1;
    Items.resize(L);
    for (size_t I = 1; I < L; ++I) Items[I].Head = 0;
    const int32_t N = Items[0].Head;
    for (int32_t I = 1; I <= N; ++I) {
      int32_t& Head = Items[BucketOf(Items[size_t(I)].Key.GetUTF8HashFoldCase(), L)].Head;
      Items[size_t(I)].Next = Head;
      Head = I;
    }
  }
  const int32_t I = ++Items[0].Head;
  TObjMapItem& E = Items[size_t(I)];
  E.Key = Key;
  E.Obj = Obj;
  int32_t& Head = Items[BucketOf(Key.GetUTF8HashFoldCase(), Items.size())].Head;
  E.Next = Head;
  Head = I;
}

int32_t TObjMap::IndexOf(const TByteString& Key, bool IgnoreCase) const {
  if (Items.empty()) return 0;
  for (int32_t I = Items[BucketOf(Key.GetUTF8HashFoldCase(), Items.size())].Head; I > 0;
       I = Items[size_t(I)].Next) {
    const TByteString& K = Items[size_t(I)].Key;
    if ((IgnoreCase ? K.CompareFoldCase(Key) : K.Compare(Key)) == 0) return I;
  }
  return 0;
}

TRefObject* TObjMap::Get(const TByteString& Key, bool IgnoreCase) const {
  int32_t I = IndexOf(Key, IgnoreCase);
  return I > 0 ? Items[size_t(I)].Obj : nullptr;
}

TRefObject* TObjMap::Put(const TByteString& Key, TRefObject* Obj, bool IgnoreCase) {
  int32_t I = IndexOf(Key, IgnoreCase);
  if (I > 0) {
    TRefObject* Old = Items[size_t(I)].Obj;
    Items[size_t(I)].Obj = Obj;
    return Old;
  }
  Add(Key, Obj);
  return nullptr;
}

TRefObject* TObjMap::Find(const String& Key, bool IgnoreCase) const {
  if (Items.empty()) return nullptr;
  uint32_t H = GetStringHashFoldCase(Key, 1, int32_t(Key.size()));
  for (int32_t I = Items[BucketOf(H, Items.size())].Head; I > 0; I = Items[size_t(I)].Next) {
    const TByteString& K = Items[size_t(I)].Key;
    if ((IgnoreCase ? K.CompareStringFoldCase(Key) : K.CompareString(Key)) == 0)
      return Items[size_t(I)].Obj;
  }
  return nullptr;
}
