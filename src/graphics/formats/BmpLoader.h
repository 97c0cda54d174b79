#pragma once
// The BMP and icon image reader.
//
// LoadBitmap reads a BMP file from the stream's position into a
// TDirectBitmap, palettes expanded and rows in picture order. LoadIcoBitmap
// reads one icon image (header, colour rows, AND mask) as PF_BGRA8. Both
// return nil with the stream back at its start for anything they refuse:
// unknown layouts, sizes past the pixel cap, rows the data cannot hold,
// run-length data that would write past its picture, embedded JPEG or PNG
// data. Stream exceptions release what was made, restore the position and
// pass on.
//
// Besides the 40-byte information header and its longer successors, the
// 12-byte header of OS/2 1.x files is read (3-byte colour-table entries).
// 32-bit pixels with bit-field masks other than the plain byte layout are
// read through the masks. 64-bit pixels (linear light in signed 2.13 fixed
// point) come out as sRGB-encoded PF_BGRA16.

#include <cstdint>

#include "base/Types.h"

#include "graphics/images/BitmapStore.h"
#include "graphics/images/FastDIB.h"

class TStream;
class TDirectBitmap;

// 16-bit BMP words keep their file layout (blue in the low bits): 5-5-5 is
// PF_BMP555, 5-6-5 with bit fields PF_BMP565.
[[nodiscard]] bool LoadBitmapFileHeader(TStream* Stream, TBitmapFileHeader& Header);
[[nodiscard]] bool LoadBitmapInfoHeader(TStream* Stream, TBMInfoHeader& Header);
// A new bitmap or nil; Error, when given, gets what was wrong on a refusal
// ("unsupported compression 4", "bad header size 20"). FixAlpha: a 32-bit
// picture whose alpha bytes are all 0 is made opaque.
TDirectBitmap* LoadBitmap(TStream* Stream, bool FixAlpha, String* Error = nullptr);
TDirectBitmap* LoadIcoBitmap(TStream* Stream, String* Error = nullptr);

// The registered load function for ".bmp" and ".dib".
TBitmapStore* LoadBmpStore(TStream* Src, const String& FN, bool TakeOwnership, const TLoadFilter& AFilter);
