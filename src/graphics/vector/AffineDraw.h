#pragma once
// Affine drawing of bitmaps through a TAffineParams: a filled transformed
// rectangle and nearest-neighbour drawing onto 24-bit bitmaps (bilinear
// drawing: AffineBilinear.h).
//
// Only the first pixel of a run is mapped through
// the basis in floating point; the rest advance by a 16.16 fixed-point step.
// The integer part of a position is its upper 16 bits read unsigned, so
// negative positions count as far outside; sources are limited to 32767
// pixels per side. Pixels whose centres map outside the source are left
// alone. Drawing is clipped to Rect and to the destination. Reentrant.

#include <cstdint>

#include "base/BasicTypes.h"
#include "graphics/core/ColorTypes.h"

struct TAffineParams;
class TSysBitmap;

// Fills the transformed source rectangle cut to Rect: on 3-byte pixels alpha
// 0 draws nothing, 255 writes, others blend c + (d - c)(255 - a) / 256; on
// 4-byte pixels the whole colour is written whatever its alpha. Other pixel
// sizes are left alone.
void DrawAffineRect(const TAffineParams& Params, TSysBitmap* Bitmap, const TRect& Rect, const TFColorA& Color);
// Nearest-neighbour drawing of a 3- or 4-byte (straight alpha) Src onto the
// 3-byte Dst with an opacity of 1 to 255.
void DrawAffineNearest_BmpToBmp24(const TAffineParams& Params, TSysBitmap* Dst, TSysBitmap* Src, const TRect& Rect,
                                  int32_t Alpha);
