#pragma once
// Writing and reading text identifiers: the long form ("Text: " and ten fields joined by
// ":": font name, scale, origin shift x and y, style words, alignment, scale
// correction, line spacing, the animation flag and the lines text) and the
// short form ("VectTxt2: " font name, style words, lines text) that names a
// text's glyph references inside a show. The lines text is a double-quoted
// list of lines joined by CR LF, with upper-case runs marked by "<" and ">".
// Numbers are written fixed-point ("." whatever the locale) without trailing
// zeros. Nothing here raises: unreadable numbers take their defaults, unknown
// style words are ignored, missing fields leave the record as it was.

#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "slideshow/imagery/TextProducer.h"

class TStringList;

// The long identifier of Lines (already marked) in Params; the colour is not
// carried.
String TxtParamsToString(TStringList* Lines, const TTextParams& Params, const TTextTransformParams& Transform);
// "VectTxt2: " + the font's name and style words + the lines text.
String TextParamsToShortIdent2(TStringList* Lines, const TFontParams& Font);
// A double quote, the lines joined by CR LF, a double quote; nothing escaped.
String Strings2Str(TStringList* Lines);
// "Bold", "Italic", "Underline", "StrikeOut" for the members, joined by ",".
String ToStyle(TFontStyleSet Style);
// The font's name, ":" and its style words.
String GenerateFontID(const String& FontName, TFontStyleSet Style);
// The default font parameters (size 72) with the name and style of Params.
TFontParams TextParamsToFontParams(const TTextParams& Params);
// A new list (the caller's) of Lines with every run of upper-case characters
// enclosed in "<" and ">" and every literal "<" or ">" doubled.
TStringList* MarkUpperCase(TStringList* Lines);

// Fills Params, Transform and appends the lines from a long identifier;
// callers fill Params with DEFTEXTPARAMS first. The colour is never set.
void StringToTextParams(const String& ID, TStringList* Lines, TTextParams& Params, TTextTransformParams& Transform);
// Sets Font's name and style and appends the lines of a short identifier.
void ShortIdentToTextParams(const String& Short, TStringList* Lines, TFontParams& Font);
// "VectTxt2: " + fields 1, 5 and 10 of the long identifier, unchanged.
String LongIdentToShortIdent(const String& ID);
// Appends the lines of a lines text (one pair of enclosing quotes removed).
void Str2Strings(const String& Text, TStringList* Lines);
// The styles named by the words joined by ","; other words are ignored.
TFontStyleSet StringToFontStyle(const String& Words);
// The text with its upper-case markers resolved.
String UnmarkUpperCase(const String& S);
