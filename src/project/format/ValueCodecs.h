#pragma once
// Text forms of project values: Booleans, floats, comma lists of numbers
// (sizes, points, rectangles, 3-D points, colours), font style words, bar
// lists, integer lists and the "TextWithSize:" identifier of a generated text
// image.
//
// These forms are a contract between every writer and reader of a project,
// so they never depend on the process locale: the decimal point is always
// '.'. No codec raises or reports an error of its own: an unreadable value
// gives the documented default.
//
// Comma-list readers take exactly their number of items or return the whole
// default; an item that does not parse takes the default's component. Items
// are not trimmed at their end (a blank after a number spoils the item),
// while leading blanks and one sign are accepted.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Forward.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/geometry/FloatTypes.h"
#include "ini/Forward.h"

// A slide's base times in milliseconds from its start ("ScaleTimes"):
// SlideTime is where the outgoing transition begins, EffectTime where the
// incoming one ends, NextEffectTime the length of the outgoing one; the slide
// ends at SlideTime + NextEffectTime.
struct TBaseSlideTimes {
  int32_t SlideTime = 0;
  int32_t EffectTime = 0;
  int32_t NextEffectTime = 0;
  bool operator==(const TBaseSlideTimes&) const = default;
};

// True when the whole text reads as a 32-bit integer by the byte-string
// number grammar (leading blanks, one sign, decimal digits); Value is set
// only then.
bool TryReadInt32(const String& Text, int32_t& Value);
bool TryReadInt32(const TByteString& Text, int32_t& Value);

// "1" or "0".
String Bool2Str_(bool Value);
// True exactly for the text "1".
bool Str2Bool_(const String& Text);
// Fixed point with at most six decimals, trailing zeros and a bare point
// dropped, never an exponent: 0.5, 100, 0.333333, -2.25, 0.
String Float2Str_(double Value);
// Reads old locale-dependent float texts: the first ',' or '.' is the point
// and at most three characters after it are kept (3,14159 gives 3.141);
// 0 when the kept text does not parse.
float Str2Float_(const String& Text);

// Clears List and adds the non-empty names of a '|' list in order; returns
// how many were added.
int32_t ReadVertLineList(const String& Text, TStringList* List);
// Position (from 0) of the first entry equal to Name (case counts), or -1.
int32_t GetPosInVertLineList(const String& Name, const String& Text);

// A nil item reads as an empty value.
TSize ReadSize(const TIniItem* Item, const TSize& Default);
TPoint ReadPoint(TIniList* List, const String& Key, const TPoint& Default);
TFloatPoint ReadFloatPoint(TIniList* List, const String& Key, const TFloatPoint& Default);
T3DPoint Read3DPoint(const TIniItem* Item, const T3DPoint& Default);
TFloatRect ReadFloatRect(const TIniItem* Item, const TFloatRect& Default);
TBaseSlideTimes ReadBaseSlideTimes(const TIniItem* Item, const TBaseSlideTimes& Default);
// "SlideTime,EffectTime,NextEffectTime".
String BaseSlideTimes2Str(const TBaseSlideTimes& Times);
// Colour text; the alpha of the text is dropped.
TFColor ReadRGB(const TIniItem* Item, const TFColor& Default);
TFColorA ReadRGBA(const TIniItem* Item, const TFColorA& Default);
// Union of the styles named by the words "Bold", "Italic", "Underline",
// "StrikeOut" (exact case); other words are ignored. Default is not
// consulted: a missing or empty value gives the empty set.
TFontStyleSet ReadFontStyle(const TIniItem* Item, TFontStyleSet Default);
// The same for the old words "fsBold", "fsItalic", "fsUnderline",
// "fsStrikeOut" of the named item; they are never written.
TFontStyleSet ReadOldFontStyle(TIniList* List, const String& Key, TFontStyleSet Default);
// The current words of the set joined by ',' in bit order; empty for none.
String FontStyle2Str(TFontStyleSet Style);
// Red from bits 0-7, green 8-15, blue 16-23; bits 24-31 ignored.
TFColor IntToColor(int32_t Value);
// Comma list with trailing repeats of the last value written once:
// [1,2,3,3,3] gives 1,2,3 and [5,5] gives 5; empty for an empty array.
String IntsToString(const std::vector<int32_t>& Values);
// "TextWithSize:" cx ":" cy ":" Text.
String TextAndSize2String(const String& Text, const TSize& Size);
// Splits a text-with-size identifier (the first 13 characters are taken as
// the prefix unchecked). A size field that is missing leaves that component
// of Size as it was; one that does not parse gives 0. The text may contain
// ':' and is empty with fewer than three fields.
String String2TextAndSize(const String& Ident, TSize& Size);
