/*
 * Turns colours into text and back, mixes and premultiplies them, and builds, compares and merges
 * font descriptions. The integer-colour mixers unpack to TFColor, call the record mixers and pack
 * the result again, so both forms round alike. FColorAToByteStr and ByteStrToFColorA work as a
 * pair: the writer leaves out an alpha of 255 and the reader supplies it. The functions keep no
 * state of their own; RandomFColor draws on the shared generator.
 */
#include "graphics/core/ColorTypes.h"

#include <cmath>
#include <cstdio>

#include "base/ByteStringList.h"
#include "base/Random.h"
#include "base/UTF8.h"

namespace {
String AsciiToString(const char* S) {
  String R;
  // The step through uint8_t keeps a byte of 128 or more from being sign-extended where char is
  // signed.
  for (; *S; ++S) R.push_back(char16_t(uint8_t(*S)));
  return R;
}

// The division drops the fraction toward zero, so results lean to X: 10 and 9 at W = 128 give 10,
// while 9 and 10 give 9. W from 0 to 256 keeps the result between X and Y; outside that range the
// cast can wrap.
uint8_t Mix(int32_t X, int32_t Y, int32_t W) { return uint8_t(X + ((Y - X) * W) / 256); }
}  // namespace

String TFColor::ToHex() const {
  char Buf[8];
  std::snprintf(Buf, sizeof Buf, "%02X%02X%02X", R, G, B);
  return AsciiToString(Buf);
}

bool TFColorA::IsEqual(const TFColorA& C, bool TransparentEqual) const {
  if (TransparentEqual && A == 0 && C.A == 0) return true;
  return Value() == C.Value();
}

String TFColorA::ToHex() const {
  char Buf[12];
  std::snprintf(Buf, sizeof Buf, "%02X%02X%02X%02X", A, R, G, B);
  return AsciiToString(Buf);
}

TFColorA TFColorA::Premul() const {
  // The shift alone would turn 255 at alpha 255 into 254 (65025 shr 8), so opaque colours bypass
  // it.
  if (A == 255) return *this;
  if (A == 0) return CLA_BLACK;
  return {uint8_t((B * A) >> 8), uint8_t((G * A) >> 8), uint8_t((R * A) >> 8), A};
}

TFColorA TFColorA::DePremul() const {
  if (A == 0 || A == 255) return *this;
  const double K = 255.0 / A;
  auto Ch = [K](uint8_t V) {
    // A colour above its alpha passes 255 and must be capped before the cast: 200 at alpha 100
    // gives 510, stored as 255.
    const double X = std::nearbyint(V * K);
    return X > 255 ? uint8_t(255) : uint8_t(X);
  };
  return {Ch(B), Ch(G), Ch(R), A};
}

TFColor RandomFColor() {
  TFColor C;
  C.B = uint8_t(Random32() % 255);
  C.G = uint8_t(Random32() % 255);
  C.R = uint8_t(Random32() % 255);
  return C;
}

TFColorA RandomFColorA(uint8_t A) { return FColorToFColorA(RandomFColor(), A); }

TFColor MixFColors(const TFColor& C1, const TFColor& C2) {
  return {uint8_t((C1.B + C2.B) >> 1), uint8_t((C1.G + C2.G) >> 1), uint8_t((C1.R + C2.R) >> 1)};
}

TFColorA MixFColorsA(const TFColorA& C1, const TFColorA& C2) {
  return {uint8_t((C1.B + C2.B) >> 1), uint8_t((C1.G + C2.G) >> 1), uint8_t((C1.R + C2.R) >> 1),
          uint8_t((C1.A + C2.A) >> 1)};
}

TFColor MixFColorsEx(const TFColor& C1, const TFColor& C2, int32_t W) {
  return {Mix(C1.B, C2.B, W), Mix(C1.G, C2.G, W), Mix(C1.R, C2.R, W)};
}

TFColorA MixFColorsExA(const TFColorA& C1, const TFColorA& C2, int32_t W) {
  return {Mix(C1.B, C2.B, W), Mix(C1.G, C2.G, W), Mix(C1.R, C2.R, W), Mix(C1.A, C2.A, W)};
}

int32_t MixIntColors(int32_t I1, int32_t I2) { return FColorToInt(MixFColors(IntToFColor(I1), IntToFColor(I2))); }

int32_t MixIntColorsEx(int32_t I1, int32_t I2, int32_t W) {
  return FColorToInt(MixFColorsEx(IntToFColor(I1), IntToFColor(I2), W));
}

TFColorA PremulColor(const TFColorA& C) {
  if (C.A == 255) return C;
  if (C.A == 0) return CLA_TRANSPARENT;
  // Dividing by 255 can come out one higher than TFColorA::Premul: 255 at alpha 254 gives 254 here
  // and 253 there.
  return {uint8_t(C.B * C.A / 255), uint8_t(C.G * C.A / 255), uint8_t(C.R * C.A / 255), C.A};
}

