#pragma once
// Colour records, their text forms and the font description records.
//
// TFColor is 24-bit (bytes blue, green, red), TFColorA 32-bit (blue, green,
// red, alpha: the 32-bit value 0xAARRGGBB on this little-endian machine) and
// TFColor16 has four 16-bit channels in the same order. An integer colour (the
// form FColorToInt writes and settings store) holds red in bits 0-7, green in
// 8-15 and blue in 16-23. Premultiplying and blending divide by 256 unless a
// function says 255.

#include <bit>
#include <cstdint>

#include "base/ByteString.h"
#include "base/Types.h"

struct TFColor {
  uint8_t B = 0;
  uint8_t G = 0;
  uint8_t R = 0;

  uint8_t* Bytes() { return &B; }
  const uint8_t* Bytes() const { return &B; }
  bool IsEqual(const TFColor& C) const { return B == C.B && G == C.G && R == C.R; }
  // Six upper-case hex digits red, green, blue; no prefix.
  String ToHex() const;
  bool operator==(const TFColor&) const = default;
};
static_assert(sizeof(TFColor) == 3);

struct TFColorA {
  uint8_t B = 0;
  uint8_t G = 0;
  uint8_t R = 0;
  uint8_t A = 0;

  uint8_t* Bytes() { return &B; }
  const uint8_t* Bytes() const { return &B; }
  TFColor Color() const { return {B, G, R}; }
  // 0xAARRGGBB.
  uint32_t Value() const { return std::bit_cast<uint32_t>(*this); }
  static TFColorA FromValue(uint32_t V) { return std::bit_cast<TFColorA>(V); }
  // Both alphas 0 count as equal when TransparentEqual; otherwise all bytes.
  bool IsEqual(const TFColorA& C, bool TransparentEqual) const;
  // Eight upper-case hex digits alpha, red, green, blue.
  String ToHex() const;
  // Alpha 255 unchanged; alpha 0 gives opaque black (CLA_BLACK), not a
  // transparent pixel; otherwise each colour v * a shr 8.
  TFColorA Premul() const;
  // Alpha 0 or 255 unchanged; otherwise each colour the nearest integer to
  // v * 255 / a (at most 255).
  TFColorA DePremul() const;
  bool operator==(const TFColorA&) const = default;
};
static_assert(sizeof(TFColorA) == 4);

struct TFColor16 {
  uint16_t B = 0;
  uint16_t G = 0;
  uint16_t R = 0;
  uint16_t A = 0;

  uint64_t Value() const { return std::bit_cast<uint64_t>(*this); }
  bool IsEqual(const TFColor16& C, bool TransparentEqual) const {
    if (TransparentEqual && A == 0 && C.A == 0) return true;
    return Value() == C.Value();
  }
  bool operator==(const TFColor16&) const = default;
};
static_assert(sizeof(TFColor16) == 8);

// Constants, given as red, green, blue.
inline constexpr TFColor CL_RED{0, 0, 255};
inline constexpr TFColor CL_GREEN{0, 255, 0};
inline constexpr TFColor CL_GREENDARK{0, 128, 0};
inline constexpr TFColor CL_BLUE{255, 0, 0};
inline constexpr TFColor CL_BLACK{0, 0, 0};
inline constexpr TFColor CL_WHITE{255, 255, 255};
inline constexpr TFColor CL_GRAY{128, 128, 128};
inline constexpr TFColor CL_YELLOW{0, 255, 255};
inline constexpr TFColor CL_NAVY{128, 0, 0};
inline constexpr TFColorA CLA_RED{0, 0, 255, 255};
inline constexpr TFColorA CLA_GREEN{0, 255, 0, 255};
inline constexpr TFColorA CLA_BLUE{255, 0, 0, 255};
inline constexpr TFColorA CLA_GRAY{128, 128, 128, 255};
inline constexpr TFColorA CLA_BLACK{0, 0, 0, 255};
inline constexpr TFColorA CLA_WHITE{255, 255, 255, 255};
inline constexpr TFColorA CLA_YELLOW{0, 255, 255, 255};
inline constexpr TFColorA CLA_NAVY{128, 0, 0, 255};
inline constexpr TFColorA CLA_TRANSPARENT{0, 0, 0, 0};

// ---- Construction and conversion --------------------------------------------

