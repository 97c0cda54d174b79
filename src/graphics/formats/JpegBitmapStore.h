#pragma once
// JPEG pictures in the image loader registry.
//
// A TJpegBitmapStore keeps the compressed file and decodes levels 0 to 3
// straight from it at 1/1, 1/2, 1/4 and 1/8 of the size, so a small preview
// never decodes the full picture; deeper levels are derived by the store.
// Pictures in an unknown colour space give a black picture of the level's
// size; CMYK and YCCK pictures are converted. An embedded ICC profile becomes the store's
// profile. A picture whose decode fails is remembered, for that file and
// date, as failed: no level of it is decoded again.

#include "base/DateTime.h"
#include "graphics/images/SysImage.h"

class TJpegLoader;
class TDibBitmap;
class TStream;

// Decides the loader's Performance: jp_BestQuality when set.
inline constexpr bool BestQuality = true;

// What identifies one file's bytes for the memory of failed decodes: its
// name, its date (when it names a file), its size and a hash of its bytes.
struct TJpegDecodeKey {
  String FileName;
  TDateTime Date{};
  uint64_t Size = 0;
  uint64_t Hash = 0;
  bool operator==(const TJpegDecodeKey&) const = default;
};

class TJpegBitmapStore : public TSysBitmapStore {
public:
  // Takes Loader over and routes its progress to the store's OnProgress.
  TJpegBitmapStore(const String& FileName, TJpegLoader* ALoader, const TLoadFilter& AFilter);
  TJpegLoader* Loader = nullptr;
  // A decode failed, here or for the same file before: no level is decoded
  // again.
  bool DecodeFailed = false;
  TJpegDecodeKey DecodeKey;

  // The picture at Scale as a 24-bit bitmap (new reference), or nil.
  TDibBitmap* JpegImage2Bmp(uint8_t Scale);

protected:
  TMipLevelResult GetOriginal(int32_t Level) override;
  void Dispose() override;
};

// The registered load function (".jpg", ".jpeg", ".jpe", ".jfif").
TBitmapStore* LoadJpegStore(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter);
