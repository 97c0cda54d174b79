#pragma once
// Testing and repairing alpha channels of 32-bit pictures (bytes blue, green,
// red, alpha), in place: all-zero alpha, colour masks without alpha,
// premultiplied data, and pictures composited over black and over white.
//
// Like the other bitmap operations these refuse (false, nothing changed)
// bitmaps of other pixel sizes; those that report progress follow the same
// convention (DoProgress before each row, stop on false).

#include <array>
#include <cstddef>
#include <cstdint>

#include "graphics/core/SysBitmap.h"

// Alpha of every pixel in R (cut to the bitmap); progress per row, no final
// report.
bool Bmp32_FillAlpha(TSysBitmap* Bmp, const TRect& R, uint8_t Alpha);
// When every alpha byte (of R) is 0, all pixels (of R) become opaque.
bool Bmp32_CorrectAlpha(TSysBitmap* Bmp);
bool Bmp32_CorrectAlphaRect(TSysBitmap* Bmp, const TRect& R);
// False for no bitmap; true for a format without alpha; otherwise whether
// every alpha is 255.
bool IsOpaqueBitmap(TSysBitmap* Bmp);
// Alpha becomes max(B, G, R); greys become white, other colours are pushed
// towards white by how far their channels lie apart.
bool RestoreAlphaChannelByRGB(TSysBitmap* Bmp);
// A 24-bit colour mask to a picture with alpha (same sizes): alpha is the
// largest channel (at least 1); colours become white for a grey mask, else
// c * 255 div alpha.
bool BGR8Mask_To_BGRA8Mask(TSysBitmap* Src, TSysBitmap* Dst);
// Whether the alpha channel holds no information (all 0 or all 255); IsGray
// tells whether every pixel is grey. False at the first partial alpha.
bool NeedCorrectBGRA8Mask(TSysBitmap* Bmp, bool& IsGray);
bool CorrectBGRA8Mask(TSysBitmap* Bmp, bool IsGray);
// Whether all visible pixels share one colour (also when none is visible).
bool NeedEmulateIgnoreColorMaskBug(TSysBitmap* Bmp);
// Every colour white, alpha kept.
bool EmulateIgnoreColorMaskBug(TSysBitmap* Bmp);

// Alpha recovered from the picture composited over black (Dst, 32 bits) and
// over white (Src, 24 bits): colours become straight, pixels of alpha 0
// become Transparent. W, H: the block from the corner (default Dst's size).
bool RestoreAlpha(TSysBitmap* Dst, TSysBitmap* Src, int32_t W, int32_t H, const TFColorA& Transparent);
bool RestoreAlpha(TSysBitmap* Dst, TSysBitmap* Src, const TFColorA& Transparent);
// The same alpha, colours left premultiplied; alpha 0 gives four zero bytes.
bool RestoreAlphaPremul(TSysBitmap* Dst, TSysBitmap* Src, int32_t W, int32_t H);
bool RestoreAlphaPremul(TSysBitmap* Dst, TSysBitmap* Src);
// Premultiplied colours made straight; alpha 0 gives Transparent.
bool RestorePremulAlpha(TSysBitmap* Bmp, const TFColorA& Transparent);
// Whether some alpha is non-zero; AllZero tells whether every byte is 0.
bool IsAlphaEnabled(TSysBitmap* Bmp, bool& AllZero);
// All zero: filled with Transparent; some alpha: RestorePremulAlpha; else
// false and nothing changes.
bool IsPremulCorrected(TSysBitmap* Bmp, const TFColorA& Transparent);

// 256 entries: 256, then 65280 div i; (c * DivTable[a]) div 256 approximates
// c * 255 / a. Built at compile time.
inline constexpr std::array<int32_t, 256> DivTable = [] {
  std::array<int32_t, 256> T{};
  T[0] = 256;
  for (int32_t I = 1; I < 256; ++I) T[size_t(I)] = 65280 / I;
  return T;
}();

// Mixes Count bytes: B + (Alpha * (A - B)) div 256 (truncating), Alpha from
// 0 (all B) to 256 (all A), whole groups of four bytes in two lanes of a
// 32-bit word at a time (a lane may differ by one from the byte formula).
using TMixBytesAlphaProc = void (*)(uint8_t* Dst, const uint8_t* A, const uint8_t* B, int32_t Count, int32_t Alpha);
extern TMixBytesAlphaProc MixBytesAlpha;
void MixBytesAlphaDefault(uint8_t* Dst, const uint8_t* A, const uint8_t* B, int32_t Count, int32_t Alpha);
