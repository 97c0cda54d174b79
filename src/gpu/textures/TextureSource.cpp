/*
 * Finds or builds the shared multitexture of an image and keeps it in a TTexStore tagged onto the
 * image's bitmap store. GetTexture looks the key up, builds outside the lock when nothing matches,
 * and looks again before inserting. Two locks are taken one after the other: the bitmap store's
 * for finding the tag, then the TTexStore's for its buckets.
 */
#include "gpu/textures/TextureSource.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "base/List.h"
#include "base/Threads.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "gpu/textures/MultiTexture.h"
#include "gpu/textures/TextureManager.h"

TTexItem::TTexItem(TTextureManager6* AManager, TMultiTexture6* ATexture, const TTextureParams& AParams)
    : Manager(AManager), Texture(ATexture), Params(AParams) {}

// The cell counts matter only when Tiled: two untiled requests with 3 and 5 Columns share one
// item. Managers are compared by address, so two managers never share a texture.
bool TTexItem::IsEqualParams(TTextureManager6* AManager, const TTextureParams& P) const {
  return AManager == Manager && P.Level == Params.Level && P.Tiled == Params.Tiled &&
         P.Premultiplied == Params.Premultiplied && P.Crop == Params.Crop &&
         (!P.Tiled || (P.Columns == Params.Columns && P.Rows == Params.Rows));
}

void TTexItem::Dispose() {
  TRefObject::Free(std::exchange(Texture, nullptr));
  TRefObject::Dispose();
}

namespace {

// The unsigned cast keeps a negative level inside the array: -1 becomes 4294967295, bucket 7.
// Levels 1 and 9 share bucket 1, so a lookup still compares the whole key.
size_t BucketOf(const TTextureParams& P) { return size_t(uint32_t(P.Level) % 8u); }

}  // namespace

TTexStore::TTexStore() : FLock(new TCriticalSection) {}

void TTexStore::Lock() { FLock->Enter(); }
void TTexStore::Unlock() { FLock->Leave(); }

void TTexStore::AddTexture(TTexItem* Item) {
  TTexItem*& Head = Buckets[BucketOf(Item->Params)];
  Item->Next = Head;
  Head = Item;
}

TTexItem* TTexStore::FindTexture(TTextureManager6* Manager, const TTextureParams& Params) {
  for (TTexItem* I = Buckets[BucketOf(Params)]; I; I = I->Next)
    if (I->IsEqualParams(Manager, Params)) return I;
  return nullptr;
}

void TTexStore::Dispose() {
  for (TTexItem*& Head : Buckets)
    while (Head) TRefObject::Free(std::exchange(Head, Head->Next));
  TRefObject::Free(std::exchange(FLock, nullptr));
  TRefObject::Dispose();
}

TTexStore* GetTexStore(TBitmapStore* Store, bool Create) {
  if (!Store) return nullptr;
  // Search and insertion happen under one hold of the tag list's lock, so two threads cannot each
  // attach a TTexStore.
  TList* Tags = Store->Lock(Create);
  TTexStore* Found = nullptr;
  for (int32_t I = 0; Tags && I < Tags->GetCount() && !Found; ++I)
    Found = dynamic_cast<TTexStore*>(Tags->GetItems(I));
  if (!Found && Create && Tags) {
    Found = new TTexStore;
    Tags->Add(Found);
  }
  Store->Unlock();
  return Found;
}

TTextureSource::TTextureSource(T3DScreen* AScreen) : Screen(AScreen), TextureManager(new TTextureManager6(AScreen)) {}

void TTextureSource::Dispose() {
  TRefObject::Free(std::exchange(TextureManager, nullptr));
  TRefObject::Dispose();
}

TMultiTexture6* TTextureSource::GetTexture(TBitmapStore* Store, const TTextureParams& Params) {
  TTexStore* TS = GetTexStore(Store, true);
  if (!TS) return nullptr;
  TS->Lock();
  TTexItem* Item = TS->FindTexture(TextureManager, Params);
  TS->Unlock();
  if (Item) return Item->Texture;

  TPixelFormat* Format = nullptr;
  if (Params.Level >= 1 && Params.Premultiplied && Store->Params.PixelFormat && Store->Params.PixelFormat->HasAlpha)
    Format = PF_PREMULBGRA8;
  auto* Bitmap = static_cast<TSysBitmap*>(Store->GetBitmap(Params.Level, Format, TSysBitmap::Class()));
  auto* MT = new TMultiTexture6(TextureManager);
  if (Bitmap) {
    TRect Part = Rect(0, 0, Bitmap->Width, Bitmap->Height);
    // Clamping keeps the crop inside the bitmap: (20, 10, 150, 40) on 100 x 50 pixels becomes (20,
    // 10, 100, 40). A tiled image, or a crop without area, keeps the whole bitmap.
    if (Params.Crop.Right > Params.Crop.Left && Params.Crop.Bottom > Params.Crop.Top && !Params.Tiled)
      Part = {std::clamp(Params.Crop.Left, 0, Bitmap->Width), std::clamp(Params.Crop.Top, 0, Bitmap->Height),
              std::clamp(Params.Crop.Right, 0, Bitmap->Width), std::clamp(Params.Crop.Bottom, 0, Bitmap->Height)};
    if (Part.Right > Part.Left && Part.Bottom > Part.Top)
      MT->SetSource(Bitmap, false, Part, Params.Columns, Params.Rows, Params.Premultiplied, Params.Tiled);
  }
  auto* New = new TTexItem(TextureManager, MT, Params);

  TS->Lock();
  Item = TS->FindTexture(TextureManager, Params);
  if (!Item) {
    TS->AddTexture(New);
    Item = New;
    New = nullptr;
  }
  TS->Unlock();
  // New is nil if it was inserted; otherwise another thread came first and the duplicate goes,
  // together with its texture.
  TRefObject::Free(New);
  return Item->Texture;
}

void TTextureSource::ReleaseTextures(TBitmapStore* Store) {
  TTexStore* TS = GetTexStore(Store, false);
  if (!TS) return;
  std::vector<TTexItem*> Unlinked;
  TS->Lock();
  for (TTexItem*& Head : TS->Buckets) {
    // Link is the pointer that leads to the current item, so head and later items unlink alike.
    // After a removal it stays put, as it already leads to the next item.
    TTexItem** Link = &Head;
    while (*Link) {
      TTexItem* I = *Link;
      if (I->Manager == TextureManager) {
        *Link = I->Next;
        I->Next = nullptr;
        Unlinked.push_back(I);
      } else {
        Link = &I->Next;
      }
    }
  }
  TS->Unlock();
  for (TTexItem* I : Unlinked) I->Free();
}
