/*
 * Keeps the textures made from an image in a list tagged onto the image's bitmap store, so that
 * later draws through the same texture manager find them again. GetImageTexStore finds or adds
 * that list, and GetTex then returns the manager's texture, making a new one when the store's
 * version has moved on. List and textures point at each other: each listed texture knows its list
 * and its index there, so whichever goes first has to cut the link.
 */
#include "gpu/formdrawer/ImageTexStore.h"

#include <cstring>
#include <mutex>

#include "base/Threads.h"
#include "gpu/formdrawer/PictureAtlas.h"
#include "gpu/textures/PictureTexture.h"
#include "gpu/textures/ReductionKernels.h"
#include "gpu/textures/TextureManager.h"
#include "gpu/textures/TileLayout.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"

TImageTex::TImageTex(TTextureManager6* Manager, TImageTexStore* AStore) : TMultiTexture6(Manager), Store(AStore) {
  if (Store) Index = Store->Add(this);
}

void TImageTex::Dispose() {
  if (TCriticalSection* L = std::exchange(AtlasLock, nullptr)) {
    {
      // The inner block ends the guard before the lock's reference is dropped; otherwise the guard
      // could unlock a freed object. Atlas is tested only once the lock is held.
      std::lock_guard G(*L);
      if (Atlas) Atlas->ReleaseCellLocked(this);
    }
    TRefObject::Free(L);
  }
  if (TImageTexStore* S = std::exchange(Store, nullptr)) {
    const int32_t Last = S->GetCount() - 1;
    if (Index >= 0 && Index <= Last) {
      // Filling the gap with the last entry avoids shifting the rest: with five entries and Index
      // 1, entry 4 moves to 1, takes Index 1, and slot 4 is deleted.
      S->Exchange(Index, Last);
      if (auto* Moved = static_cast<TImageTex*>(S->GetItems(Index))) Moved->Index = Index;
      S->Delete(Last);
    }
  }
  TRefObject::Free(std::exchange(Whole, nullptr));
  TMultiTexture6::Dispose();
}

TImageTex* TImageTexStore::GetTex(TTextureManager6* Manager, TImage* Image) {
  if (TImageTex* T = FindTex(Manager)) {
    if (T->Version == Image->Store->GetVersion()) return T;
    // Changed beyond its pixels: drawn from a texture made anew (a held
    // draw keeps its reference to the old one).
    ReleaseTex(T);
  }
  return CreateTex(Manager, Image);
}

// Gives Tex the image's present pixels in place. Size, opacity and premultiplication must be as
// before; every check comes before the first change, so on false Tex keeps its old version and
// source.
bool TImageTexStore::RefreshTex(TImageTex* Tex, TImage* Image) {
  if (!Tex || Tex->Store != this || Tex->Whole || !Image || !Image->Store) return false;
  TSysBitmap* B = GetImageSysBitmap(Image, true, true, false);
  if (!B || !B->PixelFormat || B->Width != Image->Width() || B->Height != Image->Height() ||
      Tex->SourceRect != Rect(0, 0, Image->Width(), Image->Height()) || IsBitmapOpaque(B) != Tex->Opaque)
    return false;
  if (!Tex->Opaque && !B->PixelFormat->Premultiplied) B = GetImageSysBitmap(Image, true, true, true);
  const bool Premul = B && B->PixelFormat && B->PixelFormat->Premultiplied;
  if (!B || Premul != Tex->Premultiplied) return false;
  Tex->Version = Image->Store->GetVersion();
  Tex->SetSource(B, false, Tex->SourceRect, 1, 1, Premul, false);
  if (TPictureAtlas* A = Tex->Atlas) A->Rewrite(Tex);
  return true;
}

void TImageTexStore::ReleaseTex(TImageTex* Tex) {
  const int32_t I = Tex ? Tex->Index : -1;
  if (I < 0 || I >= GetCount() || GetItems(I) != Tex) return;
  // Unlist it, close the gap, free it.
  Tex->Store = nullptr;
  Delete(I);
  for (int32_t J = I; J < GetCount(); ++J) static_cast<TImageTex*>(GetItems(J))->Index = J;
  TRefObject::Free(Tex);
}

TImageTex* TImageTexStore::FindTex(TTextureManager6* Manager) {
  int32_t I = 0;
  while (I < GetCount()) {
    auto* T = static_cast<TImageTex*>(GetItems(I));
    if (!T->TextureManager) {
      // Its drawer is gone.
      ReleaseTex(T);
      continue;
    }
    if (T->TextureManager == Manager) return T;
    ++I;
  }
  return nullptr;
}

TImageTex* TImageTexStore::CreateTex(TTextureManager6* Manager, TImage* Image) {
  auto* T = new TImageTex(Manager, this);
  T->Version = Image->Store->GetVersion();
  TSysBitmap* B = GetImageSysBitmap(Image, true, true, false);
  T->Opaque = IsBitmapOpaque(B);
  // An opaque picture needing several tiles is held whole when it suits; it then gets no tiled
  // source, and RefreshTex refuses it.
  if (T->Opaque && PlanTiles(Image->Width(), Image->Height()).size() > 1 &&
      TPictureTexture::Suits(B, Manager->Screen)) {
    T->Whole = new TPictureTexture(Manager->Screen);
    T->Whole->SetPicture(B);
    return T;
  }
  if (B && B->PixelFormat && !T->Opaque && !B->PixelFormat->Premultiplied)
    B = GetImageSysBitmap(Image, true, true, true);
  const bool Premul = B && B->PixelFormat && B->PixelFormat->Premultiplied;
  T->SetSource(B, false, Rect(0, 0, Image->Width(), Image->Height()), 1, 1, Premul, false);
  return T;
}

void TImageTexStore::Dispose() {
  // Textures still referenced elsewhere outlive the list; without a Store their Dispose leaves it
  // alone, also while FreeItems runs.
  for (int32_t I = 0; I < GetCount(); ++I)
    if (auto* T = static_cast<TImageTex*>(GetItems(I))) T->Store = nullptr;
  FreeItems();
  TList::Dispose();
}

bool IsBitmapOpaque(TSysBitmap* B) {
  if (!B || !B->PixelFormat) return false;
  if (!B->PixelFormat->HasAlpha) return true;
  // Other formats with alpha count as not opaque, unread, even if every alpha is full.
  if (B->PixelFormat != PF_BGRA8 && B->PixelFormat != PF_PREMULBGRA8) return false;
  const TReductionKernels& K = ReductionKernels(CurrentReductionPath());
  for (int32_t Y = 0; Y < B->Height; ++Y)
    if (!K.AlphasFull(B->Pixels8(Y), B->Width)) return false;
  return true;
}

TImageTexStore* GetImageTexStore(TImage* Image) {
  if (!Image || !Image->Store) return nullptr;
  TBitmapStore* BS = Image->Store;
  TList* Tags = BS->Lock(true);
  // Unlocks on both returns, so search and add happen under one lock.
  struct TUnlock {
    TBitmapStore* S;
    ~TUnlock() { S->Unlock(); }
  } Unlock{BS};
  for (int32_t I = 0; I < Tags->GetCount(); ++I)
    if (auto* S = dynamic_cast<TImageTexStore*>(Tags->GetItems(I))) return S;
  auto* S = new TImageTexStore;
  Tags->Add(S);
  return S;
}