inline TFColor FColor(uint8_t R, uint8_t G, uint8_t B) { return {B, G, R}; }
inline TFColorA FColorA(uint8_t R, uint8_t G, uint8_t B, uint8_t A) { return {B, G, R, A}; }
inline TFColorA FColorToFColorA(const TFColor& C, uint8_t A) { return {C.B, C.G, C.R, A}; }
inline TFColor FColorAToFColor(const TFColorA& C) { return {C.B, C.G, C.R}; }
inline TFColorA Transparent(const TFColorA& C) { return {C.B, C.G, C.R, 0}; }
// Alpha A when below 255, else 255.
inline TFColorA ChangeAlpha(const TFColorA& C, int32_t A) {
  return {C.B, C.G, C.R, A < 255 ? uint8_t(A) : uint8_t(255)};
}
inline int32_t FColorToInt(const TFColor& C) { return int32_t(C.B) << 16 | int32_t(C.G) << 8 | C.R; }
// Bits above 23 are ignored.
inline TFColor IntToFColor(int32_t I) { return {uint8_t(I >> 16), uint8_t(I >> 8), uint8_t(I)}; }
inline int32_t FColorAToInt(const TFColorA& C) { return FColorToInt(C.Color()); }
inline TFColorA IntToFColorA(int32_t I, uint8_t A) { return FColorToFColorA(IntToFColor(I), A); }
// Colour channels from the process-wide generator, each 0 to 254.
TFColor RandomFColor();
TFColorA RandomFColorA(uint8_t A);
inline TFColor InvertFColor(const TFColor& C) { return {uint8_t(255 - C.B), uint8_t(255 - C.G), uint8_t(255 - C.R)}; }
inline TFColorA InvertFColorA(const TFColorA& C) {
  return {uint8_t(255 - C.B), uint8_t(255 - C.G), uint8_t(255 - C.R), C.A};
}
inline bool IsEqualColors(const TFColor& A, const TFColor& B) { return A.IsEqual(B); }
inline bool IsEqualColors(const TFColorA& A, const TFColorA& B) { return A.B == B.B && A.G == B.G && A.R == B.R; }
inline bool IsEqualColorsA(const TFColorA& A, const TFColorA& B, bool TransparentEqual) {
  return A.IsEqual(B, TransparentEqual);
}

// ---- Mixing and blending ---------------------------------------------------------

// (x + y) shr 1 per channel.
TFColor MixFColors(const TFColor& C1, const TFColor& C2);
TFColorA MixFColorsA(const TFColorA& C1, const TFColorA& C2);
// x + ((y - x) * W) div 256 per channel (truncating): W = 0 gives C1, 256 C2.
TFColor MixFColorsEx(const TFColor& C1, const TFColor& C2, int32_t W);
TFColorA MixFColorsExA(const TFColorA& C1, const TFColorA& C2, int32_t W);
int32_t MixIntColors(int32_t I1, int32_t I2);
int32_t MixIntColorsEx(int32_t I1, int32_t I2, int32_t W);
// Alpha 255 unchanged, alpha 0 CLA_TRANSPARENT, otherwise v * a div 255.
TFColorA PremulColor(const TFColorA& C);

// Premultiplied Src over premultiplied Dst, in place.
inline void DrawPremulFColorA(TFColorA& Dst, const TFColorA& Src) {
  const int32_t SA = Src.A;
  if (SA == 0) return;
  const int32_t Inv = 255 - SA;
  if (Inv == 0 || Dst.A == 0) {
    Dst = Src;
    return;
  }
  Dst.B = uint8_t(Src.B + ((Inv * Dst.B) >> 8));
  Dst.G = uint8_t(Src.G + ((Inv * Dst.G) >> 8));
  Dst.R = uint8_t(Src.R + ((Inv * Dst.R) >> 8));
  Dst.A = uint8_t(Src.A + ((Inv * Dst.A) >> 8));
}

// Straight-alpha Src over straight-alpha Dst, in place. Shifts of negative
// values round toward minus infinity.
inline void DrawFColorAToFColorA(TFColorA& Dst, const TFColorA& Src) {
  const int32_t SA = Src.A;
  if (SA == 0) return;
  const int32_t DA = Dst.A;
  if (SA == 255 || DA == 0) {
    Dst = Src;
    return;
  }
  if (DA == 255) {
    Dst.B = uint8_t(Dst.B + ((SA * (Src.B - Dst.B)) >> 8));
    Dst.G = uint8_t(Dst.G + ((SA * (Src.G - Dst.G)) >> 8));
    Dst.R = uint8_t(Dst.R + ((SA * (Src.R - Dst.R)) >> 8));
    return;
  }
  const int32_t Out = DA + SA - ((SA * DA) >> 8);
  const int32_t K = 65536 / Out;
  auto Ch = [&](int32_t D, int32_t S) {
    const int32_t T = D * DA;
    return uint8_t((int64_t((S - (T >> 8)) * SA + T) * K) >> 16);
  };
  Dst.B = Ch(Dst.B, Src.B);
  Dst.G = Ch(Dst.G, Src.G);
  Dst.R = Ch(Dst.R, Src.R);
  Dst.A = Out < 255 ? uint8_t(Out) : uint8_t(255);
}

