/*
 * Caches the bitmaps of an image by mip level and by format, and lets image objects share that
 * cache. A request is met from the level's list if possible; otherwise the level's base bitmap is
 * obtained and, where needed, converted, and the result joins the list. Levels and tags have
 * separate locks. Bitmaps handed out remain the store's business, so callers must not free them.
 */
#include "graphics/images/BitmapStore.h"

#include <algorithm>

#include "base/List.h"
#include "graphics/color/ColorProfile.h"
#include "graphics/core/SysBitmap.h"

TBitmap* TBitmapStore::GetBitmap(int32_t Level, TPixelFormat* PF, TBitmapClass AClass) {
  if (Level < 0) return nullptr;
  // Held through derivation and conversion, so threads asking for the same absent bitmap do not
  // make it twice.
  std::lock_guard G(FLevelLock);
  if (size_t(Level) >= FLevels.size()) {
    // Capacity doubles from 4, so level 5 in an empty table gives 8 entries. Resizing can move the
    // entries, which invalidates references into FLevels.
    size_t N = FLevels.empty() ? 4 : FLevels.size();
    while (N <= size_t(Level)) N *= 2;
    FLevels.resize(N);
  }
  for (TBitmap* B : FLevels[size_t(Level)].Bitmaps)
    if (TBitmap* R = GetContainBitmapIfAvailable(B, AClass, PF)) return R;
  if (FLevels[size_t(Level)].Bitmaps.empty()) {
    TMipLevelResult Res = GetMipLevel(Level, PF, AClass);
    // Nothing is cached on failure, so a later request tries again.
    if (!Res.Bitmap) return nullptr;
    // GetMipLevel may have grown the table while deriving the levels above.
    TLevelCache& C = FLevels[size_t(Level)];
    C.Bitmaps.push_back(Res.Bitmap);
    // Dispose frees from this index on: a base that is not owned is skipped, while conversions,
    // stored from index 1, are freed.
    C.FirstOwned = Res.Owned ? 0 : 1;
    if (TBitmap* R = GetContainBitmapIfAvailable(Res.Bitmap, AClass, PF)) return R;
  }
  TLevelCache& C = FLevels[size_t(Level)];
  TBitmap* Base = C.Bitmaps[0];
  TBitmap* Made = ConvertBitmap(Base, PF ? PF : Base->PixelFormat, AClass, OnProgress);
  if (!Made) return nullptr;
  C.Bitmaps.push_back(Made);
  return Made;
}

bool TBitmapStore::ReleaseBitmap(int32_t, TBitmap*) { return true; }

TBitmap* TBitmapStore::GetContainBitmapIfAvailable(TBitmap* Bitmap, TBitmapClass AClass, TPixelFormat* PF) {
  return CheckBitmapFormat(Bitmap, PF, AClass) ? Bitmap : nullptr;
}

int32_t TBitmapStore::CachedCount(int32_t Level) {
  std::lock_guard G(FLevelLock);
  return Level >= 0 && size_t(Level) < FLevels.size() ? int32_t(FLevels[size_t(Level)].Bitmaps.size()) : 0;
}

void TBitmapStore::PixelsChanged() {
  {
    std::lock_guard G(FLevelLock);
    if (!FLevels.empty() && !FLevels[0].Bitmaps.empty()) {
      std::vector<TBitmap*>& L = FLevels[0].Bitmaps;
      TBitmap* Base = L[0];
      // Copies are refreshed in place from the base, so pointers already handed out stay usable.
      for (size_t I = 1; I < L.size(); ++I) {
        const TRect All = Rect(0, 0, L[I]->Width, L[I]->Height);
        if (auto* S = dynamic_cast<TSysBitmap*>(L[I]))
          S->AssignPixels(All, Base, {0, 0}, 0);
        else if (auto* D = dynamic_cast<TDirectBitmap*>(L[I]))
          D->AssignPixels(All, Base, {0, 0});
      }
    }
  }
  // Raised after the copying, so a thread that reads the new version with acquire ordering also
  // sees the refreshed pixels.
  FVersion.fetch_add(1, std::memory_order_acq_rel);
}

TList* TBitmapStore::Lock(bool CreateTags) {
  // The lock stays held on return, even when the result is null because no list exists and none
  // was requested; each call needs a matching Unlock on the same thread.
  FTagLock.lock();
  if (CreateTags && !FTags) FTags = new TList();
  return FTags;
}

void TBitmapStore::Unlock() { FTagLock.unlock(); }

TList* TBitmapStore::GetTags() {
  std::lock_guard G(FTagLock);
  if (!FTags) FTags = new TList();
  return FTags;
}

void TBitmapStore::AddTag(TRefObject* Tag) {
  std::lock_guard G(FTagLock);
  if (!FTags) FTags = new TList();
  FTags->Add(Tag);
}

TRefObject* TBitmapStore::FindTagIf(const std::function<bool(TRefObject*)>& Match) {
  std::lock_guard G(FTagLock);
  if (!FTags) return nullptr;
  // Match runs under FTagLock, so a slow predicate holds up other threads' tag access.
  for (int32_t I = 0; I < FTags->GetCount(); ++I)
    if (TRefObject* O = FTags->GetItems(I); O && Match(O)) return O;
  return nullptr;
}

bool TBitmapStore::RemoveTag(TRefObject* Tag) {
  std::lock_guard G(FTagLock);
  return FTags && FTags->Remove(Tag) >= 0;
}

void TBitmapStore::Dispose() {
  for (TLevelCache& C : FLevels)
    for (size_t I = size_t(C.FirstOwned); I < C.Bitmaps.size(); ++I) TRefObject::Free(C.Bitmaps[I]);
  FLevels.clear();
  if (FTags) {
    FTags->FreeItems();
    TRefObject::Free(std::exchange(FTags, nullptr));
  }
  TRefObject::Free(std::exchange(ColorProfile, nullptr));
  TRefObject::Dispose();
}

// ---- TImage ------------------------------------------------------------------------------

TImage::TImage(TBitmapStore* AStore) : Store(AStore) {
  // Dispose gives this reference back.
  TRefObject::AddRef(Store);
  if (Store) Params = Store->Params;
}

// Shares the store instead of copying pixels; this image's own tags and changes to its Params are
// not carried over.
TImage* TImage::Duplicate() { return new TImage(Store); }

TBitmap* TImage::GetOriginalBitmap() { return Store ? Store->GetBitmap(0, nullptr, nullptr) : nullptr; }

TList* TImage::GetTags() {
  if (!FTags) FTags = new TList();
  return FTags;
}

void TImage::Dispose() {
  TRefObject::Free(std::exchange(Store, nullptr));
  if (FTags) {
    FTags->FreeItems();
    TRefObject::Free(std::exchange(FTags, nullptr));
  }
  TRefObject::Dispose();
}

bool FreeImage(TImage*& Image) {
  if (!Image) return false;
  // Clears the caller's pointer, so a second call returns false.
  TRefObject::Free(std::exchange(Image, nullptr));
  return true;
}

int32_t FreeImages(std::vector<TImage*>& Images, int32_t Count) {
  // Count 5 with 3 images gives 3. Null entries are counted too, and the vector keeps its size.
  const int32_t N = std::clamp<int32_t>(Count, 0, int32_t(Images.size()));
  for (int32_t I = 0; I < N; ++I) FreeImage(Images[size_t(I)]);
  return N;
}
