#pragma once
// The GPU textures of one image for the form drawers: at most one tiled
// texture per texture manager (that is, per drawer), kept in a store that
// is attached as a tag to the image's bitmap store and dies with it.
//
// Textures whose manager has gone are dropped by the next lookup. Each
// TImageTex knows its position in its store; every removal keeps the
// positions of the others equal to their indexes. Used on the painting
// thread only; the bitmap store's tag lock guards the attaching.

#include <cstdint>

#include "base/List.h"
#include "gpu/textures/MultiTexture.h"

class TCriticalSection;
class TImage;
class TImageTexStore;
class TPictureAtlas;
class TSysBitmap;
class TTextureManager6;

class TPictureTexture;

// One image as a tiled texture of one texture manager, or, for a large
// opaque picture, as one texture of its size (Whole; no tiles then).
class TImageTex : public TMultiTexture6 {
public:
  // Listed in AStore when given.
  TImageTex(TTextureManager6* Manager, TImageTexStore* AStore);

  TImageTexStore* Store = nullptr;  // not owned; nil once unlisted
  int32_t Index = -1;               // position in Store
  bool Opaque = false;              // level 0 has no alpha or only 255
  TPictureTexture* Whole = nullptr;  // owned
  uint32_t Version = 0;              // the picture's version the texture shows
  // The atlas cell holding the picture (TPictureAtlas::Place), or none: the
  // atlas sets and clears these under AtlasLock.
  TPictureAtlas* Atlas = nullptr;          // not owned; nil without a cell
  int32_t AtlasCell = -1;
  TCriticalSection* AtlasLock = nullptr;  // one reference held once placed

protected:
  // Leaves the store (the last entry takes its place).
  void Dispose() override;
};

// Owns its entries.
class TImageTexStore : public TList {
public:
  // The texture of Manager, made from Image (level 0, untiled source) when
  // there is none or when the one there shows an older version of the
  // picture (TBitmapStore::PixelsChanged). An opaque level 0 is shown as it is; one with
  // transparent pixels is premultiplied first, so that bilinear sampling
  // does not darken its edges. An opaque picture that would need more than
  // one tile and that one texture can hold (TPictureTexture::Suits) goes
  // whole into one texture: its rows are uploaded as they lie and it is
  // drawn in one quad.
  TImageTex* GetTex(TTextureManager6* Manager, TImage* Image);
  // Tex (one of this store's) made to show Image's current pixels in its own
  // place: its tiles are written again, or its atlas cell, when next drawn
  // by the device. False, Tex untouched, when the picture changed more than
  // its pixels (size, opacity, premultiplied kind) or Tex is one whole
  // texture: GetTex then makes a new one.
  bool RefreshTex(TImageTex* Tex, TImage* Image);
  // The texture of Manager or nil; drops entries whose manager has gone.
  TImageTex* FindTex(TTextureManager6* Manager);
  TImageTex* CreateTex(TTextureManager6* Manager, TImage* Image);
  // Unlists Tex, one of this store's, and releases it.
  void ReleaseTex(TImageTex* Tex);

protected:
  void Dispose() override;
};

// True when every pixel of B is opaque: a format without alpha, or alpha
// 255 throughout.
bool IsBitmapOpaque(TSysBitmap* B);

// The texture store of Image, attached on first request; nil for nil.
TImageTexStore* GetImageTexStore(TImage* Image);
