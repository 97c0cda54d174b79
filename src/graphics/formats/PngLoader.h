#pragma once
// PNG pictures in the image loader registry.
//
// The load function decodes the whole file at once; its store keeps the
// decoded file and converts it into a bitmap of the level asked for: a
// smaller level straight from the decoded rows, reduced as they are
// converted (no full-size bitmap is made for a picture shown small), level
// 0 the first time it is asked for, after which the file is let go and
// the other levels are halvings of it. An RGBA picture below the size that
// follows is decoded straight into its full-size bitmap. A picture of PngStreamedPixels pixels or more
// is only checked when loaded (decoded a row at a time) and keeps its file
// alone: each level asked for is decoded from it again, its rows converted
// and reduced as they arrive, so neither the decoded picture nor a
// full-size bitmap is held for a large picture shown small, whatever its
// colour type and alpha. An iCCP chunk becomes the store's profile.
// Bitmaps are PF_BGR8 or PF_BGRA8 (straight alpha), top row first.
//
// Departures from the codec's historic behaviour: an RGB picture with a
// tRNS colour key keeps its pixels (key pixels transparent, PF_BGRA8) and
// palette entries pass through the gamma table once, when the palette is
// read.

#include "graphics/images/SysImage.h"

class TPngFile;
class TMemoryStream;
class TStream;

// From this many pixels (a 64 MB bitmap with alpha) a picture keeps only its
// file and decodes each level from it (Adam7 pictures excepted: their rows
// come in passes).
constexpr int64_t PngStreamedPixels = int64_t(1) << 24;
class TColorProfile;

class TPngBitmapStore : public TSysBitmapStore {
public:
  // Takes Png over.
  TPngBitmapStore(const String& FileName, TPngFile* APng, const TLoadFilter& AFilter);
  TPngFile* Png = nullptr;  // nil once converted
  // The picture when it was decoded straight into a bitmap; nil otherwise
  // and once handed out.
  TSysBitmap* Decoded = nullptr;
  // The file of a picture decoded again for each level; nil otherwise.
  TMemoryStream* Source = nullptr;

protected:
  TMipLevelResult GetOriginal(int32_t Level) override;
  void Dispose() override;

private:
  TMipLevelResult DecodeLevel(int32_t Level);
  TSize FSize;
  TPixelFormat* FFormat;
};

// PF_BGRA8 for palette, grey-with-alpha, RGBA and colour-keyed RGB pictures;
// grey and plain RGB get PF_BGRA8 when NeedAlpha, else PF_BGR8; nil without
// a header.
TPixelFormat* GetPngDstPixelFormat(TPngFile* Png, bool NeedAlpha);
// Converts the decoded file into Bitmap (its size, and the format above for
// its own alpha need); false on any failure.
[[nodiscard]] bool CopyPngToSysBitmap(TPngFile* Png, TSysBitmap* Bitmap);
// The same into a bitmap of mip level Level's size (each side divided by
// 2^Level, rounded up): the rows are reduced as they are converted, by the
// halvings the store gives a full-size bitmap (premultiplied when the
// format has alpha, each level the 1 2 1 filter of the one above), so no
// full-size bitmap is made.
[[nodiscard]] bool CopyPngToReducedBitmap(TPngFile* Png, TSysBitmap* Bitmap, int32_t Level);
// Sets the alpha byte of every pixel of a 32-bit bitmap inside R (clipped).
void FillSysBitmapAlpha(TSysBitmap* Bitmap, const TRect& R, uint8_t Alpha);

// The registered load function (".png").
TBitmapStore* LoadPngStore(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter);
// The same, pictures of StreamedPixels pixels or more keeping only their file.
TBitmapStore* LoadPngStoreFrom(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter,
                               int64_t StreamedPixels);
// The registered profile loader (".png"): the iCCP profile from the stream's
// position, or nil.
TColorProfile* LoadPngColorProfile(TStream* Src, const String& FN);
