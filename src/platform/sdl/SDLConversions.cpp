/*
 * These functions convert by value and keep no state. Fractional coordinates pass through the two
 * helpers below, and which helper an edge uses decides the pixels a rectangle covers.
 */
#include "platform/sdl/SDLConversions.h"

#include <cmath>
#include <cstring>

#include "base/UTF8.h"
#include "graphics/core/ColorTypes.h"

namespace {
// nearbyint follows the current rounding mode; in the default one 2.5 gives 2 and 3.5 gives 4.
int32_t Nearest(double V) { return int32_t(std::nearbyint(V)); }
int32_t Trunc(double V) { return int32_t(std::trunc(V)); }
}  // namespace

TNSRect RectToNSRect(const TRect& R) {
  return {double(R.Left), double(R.Top), double(R.Right - R.Left), double(R.Bottom - R.Top)};
}

TRect NSRectToRect(const TNSRect& R) {
  // The far edges are rounded, not the size: X 1.6 with Width 2 gives Left 1 and Right 4, three
  // wide, where CGRectToRect gives 2 to 4.
  return {Trunc(R.X), Trunc(R.Y), Nearest(R.X + R.Width), Nearest(R.Y + R.Height)};
}

void CGRectToRect(const TNSRect& R, TRect& T) {
  T = {Nearest(R.X), Nearest(R.Y), Nearest(R.X + R.Width), Nearest(R.Y + R.Height)};
}

TNSRect RectToCGRect(const TRect& R) { return RectToNSRect(R); }

TNSRect GetCGRect(float X, float Y, float W, float H) { return {X, Y, W, H}; }

TPoint CGPointToPoint(const TNSPoint& P, float DX, float DY) {
  return {Nearest(float(P.X) + DX), Nearest(float(P.Y) + DY)};
}

void MoveRect(TRect& R, int32_t DX, int32_t DY) {
  R.Left += DX;
  R.Right += DX;
  R.Top += DY;
  R.Bottom += DY;
}

std::string FourCharToStr(int32_t C) {
  std::string S(4, '_');
  for (int I = 0; I < 4; ++I) {
    // The shifts run 24, 16, 8, 0, so 0x41420043 becomes "AB_C".
    const auto B = uint8_t(uint32_t(C) >> (24 - 8 * I));
    if (B >= 32) S[size_t(I)] = char(B);
  }
  return S;
}

TPoint MacToPoint(const TMacPoint& P) { return {P.H, P.V}; }

TRect MacRectToRect(const TMacRect& R) { return {R.Left, R.Top, R.Right, R.Bottom}; }

TMacRect GetMacRect(uint16_t Left, uint16_t Top, uint16_t Width, uint16_t Height) {
  // The record's order is top, left, bottom, right: Left 10, Top 20, Width 30, Height 40 gives
  // {20, 10, 60, 40}.
  return {int16_t(Top), int16_t(Left), int16_t(Top + Height), int16_t(Left + Width)};
}

TMacRect RectToMacRect(const TRect& R) {
  return {int16_t(R.Top), int16_t(R.Left), int16_t(R.Bottom), int16_t(R.Right)};
}

void ColorToMacColor(const TFColor& C, TRGBColor16& M) {
  // Multiplying by 257 repeats the byte in both halves, so 0x80 becomes 0x8080.
  M = {uint16_t(C.R * 257), uint16_t(C.G * 257), uint16_t(C.B * 257)};
}

void ColorToMacColor(const TFColorA& C, TRGBColor16& M) { ColorToMacColor(C.Color(), M); }

TFontStyleSet QDToQzFontStyle(int8_t S) {
  TFontStyleSet R = 0;
  if (S & 1) R |= FontStyleBit(fs_Bold);
  if (S & 2) R |= FontStyleBit(fs_Italic);
  if (S & 4) R |= FontStyleBit(fs_Underline);
  return R;
}

String SDLStringToStr(const char* S) {
  if (!S) return {};
  return SysPathToString(S);
}

std::string StrToSDLString(const String& S) { return StringToSysPath(S); }
