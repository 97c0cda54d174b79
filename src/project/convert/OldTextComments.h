#pragma once
// Text comments of pre-5.0 projects: the measurement of a block of text
// lines, the old comment settings of [main] ("opt_" keys) or of a slide, and
// the "TextComment" block the old-project reader writes into a slide (a later
// rung of the ladder turns it into a "Text" block with "IsComment").
//
// Measurements go through the installed glyph vectorizer (ALLOCVECTORIZER);
// without one every size is 0. Nothing here writes an infinite or undefined
// number: a quotient whose divisor measures 0 is left out and the plain
// default written instead.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "ini/Forward.h"
#include "slideshow/imagery/TextProducer.h"

// What GetTextSize measures.
struct TInParams {
  TFontParams Font;           // name, size and style; colours unused
  std::vector<String> Lines;  // none: a size of 0 x 0
  int32_t LineSpacing = 0;    // added between two lines, at the doubled font size
  TTextAlign Align = ta_Center;
};

struct TOutParams {
  TSize Size;              // the block in pixels of the font size
  int32_t HalfHeight = 0;  // half the height of one line "Wg" at the doubled size
};

// Font sizes of old projects as the converter takes them: a size beyond
// MaxOldFontSize (no text of a show comes near it; a damaged file's
// 999999999) is cut to it, so that no measurement in pixels leaves 32 bits.
// A size of 0, below 0 or NaN is the default size (DefaultFontSize), said
// by TellDefaultFontSize.
inline constexpr double MaxOldFontSize = 1000;
float OldFontSize(double Size);

// The lines measured at twice the font size: width the widest line's
// advance div 2, height the line heights and the spacings between them
// div 2. Lines beyond the text layout limits (TextLayoutMaxLines,
// TextLayoutMaxChars) measure as a slide draws them: their first lines and
// characters.
TOutParams GetTextSize(TInParams Params);

// The old comment settings as the old-project reader carries them.
struct TOldCommentParams {
  TInParams Text;
  float ShadowSize = 0;
  int32_t ShadowSpreadIndex = 0;
  TFColor ShadowColor{};
  double ShadowOpacity = 100;  // percent
  bool ShadowEnabled = false;
  double ShadowAngle = 45;     // degrees
  double ShadowDistance = 0;
  TFColor TextColor{};
  bool SimpleBlur = false;
};

// The comment macros of "opt_setcommentstyle" 0 to 4; empty for any other.
String DefaultCommentMacro(int32_t Style);

// Reads the comment settings of Section: the project's "opt_" keys of [main]
// (SlideMode false), or a slide's own keys. In project mode DefComment and
// CommentOffset are set (the offset in percent of half the show width of
// WorkSize) and the "Comment_" keys of [main] written; in slide mode both
// are left alone.
void ReadCommentParams(TIniFile* Ini, const String& Section, TOldCommentParams& Params, int32_t& CommentAnchor,
                       float& CommentOffset, const TSize& WorkSize, bool SlideMode, String& DefComment);

// Creates (as Name:"TextComment", written in full) or updates the slide's
// comment block. L is the line height in percent of the show height, A the
// show's aspect (width / height).
void WriteTextCommentObject(TIniList* Slide, int32_t CommentAnchor, const TOldCommentParams& Params, bool Full,
                            bool KeepText, const String& Name, float CommentOffset, float L, float A);
