/*
 * Shares finished shadow images between callers that ask for the same size. GetShadow answers from
 * FEntries or has UpdateShadow32 make the shadow and stores it; the cache and each caller hold
 * separate references. The single instance is made on first use without a lock, and after
 * ReleaseShadowCache the next request makes a new one.
 */
#include "toolkit/lists/ShadowCache.h"

#include "graphics/images/BitmapStore.h"

namespace {

TShadowCache*& ShadowCacheSlot() {
  static TShadowCache* C = nullptr;
  return C;
}

}  // namespace

bool TShadowCache::GetShadow(const TSize& Size, TShadowImageParams& Shadow) {
  const bool Cacheable = Size.cx < MaxCachedSide && Size.cy < MaxCachedSide && Size.cx >= 0 && Size.cy >= 0;
  // Cacheable heights stay below the factor 1025, so no two sizes share a key: 200 x 100 gives
  // 205100.
  const int32_t Key = Size.cx * (MaxCachedSide + 1) + Size.cy;
  if (Cacheable) {
    if (auto It = FEntries.find(Key); It != FEntries.end()) {
      // Shadow may still hold an image from an earlier call; its reference is dropped before the
      // shared one is taken.
      FreeImage(Shadow.Image);
      Shadow.Offset = It->second.Offset;
      Shadow.Image = It->second.Image;
      if (Shadow.Image) TRefObject::AddRef(Shadow.Image);
      return true;
    }
  }
  const bool Made = UpdateShadow32(Shadow, {0, 0, Size.cx, Size.cy});
  if (Cacheable && Shadow.Image) {
    TShadowImageParams& E = FEntries[Key];
    E.Offset = Shadow.Offset;
    E.Image = Shadow.Image;
    TRefObject::AddRef(E.Image);
  }
  return Made && Shadow.Image;
}

void TShadowCache::Clear() {
  for (auto& [K, E] : FEntries) FreeShadowParams(E);
  FEntries.clear();
}

void TShadowCache::Dispose() {
  Clear();
  TRefObject::Dispose();
}

TShadowCache* GetShadowCache() {
  TShadowCache*& C = ShadowCacheSlot();
  if (!C) C = new TShadowCache;
  return C;
}

void ReleaseShadowCache() {
  TShadowCache*& C = ShadowCacheSlot();
  if (C) {
    C->Free();
    C = nullptr;
  }
}
