#pragma once
// Small routines shared by the slideshow side: version texts as numbers,
// random GUID texts, time texts, file-name cleaning, font-style texts,
// numbers as texts, and the hook that shows a project-loading error.

#include <cstdint>
#include <span>

#include "base/Types.h"

// Font style bits.
using TFontStyleSet = uint8_t;
inline constexpr TFontStyleSet fsBold = 1;
inline constexpr TFontStyleSet fsItalic = 2;
inline constexpr TFontStyleSet fsUnderline = 4;
inline constexpr TFontStyleSet fsStrikeOut = 8;

// Shows an error to the user (caption, message); does nothing until a
// module installs a procedure.
using TKivErrMessageProc = void (*)(const String& Caption, const String& Message);
extern TKivErrMessageProc KivErrMessage;

struct TKivRect {
  int32_t Left, Top, Right, Bottom;
};
struct TKivPoint {
  int32_t X, Y;
};
struct TSinglePoint {
  float X, Y;
};
TKivRect Rect2(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
TKivPoint Point2(int32_t X, int32_t Y);
TSinglePoint GetSinglePoint(float X, float Y);

// Reads up to Parts.size() dot-separated numbers; returns how many were read.
int32_t VersionStrToIntegers(const String& Text, std::span<int32_t> Parts);
// Major * 100 + minor ("12.0" 1200, "12.05" 1205, "9.123" 912).
int32_t VersionStrToInteger(const String& Text);
// A new random GUID as 36 upper-case characters without braces.
String CreateRandomGUID();
// "mm:ss.mmm" (minutes with at least two digits).
String TimeMsToStr(int32_t Ms);
void GetFormattedTime(int32_t Ms, int32_t& Minutes, int32_t& Seconds, int32_t& Milliseconds);
int32_t TimeToSeconds(int32_t Ms);
int32_t TimeToMS(int32_t Ms);
// The parent folder with a trailing '/' (a trailing '/' of Path ignored).
String GetUpLevelOfPath(const String& Path);
// ':', '?', '"', '\', '/', '|', '*', '>' and '<' become blanks, and are
// dropped at the first and last position.
String RemoveForbiddenSymbolsFromFN(const String& Name);
// A text of three characters or more loses a '"' at its start, then at its end.
String RemoveDoubleQuotas(const String& Text);
bool IsLatin1String(const String& Text);
TFontStyleSet StrToFontStyles(const String& Text);
String FontStylesToStr(TFontStyleSet Styles);
String FloatToStr2(double Value);
String FloatToStrDigits(double Value, int32_t Digits);
// The decimal number in the text; 0.0 for an empty text or one that is not
// a number.
double StrToFloat2(const String& Text);
