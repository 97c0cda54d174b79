#pragma once
// Bilinear affine drawing onto 24-bit and premultiplied 32-bit bitmaps. Each
// destination row is split into an interior, where all four source
// neighbours exist and a fixed-point run advances, and border pixels sampled
// one by one with neighbours clamped to the source. Pixels whose centres map
// outside the source are left alone; drawing is clipped to Rect and the
// destination. Reentrant.

#include <cstdint>

#include "base/BasicTypes.h"

struct TAffineParams;
class TSysBitmap;

// Bilinear drawing; Src is read by its format: 24-bit without alpha,
// premultiplied or straight 32-bit with it. Opacity below 1 draws nothing;
// above 255 counts as 255 (256 writes opaque border pixels exactly).
void DrawAffineBilinear_BmpToBmp24(const TAffineParams& Params, TSysBitmap* Dst, TSysBitmap* Src, const TRect& Rect,
                                   int32_t Alpha);
void DrawAffineBilinear_BmpToBmp32Premul(const TAffineParams& Params, TSysBitmap* Dst, TSysBitmap* Src,
                                         const TRect& Rect, int32_t Alpha);
