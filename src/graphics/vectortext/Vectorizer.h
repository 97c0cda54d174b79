#pragma once
// The glyph vectorizer: the platform-neutral door through which vector text
// and the glyph cache get glyphs as outlines. A vectorizer lays out a string
// into a glyph-bearing text element, hands out the outline of one glyph named
// by font name, glyph index and size, and reports the font metrics vector
// text needs. ALLOCVECTORIZER makes the installed implementation (nil while
// none is installed); the caller owns and frees what it gets. A vectorizer is
// used by one thread at a time.

#include <cstdint>

#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/vector/Path.h"
#include "graphics/text/TextElementEx.h"

struct TFontMetrics {
  int32_t Ascent = 0;   // pixels, rounded
  int32_t Descent = 0;  // pixels, rounded
  float UnderlinePos = 0;        // unscaled pixels; zero without a window
  float UnderlineThickness = 0;  // likewise
  float Reserved5 = 0;
  float Reserved6 = 0;
};

// The size a text element sets a font of no size at (0, below 0, or not a
// number), and the line that says so: "Use default font size" on standard
// output, as the text element has always written it, and (once a process) in
// the program's log.
inline constexpr float DefaultFontSize = 12.0f;
void TellDefaultFontSize();

class TVectorizer : public TRefObject {
public:
  // A new element (owned by the caller) for the whole of Text in Font; Start
  // and Count are not used (callers pass 1 and the length).
  virtual TTextElementEx* AllocText(const TFontParams& Font, const String& Text, int32_t Start, int32_t Count) = 0;
  // The outline of the glyph at its own origin, in pixels of ID.Size, y down.
  // True when the path has items.
  virtual bool GetGlyph(const TGlyphID& ID, TPath& Path) = 0;
  virtual TFontMetrics GetFontMetrics(const TFontParams& Font) = 0;
  // False for a font the vectorizer cannot outline; the cached vector text
  // then lays out in "Arial".
  virtual bool TrueTypeCheck(const TFontParams& Font) = 0;
};

using TAllocVectorizerFunc = TVectorizer* (*)();
// Returns a new vectorizer or nil; nil until a text layer installs one.
extern TAllocVectorizerFunc ALLOCVECTORIZER;
