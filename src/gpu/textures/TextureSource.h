#pragma once
// Shared image textures: one tiled texture per image, screen and parameters.
//
// A TTexStore is attached as a tag to an image's bitmap store and keeps the
// multitextures made of that image, keyed by texture manager and texture
// parameters, in eight buckets (the mip level mod 8). A TTextureSource (one
// per compositor) owns a texture manager on its screen and answers the
// multitexture of an image, making it on first request. Two threads asking at
// once make at most one surviving item: the item is made outside the store's
// lock and looked up again before it is inserted.

#include <array>
#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"

class TBitmapStore;
class TCriticalSection;
class TMultiTexture6;
class TTextureManager6;
class T3DScreen;

struct TTextureParams {
  int32_t Level = 0;     // mip level of the bitmap store
  int32_t Columns = 0;   // cell counts of a tile-grid image
  int32_t Rows = 0;
  bool Tiled = false;
  bool Premultiplied = false;
  // The part of the level's bitmap the texture holds (a cropped picture's
  // shown pixels, so that filtering and mip levels never reach the pixels
  // cut away); empty: the whole bitmap. Drawn rectangles are then relative
  // to its top-left corner.
  TRect Crop{0, 0, 0, 0};
};

class TTexItem : public TRefObject {
public:
  // Takes over Texture.
  TTexItem(TTextureManager6* Manager, TMultiTexture6* Texture, const TTextureParams& Params);

  TTextureManager6* Manager;
  TMultiTexture6* Texture;  // owned
  TTextureParams Params;
  TTexItem* Next = nullptr;  // next item of the same bucket

  // Same manager, level, Tiled, Premultiplied and crop, and when Tiled the
  // same cell counts.
  bool IsEqualParams(TTextureManager6* AManager, const TTextureParams& AParams) const;

protected:
  void Dispose() override;
};

class TTexStore : public TRefObject {
public:
  TTexStore();

  TCriticalSection* FLock;
  std::array<TTexItem*, 8> Buckets{};  // owned lists

  void Lock();
  void Unlock();
  // Both under Lock: push Item at the head of its bucket (taking it over);
  // the first equal item or nil.
  void AddTexture(TTexItem* Item);
  TTexItem* FindTexture(TTextureManager6* Manager, const TTextureParams& Params);

protected:
  void Dispose() override;
};

// The store's TTexStore tag, made and added when missing and Create is set;
// nil otherwise. The store keeps it.
TTexStore* GetTexStore(TBitmapStore* Store, bool Create);

class TTextureSource : public TRefObject {
public:
  explicit TTextureSource(T3DScreen* Screen);

  T3DScreen* Screen;
  TTextureManager6* TextureManager;  // owned

  // The image's multitexture for Params (the store's item keeps it; callers
  // draw it and do not free it). Its tiles stay empty when the device cannot
  // make textures.
  TMultiTexture6* GetTexture(TBitmapStore* Store, const TTextureParams& Params);
  // Frees the items of Store made through this source; a store without a
  // texture store is left alone.
  void ReleaseTextures(TBitmapStore* Store);

protected:
  // Frees the texture manager, which detaches every multitexture made
  // through it.
  void Dispose() override;
};
