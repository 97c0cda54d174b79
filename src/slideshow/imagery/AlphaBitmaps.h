#pragma once
// CPU operations on 24-bit (blue, green, red) and 32-bit (blue, green, red,
// alpha) device-independent bitmaps: clipping of copies, compositing with
// alpha, grey and disabled looks, fills, premultiplication, recovery of an
// alpha channel from two renders, a 24-to-32-bit copy, and (second half)
// texture tiling, small blurs, bilinear scaling, a 2:1 reduction and the
// colour repair of transparent pixels.
//
// Rows: "memory rows" address DIB memory row y (the bottom line of a
// bottom-up DIB is row 0); "top-down rows" address line y from the top.
// Each routine says which it uses. Every routine refuses (false, or does
// nothing) a nil bitmap or one of the wrong bit count, and clips what it
// writes to the bitmap.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"

class TFastDIB;

// Copies are clipped to both bitmaps with GetCommonRect of the bitmaps
// (graphics/core/Bitmap.h).

// Src (32-bit) over Dst (24-bit): d + floor(a (s - d) / 256), memory rows;
// the _LT form with top-down rows in both.
bool AlphaDIBTo24DIB(TFastDIB* Dst, int32_t X, int32_t Y, int32_t W, int32_t H, TFastDIB* Src, int32_t SrcX,
                     int32_t SrcY);
bool AlphaDIBTo24DIB_LT(TFastDIB* Dst, int32_t X, int32_t Y, int32_t W, int32_t H, TFastDIB* Src, int32_t SrcX,
                        int32_t SrcY);
// GrayAlphaDIB of Src composited with AlphaDIBTo24DIB.
bool GrayAlphaDIBTo24DIB(TFastDIB* Dst, int32_t X, int32_t Y, int32_t W, int32_t H, TFastDIB* Src, int32_t SrcX,
                         int32_t SrcY);
// Src over Dst, both 32-bit, through the blend table, top-down rows.
bool AlphaDIBTo32DIB(TFastDIB* Dst, int32_t X, int32_t Y, int32_t W, int32_t H, TFastDIB* Src, int32_t SrcX,
                     int32_t SrcY);
void BlendLine32(TFColorA* Dst, const TFColorA* Src, uint32_t Count);
// Builds the process-wide blend table once (later calls return at once).
void CreateTable();

// New grey copies (the caller frees them), nil for a nil or non-32-bit Src.
TFastDIB* DesaturateAlphaDIB(TFastDIB* Src);   // (B + G + R) div 3
TFastDIB* GrayBrightAlphaDIB(TFastDIB* Src);   // (B + G + R) div 5 + 100
TFastDIB* GrayAlphaDIB(TFastDIB* Src);         // (B + G + R) div 12 + 128
// The same in place.
void DesaturateAlphaDIBEx(TFastDIB* DIB);
void GrayAlphaDIBEx(TFastDIB* DIB);
void SetDisabledAlphaDIBEx(TFastDIB* DIB);  // (B + G + R) div 3, alpha shr 2

// Fills of Rect (top-down rows), clipped to the bitmap.
bool FillDIB24Rect(TFastDIB* DIB, const TRect& Rect, const TFColor& Color);
bool FillDIB32Rect(TFastDIB* DIB, const TRect& Rect, const TFColorA& Color);
// c - trunc((c - k) Alpha / 256) per channel.
void FillDIB24RectAlpha(TFastDIB* DIB, const TRect& Rect, const TFColor& Color, int32_t Alpha);
void FillAlphaChannel(TFastDIB* DIB, const TRect& Rect, uint8_t Alpha);
void DIB32Opacity(TFastDIB* DIB, const TRect& Rect, uint8_t Opacity);
void AlphaChannelVisibility(TFastDIB* DIB, uint8_t Visibility);
// Colours premultiplied by alpha: (c a) shr 8, 0 for alpha 0.
void PrepareForAlphaWindows(TFastDIB* DIB);
// (IsEqualColors of the colour types compares blue, green and red.)
// Colour and alpha of a picture from its renders over white and over black.
void ExtractAlphaChannel(TFastDIB* Dst, TFastDIB* OverWhite, TFastDIB* OverBlack);
// Opaque where A equals B, else black with alpha 255 - A.red.
void ExtractAlphaBlackChannel(TFastDIB* Dst, TFastDIB* A, TFastDIB* B);
// Copies the block of Src (24-bit) to Dst (32-bit) with alpha 255.
bool DIB24To32DIB(TFastDIB* Dst, int32_t X, int32_t Y, int32_t W, int32_t H, TFastDIB* Src, int32_t SrcX,
                  int32_t SrcY);

// ---- Resampling and filters ----

// Tiles DstRect with TexRect of Texture, composited over Dst, the tiles
// shifted by Offset (top-down rows, both 32-bit).
void FillByTexture32(TFastDIB* Dst, TFastDIB* Texture, const TRect& DstRect, const TRect& TexRect,
                     const TPoint& Offset);
// The same inside ClipRect, the tiles where a fill of DstRect puts them.
void FillByTexture32WithClipRect(TFastDIB* Dst, TFastDIB* Texture, const TRect& DstRect, const TRect& TexRect,
                                 const TRect& ClipRect);
// Each pixel averaged with its right neighbour, then each memory row with
// the one before it (24 or 32 bits).
void SimpleBlur(TFastDIB* DIB);
// The vertical pass of SimpleBlur on a 24-bit bitmap, once or twice.
void AntiFlickerFilter(TFastDIB* DIB, bool Twice);
// Src scaled bilinearly to Dst's size (both 32-bit), 16.16 fixed point.
void BilinearAlpha32(TFastDIB* Src, TFastDIB* Dst);
// A half-size copy of a source area (kernel 1 2 1 / 2 4 2 / 1 2 1) into a
// destination area, top-down rows, 24 or 32 bits.
void Mip2x(TFastDIB* Dst, int32_t X, int32_t Y, int32_t W, int32_t H, TFastDIB* Src, int32_t SrcX, int32_t SrcY);
// Transparent pixels take the alpha-weighted colour of their visible
// neighbours (four, or eight with the direct ones counted twice).
void CorrectAlphaMask4(TFastDIB* DIB);
void CorrectAlphaMask8(TFastDIB* DIB);