// ---- Text forms ---------------------------------------------------------------------

enum TStringColorFormat : uint8_t { cfInt, cfHex, cfByteList };

// cfInt: decimal FColorToInt; cfHex: "#RRGGBB"; cfByteList: "r,g,b"; then
// ",alpha" when WithAlpha and alpha is below 255.
TByteString FColorAToByteStr(const TFColorA& C, TStringColorFormat Format, bool WithAlpha);
// One or two items: "#RRGGBB" or an integer colour, then an optional alpha;
// three or four: red, green, blue and an optional alpha. No items or more than
// four give Default.
TFColorA ByteStrToFColorA(const TByteString& S, const TFColorA& Default);
inline TFColorA ByteStrToFColorA(const TByteString& S) { return ByteStrToFColorA(S, CLA_TRANSPARENT); }
TFColorA StringToFColorA(const String& Text);

// ---- Font records -------------------------------------------------------------------

enum TFontStyle : uint8_t { fs_Bold, fs_Italic, fs_Underline, fs_StrikeOut };
// Bit n set for style n.
using TFontStyleSet = uint8_t;
inline constexpr TFontStyleSet FontStyleBit(TFontStyle S) { return TFontStyleSet(1u << S); }

enum TFontParam : uint8_t { fp_Name, fp_Size, fp_Style, fp_Color };
using TFontParamSet = uint8_t;
inline constexpr TFontParamSet FontParamBit(TFontParam P) { return TFontParamSet(1u << P); }
inline constexpr TFontParamSet AllFontParams = 0x0F;

struct TFontColors {
  TFColor Color;    // text
  TFColor BkColor;  // background
  bool BkTransparent = false;
};

struct TFontParams {
  String Name;
  float Size = 0;
  TFontStyleSet Style = 0;
  TFontColors Colors;
};

// Metrics filled by the font utilities; the last three stay zero.
struct TFontSize {
  int32_t Ascent = 0;
  int32_t Descent = 0;
  int32_t Height = 0;
  int32_t Reserved1 = 0;
  int32_t Reserved2 = 0;
  int32_t Reserved3 = 0;
  bool operator==(const TFontSize&) const = default;
};
inline constexpr TFontSize NULLFONTSIZE{};

// Bold 1, italic 2, underline 4, strike-out 8; other bits ignored.
inline int32_t FontStyles2Int(TFontStyleSet S) { return S & 0x0F; }
inline TFontStyleSet FontStyleIntValue2FontStyles(int32_t I) { return TFontStyleSet(I & 0x0F); }
inline TFontColors FontColors(const TFColor& Color, const TFColor& BkColor, bool BkTransparent) {
  return {Color, BkColor, BkTransparent};
}
// A contrasting background (255 where the text channel is below 128, else 0),
// marked transparent.
TFontColors FontColorsTransparent(const TFColor& Color);
TFontParams FontParams(const String& Name, float Size, TFontStyleSet Style, const TFontColors& Colors);
bool IsEqualFontColors(const TFontColors& A, const TFontColors& B);
bool IsEqualFontMetricParams(const TFontParams& A, const TFontParams& B);
inline bool IsEqualFontColorParams(const TFontParams& A, const TFontParams& B) {
  return IsEqualFontColors(A.Colors, B.Colors);
}
inline bool IsEqualFonts(const TFontParams& A, const TFontParams& B) {
  return IsEqualFontMetricParams(A, B) && IsEqualFontColorParams(A, B);
}
// Copies each selected field that differs; true when anything was copied.
bool AssignFontParams(TFontParams& Dst, const TFontParams& Src, TFontParamSet Fields);

// ---- Old bit-depth names ------------------------------------------------------------

namespace ColorTypes {
// Bit depths by name; a separate, older notion than the pixel format objects.
enum TPixelFormat : uint8_t { pf_8, pf_24, pf_32, pf_15, pf_16 };
// 8, 24, 32, 15, 16; -1 for any other value.
int32_t PixelFormat2Bpp(TPixelFormat F);
// 8, 15, 16, 32 by name; every other count pf_24.
TPixelFormat Bpp2PixelFormat(int32_t Bpp);
}  // namespace ColorTypes