TByteString FColorAToByteStr(const TFColorA& C, TStringColorFormat Format, bool WithAlpha) {
  char Buf[40];
  int N;
  switch (Format) {
    case cfHex:
      N = std::snprintf(Buf, sizeof Buf, "#%02X%02X%02X", C.R, C.G, C.B);
      break;
    case cfByteList:
      N = std::snprintf(Buf, sizeof Buf, "%d,%d,%d", C.R, C.G, C.B);
      break;
    default:
      N = std::snprintf(Buf, sizeof Buf, "%d", FColorAToInt(C));
      break;
  }
  // N is the length so far, so the alpha is written over the terminating zero. Red in cfHex is
  // "#FF0000" when opaque and "#FF0000,128" at alpha 128, which reads back as two items.
  if (WithAlpha && C.A < 255) N += std::snprintf(Buf + N, sizeof Buf - size_t(N), ",%d", C.A);
  return Data2ByteString(Buf, N);
}

namespace {
// "#" and hex digits, or a decimal integer; Default when the item is missing.
// IsHex tells which form was read.
int32_t ReadColorItem(const TCommaList& L, int32_t Index, int32_t Default, bool& IsHex) {
  int32_t Pos, Len;
  IsHex = false;
  if (!L.GetItemPos(Index, Pos, Len)) return Default;
  IsHex = L.Str.GetChar(Pos) == '#';
  if (IsHex) return L.Str.HexToIntDef(0, Pos + 1, Len - 1);
  return L.ToInt(Index, 0);
}
}  // namespace

TFColorA ByteStrToFColorA(const TByteString& S, const TFColorA& Default) {
  const TCommaList L = CommaList(S);
  const int32_t N = L.GetCount();
  if (N < 1 || N > 4) return Default;
  // The item count picks the form: one or two items mean a packed colour, three or four mean
  // separate channels. "255,128" is therefore integer colour 255, which is red, with alpha 128.
  if (N <= 2) {
    bool IsHex;
    const int32_t V = ReadColorItem(L, 0, 0, IsHex);
    // Hex text is written red first, so red sits in the high bits there.
    const TFColor C = IsHex ? FColor(uint8_t(V >> 16), uint8_t(V >> 8), uint8_t(V)) : IntToFColor(V);
    int32_t A = N == 2 ? ReadColorItem(L, 1, 255, IsHex) : 255;
    if (A > 255) A = 255;
    return FColorToFColorA(C, uint8_t(A));
  }
  return FColorA(uint8_t(L.ToInt(0, 0)), uint8_t(L.ToInt(1, 0)), uint8_t(L.ToInt(2, 0)),
                 uint8_t(L.ToInt(3, 255)));
}

TFColorA StringToFColorA(const String& Text) { return ByteStrToFColorA(StringToByteString(Text)); }

TFontColors FontColorsTransparent(const TFColor& Color) {
  // Each channel is judged alone: text 200,100,0 (red, green, blue) gets the background 0,255,255.
  auto Bk = [](uint8_t V) { return V < 128 ? uint8_t(255) : uint8_t(0); };
  return {Color, {Bk(Color.B), Bk(Color.G), Bk(Color.R)}, true};
}

TFontParams FontParams(const String& Name, float Size, TFontStyleSet Style, const TFontColors& Colors) {
  TFontParams P;
  P.Name = Name;
  P.Size = Size;
  P.Style = Style;
  P.Colors = Colors;
  return P;
}

bool IsEqualFontColors(const TFontColors& A, const TFontColors& B) {
  if (A.BkTransparent != B.BkTransparent || !A.Color.IsEqual(B.Color)) return false;
  // Two transparent backgrounds match whatever their BkColor holds.
  if (A.BkTransparent) return true;
  return A.BkColor.IsEqual(B.BkColor);
}

bool IsEqualFontMetricParams(const TFontParams& A, const TFontParams& B) {
  return A.Name == B.Name && A.Size == B.Size && A.Style == B.Style;
}

bool AssignFontParams(TFontParams& Dst, const TFontParams& Src, TFontParamSet Fields) {
  bool Changed = false;
  if ((Fields & FontParamBit(fp_Name)) && Dst.Name != Src.Name) {
    Dst.Name = Src.Name;
    Changed = true;
  }
  if ((Fields & FontParamBit(fp_Size)) && Dst.Size != Src.Size) {
    Dst.Size = Src.Size;
    Changed = true;
  }
  if ((Fields & FontParamBit(fp_Style)) && Dst.Style != Src.Style) {
    Dst.Style = Src.Style;
    Changed = true;
  }
  // Because IsEqualFontColors skips BkColor under transparent backgrounds, Dst keeps its old
  // BkColor when nothing else in the colours differs.
  if ((Fields & FontParamBit(fp_Color)) && !IsEqualFontColors(Dst.Colors, Src.Colors)) {
    Dst.Colors = Src.Colors;
    Changed = true;
  }
  return Changed;
}

namespace ColorTypes {
int32_t PixelFormat2Bpp(TPixelFormat F) {
  switch (F) {
    case pf_8: return 8;
    case pf_24: return 24;
    case pf_32: return 32;
    case pf_15: return 15;
    case pf_16: return 16;
  }
  return -1;
}

TPixelFormat Bpp2PixelFormat(int32_t Bpp) {
  switch (Bpp) {
    case 8: return pf_8;
    case 15: return pf_15;
    case 16: return pf_16;
    case 32: return pf_32;
    // 24 arrives here too, as does the -1 that PixelFormat2Bpp gives for an unknown format.
    default: return pf_24;
  }
}
}  // namespace ColorTypes
