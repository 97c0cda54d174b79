/*
 * Decodes the two pictures into patches once and renders them per size on demand. Calls of
 * GetLayers and ReleaseLayers must pair up, because the holder count alone decides when an entry's
 * images are made and freed. The entry and its index stay, so an Id keeps its meaning until
 * Dispose.
 */
#include "toolkit/controls/SmallProgressTheme.h"

#include <string>

#include "files/MemoryStream.h"
#include "graphics/core/Bitmap.h"
#include "graphics/formats/BmpLoader.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/controls/SmallProgressRes.h"

namespace {

void AddPicturePatch(T9PatchList& List, const std::string& Bytes) {
  auto* S = new TStringStream(Bytes);
  TDirectBitmap* B = nullptr;
  try {
    B = LoadBitmap(S, true);
  } catch (...) {
    B = nullptr;
  }
  S->Free();
  // A picture that cannot be decoded adds no patch, and the theme is still made.
  if (!B) return;
  const int32_t I = Alloc9PatchListItem(List);
  Init9Patch(List.Items[size_t(I)], B, 1, 2, 1, 2);
  B->Free();
}

}  // namespace

TSmallProgressTheme::TSmallProgressTheme() {
  IntHashList_Init(CacheIndex);
  AddPicturePatch(TrackPatches, PictureBytes(KIVPROGRESS1_BMP));
  AddPicturePatch(BarPatches, PictureBytes(KIVPROGRESS2_BMP));
}

TSmallProgressLayers TSmallProgressTheme::GetLayers(int32_t W, int32_t H) {
  if (W < 1 || H < 1) return {};
  // The comma keeps sizes apart: without it 1 x 11 and 11 x 1 would share the key 111.
  const std::string K = std::to_string(W) + "," + std::to_string(H);
  const TByteString Key = Data2ByteString(K.data(), int32_t(K.size()));
  int32_t I = IntHashList_GetValue(CacheIndex, Key, -1);
  if (I < 0) {
    if (int32_t(Cache.size()) <= CacheCount) Cache.resize(Cache.empty() ? 4 : Cache.size() * 2);
    I = CacheCount++;
    Cache[size_t(I)].Layers.Id = I + 1;
    IntHashList_SetValue(CacheIndex, Key, I);
  }
  // Taken only after the resize, which may move the entries.
  THashItem& E = Cache[size_t(I)];
  if (E.RefCount == 0) {
    E.Layers.Bar = Get9PatchListImage(W, H, BarPatches);
    E.Layers.Track = Get9PatchListImage(W, H, TrackPatches);
  }
  ++E.RefCount;
  return E.Layers;
}

void TSmallProgressTheme::ReleaseLayers(TSmallProgressLayers& Layers) {
  const int32_t I = Layers.Id - 1;
  if (I < 0 || I >= CacheCount || Cache[size_t(I)].RefCount <= 0) return;
  // Emptying the holder's copy sets its Id to 0, so releasing it a second time does nothing.
  Layers = {};
  THashItem& E = Cache[size_t(I)];
  if (--E.RefCount < 1) {
    FreeImage(E.Layers.Bar);
    FreeImage(E.Layers.Track);
  }
}

void TSmallProgressTheme::Dispose() {
  Free9PatchList(TrackPatches);
  Free9PatchList(BarPatches);
  for (THashItem& E : Cache) {
    FreeImage(E.Layers.Bar);
    FreeImage(E.Layers.Track);
  }
  Cache.clear();
  CacheCount = 0;
  IntHashList_Free(CacheIndex);
  TRefObject::Dispose();
}
