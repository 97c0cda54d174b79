#pragma once
// PNG pictures in the image loader registry.
//
// The load function decodes the whole file at once; its store keeps the
// decoded file and converts it into a bitmap of the level asked for: a
// smaller level straight from the decoded rows, reduced as they are
// converted (no full-size bitmap is made for a picture shown small), level
// 0 the first time it is asked for, after which the file is let go and
// the other levels are halvings of it. An RGBA picture is decoded straight
// into its full-size bitmap. An iCCP chunk becomes the store's profile.
// Bitmaps are PF_BGR8 or PF_BGRA8 (straight alpha), top row first.
//
// Departures from the codec's historic behaviour: an RGB picture with a
// tRNS colour key keeps its pixels (key pixels transparent, PF_BGRA8) and
// palette entries pass through the gamma table once, when the palette is
// read.

#include "graphics/images/SysImage.h"

class TPngFile;
class TStream;
class TColorProfile;

class TPngBitmapStore : public TSysBitmapStore {
public:
  // Takes Png over.
  TPngBitmapStore(const String& FileName, TPngFile* APng, const TLoadFilter& AFilter);
  TPngFile* Png = nullptr;  // nil once converted
  // The picture when it was decoded straight into a bitmap; nil otherwise
  // and once handed out.
  TSysBitmap* Decoded = nullptr;

protected:
  TMipLevelResult GetOriginal(int32_t Level) override;
  void Dispose() override;
};

// PF_BGRA8 for palette, grey-with-alpha, RGBA and colour-keyed RGB pictures;
// grey and plain RGB get PF_BGRA8 when NeedAlpha, else PF_BGR8; nil without
// a header.
TPixelFormat* GetPngDstPixelFormat(TPngFile* Png, bool NeedAlpha);
// Converts the decoded file into Bitmap (its size, and the format above for
// its own alpha need); false on any failure.
[[nodiscard]] bool CopyPngToSysBitmap(TPngFile* Png, TSysBitmap* Bitmap);
// The same into a bitmap of mip level Level's size (each side divided by
// 2^Level, rounded up): the rows are reduced as they are converted, each
// pixel the mean of its block (colours weighted by alpha), so no full-size
// bitmap is made.
[[nodiscard]] bool CopyPngToReducedBitmap(TPngFile* Png, TSysBitmap* Bitmap, int32_t Level);
// Sets the alpha byte of every pixel of a 32-bit bitmap inside R (clipped).
void FillSysBitmapAlpha(TSysBitmap* Bitmap, const TRect& R, uint8_t Alpha);

// The registered load function (".png").
TBitmapStore* LoadPngStore(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter);
// The registered profile loader (".png"): the iCCP profile from the stream's
// position, or nil.
TColorProfile* LoadPngColorProfile(TStream* Src, const String& FN);
