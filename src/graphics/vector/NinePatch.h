#pragma once
// Nine-patch images: a small picture with four border widths drawn at any
// size. Corners are copied unscaled, edges stretched along one direction and
// the centre in both, so skins keep crisp borders at every size.
//
// The grid of one axis from A0 to A1 with borders B0 and B1: lines A0,
// min(M, A0 + B0), max(M, A1 - B1), A1, where M = (A0 + B0 + A1 - B1) div 2
// limited to A0..A1; when the borders do not fit, both inner lines meet in
// the middle and the centre band vanishes. The same rule cuts the patch and
// the rectangle it is drawn into. Everything drawn blends over the target.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"

class TBitmap;
class TDirectBitmap;
class TImage;

enum T9PatchFlag : uint8_t {
  pf_monocenter = 1,  // the centre cell is one colour: drawn as a fill
};

struct T9Patch {
  TDirectBitmap* Bitmap = nullptr;  // PF_BGRA8, owned; nil for an empty patch
  TRect Rect = NullRect;            // (0, 0, width, height) of Bitmap
  TRect Borders = NullRect;         // the four border widths: left, top, right, bottom
  uint8_t Flags = 0;
};

using T9PatchArray = std::vector<T9Patch>;

struct T9PatchList {
  T9PatchArray Items;  // the length is the capacity: 4 first, then doubling
  int32_t Count = 0;
};

// One column (or row) of a stretched cell: two neighbouring source indexes
// and the 16-bit fraction between them.
struct T9PatchMap {
  int32_t S0 = 0;
  int32_t S1 = 0;
  int32_t Frac = 0;
};

// Frees the patch's bitmap and copies SrcRect of Src (any format) into a new
// PF_BGRA8 bitmap; sets pf_monocenter when the centre cell is not empty and
// all of one colour. Without a source the patch becomes empty.
void Init9PatchEx(T9Patch& Patch, TBitmap* Src, const TRect& SrcRect, int32_t Left, int32_t Top, int32_t Right,
                  int32_t Bottom);
void Init9Patch(T9Patch& Patch, TBitmap* Src, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
void Free9Patch(T9Patch& Patch);
// Reserves one more item and returns its index; the caller initialises it.
int32_t Alloc9PatchListItem(T9PatchList& List);
// Frees every item, last first; Count := 0.
void Free9PatchList(T9PatchList& List);
// Gives every pixel whose colour equals OldColors[i] (the first that
// matches) the colour NewColors[i], keeping its alpha. The pairs used are as
// many as the shorter array holds, limited further to Count when it is not 0.
void Replace9PatchColors(T9Patch& Patch, const TFColor* OldColors, int32_t OldCount, const TFColor* NewColors,
                         int32_t NewCount, int32_t Count);
// Draws the patch stretched into R (4-byte targets only), clipped to the
// bitmap, and in the Ex form also to Clip.
void Draw9PatchBitmap(TDirectBitmap* Dst, const TRect& R, const T9Patch& Patch);
void Draw9PatchBitmapEx(TDirectBitmap* Dst, const TRect& R, const TRect& Clip, const T9Patch& Patch);
// A new image (new reference) of W x H with the first Count patches (0: all)
// drawn over transparent pixels in order; nil when W or H is below 1.
TImage* Get9PatchImage(int32_t W, int32_t H, const T9Patch* Patches, int32_t PatchCount, int32_t Count,
                       const String& Name);
TImage* Get9PatchListImage(int32_t W, int32_t H, const T9PatchList& List);

// The four grid lines of one axis.
void Get9PatchGrid(int32_t A0, int32_t A1, int32_t B0, int32_t B1, int32_t Lines[4]);
