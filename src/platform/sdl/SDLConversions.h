#pragma once
// Conversions between the system's own types (UTF-16 strings, integer
// rectangles and points, colours) and the floating-point geometry, UTF-8 text
// and 16-bit colour records the window layer exchanges with the platform.
// Nothing here keeps state.
//
// Trunc cuts toward zero; Nearest rounds to the nearest integer, halves to
// even.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"

// A platform rectangle: origin and size in doubles.
struct TNSRect {
  double X = 0, Y = 0, Width = 0, Height = 0;
};
struct TNSPoint {
  double X = 0, Y = 0;
};
// The 16-bit rectangle and point records of older platform interfaces.
struct TMacRect {
  int16_t Top = 0, Left = 0, Bottom = 0, Right = 0;
};
struct TMacPoint {
  int16_t V = 0, H = 0;
};
struct TRGBColor16 {
  uint16_t Red = 0, Green = 0, Blue = 0;
};

// (Left, Top, Right - Left, Bottom - Top); the origin is not flipped.
TNSRect RectToNSRect(const TRect& R);
// Left = Trunc(x), Top = Trunc(y), Right = Nearest(x + width),
// Bottom = Nearest(y + height).
TRect NSRectToRect(const TNSRect& R);
// All four edges Nearest.
void CGRectToRect(const TNSRect& R, TRect& T);
TNSRect RectToCGRect(const TRect& R);
TNSRect GetCGRect(float X, float Y, float W, float H);
// (Nearest(P.x + DX), Nearest(P.y + DY)).
TPoint CGPointToPoint(const TNSPoint& P, float DX, float DY);

void MoveRect(TRect& R, int32_t DX, int32_t DY);
// Equality of rectangles is the base library's IsEqualRects.

// The four bytes of C, most significant first; bytes below 32 become "_".
std::string FourCharToStr(int32_t C);
TPoint MacToPoint(const TMacPoint& P);
TRect MacRectToRect(const TMacRect& R);
TMacRect GetMacRect(uint16_t Left, uint16_t Top, uint16_t Width, uint16_t Height);
// Each edge cut to 16 bits.
TMacRect RectToMacRect(const TRect& R);
// Each 8-bit component C becomes C * 257, so 255 is 65535.
void ColorToMacColor(const TFColor& C, TRGBColor16& M);
void ColorToMacColor(const TFColorA& C, TRGBColor16& M);
// The older interfaces' style byte: bit 0 bold, bit 1 italic, bit 2
// underline; other bits are ignored.
TFontStyleSet QDToQzFontStyle(int8_t S);

// Platform text (UTF-8, nil allowed) to a UTF-16 string: empty for nil;
// characters beyond the BMP keep both surrogate units.
String SDLStringToStr(const char* S);
// A UTF-16 string as standard UTF-8 for the platform (surrogate pairs joined).
std::string StrToSDLString(const String& S);
