#pragma once
// The store every loader's store derives from, the wrapper store over an
// existing bitmap, the image helpers and the rotation filters.
//
// TSysBitmapStore asks its loader for a level (GetOriginal) and, when the
// loader cannot give it, derives it by halving the level above: pictures with
// alpha are halved premultiplied and turned back to straight alpha only at
// the end, and a request for level n of a fresh store makes levels 1 to n
// once each.

#include <cstdint>
#include <span>

#include "base/ByteString.h"
#include "graphics/images/BitmapStore.h"

class TSysBitmap;
class TSysDirectWrapper;

class TSysBitmapStore : public TBitmapStore {
public:
  // Params = (FN, Size, PF); AFilter, when set, sees Params and returns the
  // filter applied to every level the loader gives.
  TSysBitmapStore(const String& FN, const TSize& Size, TPixelFormat* PF, const TLoadFilter& AFilter);

  TBitmapFilter Filter = nullptr;

  TBitmap* GetContainBitmapIfAvailable(TBitmap* Bitmap, TBitmapClass AClass, TPixelFormat* PF) override;

protected:
  TMipLevelResult GetMipLevel(int32_t Level, TPixelFormat* PF, TBitmapClass AClass) override;
  // The level exactly as the file gives it, or a result without a bitmap.
  virtual TMipLevelResult GetOriginal(int32_t Level) = 0;
};

// A bitmap that already exists as a store: level 0 is the bitmap, the other
// levels are derived.
class TWrapperBitmapStore : public TSysBitmapStore {
public:
  TWrapperBitmapStore(const String& FN, TBitmap* ABitmap, bool AOwnsBitmap, const TLoadFilter& AFilter);

  TBitmap* Bitmap = nullptr;
  bool OwnsBitmap = false;

protected:
  TMipLevelResult GetOriginal(int32_t Level) override;
  void Dispose() override;
};

// Marks how a store's picture is laid out as animation tiles; the GIF
// loader fills it. Created with a store, it attaches itself to it.
class TTilesTag : public TRefObject {
public:
  explicit TTilesTag(TBitmapStore* Store);

  int32_t FrameCount = 0;
  int32_t Columns = 0;
  int32_t Rows = 0;
  int32_t TileWidth = 0;
  int32_t TileHeight = 0;
  int32_t Duration = 0;      // all frame delays, milliseconds
  int32_t AverageDelay = 0;  // Duration div FrameCount
  TByteString DelaysText;    // the delays in milliseconds joined by ","
  int32_t RepCount = 0;      // loops, 0 for endless
};
// The TTilesTag of the image's store, or nil (also for a nil image).
TTilesTag* FindTilesTag(TImage* Image);

// The deepest level whose size is still larger than W x H both ways; 0 when
// not even level 0 is.
int32_t GetMipLevelIndex(const TSize& Size, int32_t W, int32_t H);
// The first index below min(Count, size) - 1 whose factor is at least
// round(100 x Scale), else that last index.
int32_t GetScaleFactorIndex(float Scale, std::span<const int32_t> Factors, int32_t Count);
// Level 0 as a TDirectBitmap in PF_BGRA8 (format with alpha) or PF_BGR8.
TDirectBitmap* GetDirectBitmap(TImage* Image);
// Level 0 as a TSysBitmap: PF_BGR8 without alpha (or UseAlpha false); else
// PF_PREMULBGRA8 when Premul, or KeepPremul with a premultiplied format; else
// PF_BGRA8.
TSysBitmap* GetImageSysBitmap(TImage* Image, bool UseAlpha, bool KeepPremul, bool Premul);

// A new image (holding the only reference to a new wrapper store) over
// Bitmap: a TDirectBitmap is wrapped, another non-row-table bitmap is copied
// (and released when Owns), a TSysBitmap is used as it is. nil for nil.
TImage* AllocImageWrapper(TBitmap* Bitmap, bool Owns, const String& FN);
using TAllocImageFromBitmapFunc = TImage* (*)(TBitmap* Bitmap, bool Owns, const String& FN);
extern TAllocImageFromBitmapFunc ALLOCIMAGEFROMBITMAP;

// Replaces Res's bitmap by a converted copy, now owned.
void ConvertBitmapInMipLevel(TMipLevelResult& Res, TPixelFormat* PF, TBitmapClass AClass,
                             const TOnBitmapProgress& AOnProgress);
// Frees Res's bitmap when owned and puts Bitmap in its place.
void ReplaceBitmapInMipLevel(TMipLevelResult& Res, TBitmap* Bitmap, bool Owned, const TOnBitmapProgress& AOnProgress);

// Turn filters: the result is a TSysBitmap in PF_BGRA8 (format with alpha)
// or PF_BGR8.
void Rotate90CWFilter(TBitmapStore* Store, TMipLevelResult& Res);
void Rotate90CCWFilter(TBitmapStore* Store, TMipLevelResult& Res);
void Rotate180Filter(TBitmapStore* Store, TMipLevelResult& Res);
extern TBitmapFilter ROTATE90CW;
extern TBitmapFilter ROTATE90CCW;
extern TBitmapFilter ROTATE180;
