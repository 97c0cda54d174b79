#pragma once
// Text comments: the caption block of a slide, an object block of type
// "Text" whose "IsComment" reads true. Here they are found, copied, read,
// written and drawn. Every operation takes a nil list as "no comment" and
// reports nothing; missing keys read their defaults.

#include <cstdint>
#include <vector>

#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "ini/Forward.h"
#include "slideshow/imagery/KivTextTypes.h"
#include "slideshow/imagery/TextProducer.h"

class TStringList;

class TSysBitmap;

// The nine old position names, in TTextCommentAlign order ("Left-Top" ...
// "Center"), and the three line alignments ("Left", "Center", "Right").
extern const char16_t* const TEXTPOSITIONS[9];
extern const char16_t* const TEXTALIGNS[3];

struct TTextCommentParams {
  TTextParams Text;             // font name, style, alignment, line spacing, colour (alpha unused)
  std::vector<String> Lines;
  TTextProducer* Producer = nullptr;  // borrowed; nil: GetCommentBitmap makes one through ALLOCTEXTPRODUCER
  float ShadowSize = 0;         // the shadow's softness
  int32_t ShadowSpreadIndex = 0;
  TFColor ShadowColor{};
  bool ShadowEnabled = false;
  double ShadowAngle = 45;      // degrees
  double ShadowDistance = 0;    // percent of the line height
  double ShadowOpacity = 100;   // percent
};

// The first "Text" block with "IsComment" true among List's children, a
// match inside a child found first; "KeyPoint" blocks are not searched. A
// later match on the same level replaces one found deeper in an earlier
// child. Nil for a nil list or no match.
TIniObject* FindTextCommentObject(TIniList* List);
// The destination's comment block takes over all of the source's and gets a
// new GUID; nothing when either side has none.
void CopyComment(TIniList* Source, TIniList* Dest);
// The lines of List's comment block ("Text" unescaped, one pair of quotes
// removed); cleared, and left empty without a block.
void GetTextFromTextComment(TIniList* List, std::vector<String>& Lines);
// Creates or updates List's comment block (Name:"Text"). A new block is
// always written in full. Full also writes the shadow, colour, font and
// placement keys and scales the key point to the line height L (percent of
// the show height); otherwise an existing block's key points are rescaled to
// the new lines. Without KeepText "Text" becomes the lines, escaped.
void CommentToIniFile(TIniList* List, TTextCommentAlign Anchor, const TTextCommentParams& Params, bool Full,
                      bool KeepText, const String& Name, float Offset, float L);
// Draws the lines and, when enabled, their shadow into Bitmap (BGR8 or
// BGRA8) at the line height L percent of Size.cy, the shadow moved by
// ShadowDistance percent of the line height along ShadowAngle. Draws nothing
// when no line has text, or while no text producer is installed (said once
// on stderr).
void GetCommentBitmap(const TTextCommentParams& Params, float L, const TSize& Size, TSysBitmap* Bitmap);

// The key points of a comment block (direct "KeyPoint" children) rescaled
// by the ratio of the new lines' height to the height of its stored "Text",
// both laid out in its "FontName", "FontStyle" and "LineSpacing". Nothing
// when the stored text measures no height.
void ScaleTextComment(TIniList* Comment, const std::vector<String>& Lines);
void ScaleTextComment(TIniList* Comment, TStringList* NewLines);
// The same for a comment replaced by NewComment: each text is laid out, as
// stored, in its own comment's font and line spacing; NewComment's key
// points are rescaled.
void ScaleTextCommentEx(TIniList* OldComment, TIniList* NewComment);

// ---- pieces shared with the old-format readers ----
// The first direct child of type "KeyPoint" (case ignored), else a new
// "KeyPoint1":"KeyPoint"; "Time" 0, "Origin" "SlideBegin", "Angle" 0,
// "Opacity" 100 written.
TIniObject* CommentKeyPoint(TIniList* Block);
// "Position" and "CenterPos" of Anchor moved inwards by Offset, in 16-digit
// floats.
void WriteCommentPlacement(TIniList* KeyPoint, TTextCommentAlign Anchor, float Offset);
// Red, green and blue as integers joined by ",".
String ColorToRGBText(const TFColor& C);
// The line alignment of the text: position of Text in TEXTALIGNS, case
// ignored; Default when absent or different.
TTextAlign TextAlignOf(const String& Text, TTextAlign Default);
