#pragma once
// Stretching a rectangle of one row-table bitmap onto a rectangle of another
// with bilinear filtering and 16-bit weights, replacing or drawing over the
// destination. The destination rectangle is clipped to its bitmap (column
// DstRect.Left + i always shows rectangle column i); source samples beyond
// the source bitmap or the source rectangle's right and bottom edges repeat
// the last usable column and row.
//
// Each function checks the pixel sizes its name gives (24: 3 bytes, 32: 4)
// and a source rectangle of at least 1 x 1; it refuses (false, nothing
// written) otherwise. A source rectangle that leaves no usable column or row
// draws nothing.

#include "graphics/core/SysBitmap.h"

bool Copy24Bilinear(TSysBitmap* Dst, TSysBitmap* Src, const TRect& DstRect, const TRect& SrcRect);
bool Copy32Bilinear(TSysBitmap* Dst, TSysBitmap* Src, const TRect& DstRect, const TRect& SrcRect);
// Writes Color instead wherever the interpolated alpha is 0.
bool Copy32BilinearEx(TSysBitmap* Dst, TSysBitmap* Src, const TRect& DstRect, const TRect& SrcRect,
                      const TFColorA& Color);
// The interpolated pixel drawn over the destination (DrawFColorAToFColorA).
bool Draw32Bilinear(TSysBitmap* Dst, TSysBitmap* Src, const TRect& DstRect, const TRect& SrcRect);
// The interpolated pixel drawn over a 24-bit destination by its alpha:
// d + (c - d) * a / 256, truncating; alpha 255 stores the colour.
bool Draw32To24Bilinear(TSysBitmap* Dst, TSysBitmap* Src, const TRect& DstRect, const TRect& SrcRect);
// The same limited to Clip: every pixel written is the one the whole draw
// writes there, so a changed area can be redrawn alone.
bool Draw32To24Bilinear(TSysBitmap* Dst, TSysBitmap* Src, const TRect& DstRect, const TRect& SrcRect,
                        const TRect& Clip);
// Src (32-bit) over Dst (24-bit) pixel for pixel with its top-left at
// (X, Y), limited to Clip, by the same rule: a picture stretched once into
// a bitmap of its drawn size and then drawn so gives the pixels the
// stretching draw gives.
bool Draw32To24(TSysBitmap* Dst, TSysBitmap* Src, int32_t X, int32_t Y, const TRect& Clip);
