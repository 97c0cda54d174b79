#pragma once
// The BMP and icon image reader.
//
// LoadBitmap reads a BMP file from the stream's position into a
// TDirectBitmap, palettes expanded and rows in picture order. LoadIcoBitmap
// reads one icon image (header, colour rows, AND mask) as PF_BGRA8. Both
// return nil with the stream back at its start for anything they refuse:
// unknown layouts, sizes past the pixel cap, rows the data cannot hold,
// run-length data that would write past its picture. Stream exceptions
// release what was made, restore the position and pass on.

#include <cstdint>

#include "graphics/images/BitmapStore.h"
#include "graphics/images/FastDIB.h"

class TStream;
class TDirectBitmap;

// 16-bit BMP words keep their file layout (blue in the low bits): 5-5-5 is
// PF_BMP555, 5-6-5 with bit fields PF_BMP565.
[[nodiscard]] bool LoadBitmapFileHeader(TStream* Stream, TBitmapFileHeader& Header);
[[nodiscard]] bool LoadBitmapInfoHeader(TStream* Stream, TBMInfoHeader& Header);
// A new bitmap or nil. FixAlpha: a 32-bit picture whose alpha bytes are all
// 0 is made opaque.
TDirectBitmap* LoadBitmap(TStream* Stream, bool FixAlpha);
TDirectBitmap* LoadIcoBitmap(TStream* Stream);

// The registered load function for ".bmp" and ".dib".
TBitmapStore* LoadBmpStore(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter);
