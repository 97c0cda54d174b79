#pragma once
// Image decoding used by the resource container, filled in by the image
// subsystem when it installs itself. Until then every hook is nil and icon
// images read as missing.
//
// The container only passes the results on; it never looks inside a TImage
// or a TDirectBitmap.

#include <cstdint>

#include "base/Types.h"
#include "files/Forward.h"

class TImage;
class TDirectBitmap;

struct TResImageHooks {
  // A new image decoded by the loader registered for Extension (".png"), or nil.
  TImage* (*LoadImage)(TStream* Stream, const String& Extension) = nullptr;
  // One icon bitmap (header, colour and mask planes) from the stream's position, or nil.
  TDirectBitmap* (*LoadIcoBitmap)(TStream* Stream) = nullptr;
  // Wraps the bitmap into a new image that takes it over; called as (Bitmap, true, 0).
  TImage* (*AllocImageFromBitmap)(TDirectBitmap* Bitmap, bool TakeOver, int32_t Flags) = nullptr;
};

extern TResImageHooks ResImageHooks;
