#pragma once
// CPU pixel operations on row-table bitmaps: nearest resizing, halving into
// mip levels, box blurs, alpha compositing, colour effects, flips, turns and a
// tiled texture fill.
//
// Each operation is written for the byte layouts its name gives (8: one byte,
// 24: blue, green, red, 32: blue, green, red, alpha, 565: one 16-bit word). It
// checks the pixel sizes and the sizes it needs once on entry and refuses
// (false, nothing changed) bitmaps that do not fit, instead of running past a
// row. Operations that report progress call DoProgress of their first bitmap
// before each row (values from 0, growing by 1 / rows), stop at once when it
// answers false (rows done so far stay changed) and end with 1.0.

#include <cstdint>
#include <span>

#include "graphics/core/SysBitmap.h"

// Nearest neighbour: Dst filled from Src in 16.16 steps.
bool Bmp24_NearestResize(TSysBitmap* Src, TSysBitmap* Dst);
bool Bmp32_NearestResize(TSysBitmap* Src, TSysBitmap* Dst);
// 2 x 2 box blur inside R (cut to the bitmap), in place: each pixel with its
// right neighbour, then with the one below; the last column and row of each
// pass are left.
bool Bmp24_SimpleBlur(TSysBitmap* Bmp, const TRect& R);
bool Bmp32_SimpleBlur(TSysBitmap* Bmp, const TRect& R);
// Each pixel moved towards its right neighbour by Amount / 256.
bool Bmp24_HorSimpleBlur(TSysBitmap* Bmp, int32_t Amount);
// Dst (about half of Src; odd sizes give one more column or row) by the 3 x 3
// filter 1 2 1 / 2 4 2 / 1 2 1 centred on source pixel (2x, 2y), edges
// clamped.
bool Bmp8_MakeMipLevel(TSysBitmap* Src, TSysBitmap* Dst);
bool Bmp24_MakeMipLevel(TSysBitmap* Src, TSysBitmap* Dst);
bool Bmp32_MakeMipLevel(TSysBitmap* Src, TSysBitmap* Dst);

// Compositing of the block of Src at SrcPos onto DstRect, both clipped
// (GetCommonRect); false when nothing remains or the layouts do not fit.
// Straight alpha: d + a * (s - d) / 256, truncating.
bool BGRA8_To_BGR8_AlphaDraw(TSysBitmap* Dst, TSysBitmap* Src, const TRect& DstRect, const TPoint& SrcPos);
// Premultiplied source: s + (d * (255 - a)) shr 8.
bool BGRA8_To_BGR8_PremulAlphaDraw(TSysBitmap* Dst, TSysBitmap* Src, const TRect& DstRect, const TPoint& SrcPos);
// With an extra opacity from 0 to 256.
bool BGRA8_To_BGR8_AlphaDrawAlpha(TSysBitmap* Dst, TSysBitmap* Src, const TRect& DstRect, const TPoint& SrcPos,
                                  int32_t Opacity);
// "Over" with alpha on both sides (DrawFColorAToFColorA per pixel).
bool BGRA8_To_BGRA8_AlphaDraw(TSysBitmap* Dst, TSysBitmap* Src, const TRect& DstRect, const TPoint& SrcPos);
// "Over" through the process-wide blend table (built once on first use).
bool AlphaBmpTo32Bmp(TSysBitmap* Dst, int32_t DstX, int32_t DstY, int32_t W, int32_t H, TSysBitmap* Src,
                     int32_t SrcX, int32_t SrcY);
// Count pixels of Src composited over Dst (BGRA bytes) through the same
// table: source alpha 0 leaves, 255 (or destination alpha 0) copies.
void AlphaBlendRow32(uint8_t* Dst, const uint8_t* Src, int32_t Count);
// d + floor((s - d) * a / 256).
bool AlphaBmpTo24Bmp_LT(TSysBitmap* Dst, int32_t DstX, int32_t DstY, int32_t W, int32_t H, TSysBitmap* Src,
                        int32_t SrcX, int32_t SrcY);

// Src's pixels with alpha 255 (Dst at least Src's size).
bool BGR8_To_BGRA8(TSysBitmap* Src, TSysBitmap* Dst);
// (306 R + 601 G + 117 B) shr 10 into all three colours; alpha kept.
bool Bmp32_GrayScale(TSysBitmap* Bmp);
bool Bmp32_Sepia(TSysBitmap* Bmp);
// Colours to their average; alpha kept (Desaturate) or quartered (Disabled).
bool DesaturateAlphaBmp(TSysBitmap* Bmp);
bool SetDisabledAlphaBmp(TSysBitmap* Bmp);
// Dst = Table[Src] per pixel over Src's size; the table needs 256 entries.
bool BmpY8_ToR5G6B5(TSysBitmap* Src, TSysBitmap* Dst, std::span<const uint16_t> Table);
// Words with red in the high bits ("R5G6B5") widened, over Dst's size.
bool Bmp565_To_Bmp24(TSysBitmap* Src, TSysBitmap* Dst);

// Upside down, in place (any pixel size).
bool Bmp24RevertY(TSysBitmap* Bmp);
bool Bmp32RevertY(TSysBitmap* Bmp);
// Half turn, in place.
bool Bmp24_Rotate180(TSysBitmap* Bmp);
bool Bmp32_Rotate180(TSysBitmap* Bmp);
// Quarter turns into Dst, which is Src.Height wide and Src.Width high.
bool Bmp24_Rotate90CW(TSysBitmap* Src, TSysBitmap* Dst);
bool Bmp32_Rotate90CW(TSysBitmap* Src, TSysBitmap* Dst);
bool Bmp24_Rotate90CCW(TSysBitmap* Src, TSysBitmap* Dst);
bool Bmp32_Rotate90CCW(TSysBitmap* Src, TSysBitmap* Dst);

// Tiles TexRect of Texture over DstRect on a grid anchored at DstRect's
// corner, writing only inside ClipRect.
bool FillByTexture32WithClipRect(TSysBitmap* Dst, TSysBitmap* Texture, const TRect& DstRect, const TRect& TexRect,
                                 const TRect& ClipRect);
