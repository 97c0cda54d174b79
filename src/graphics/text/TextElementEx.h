#pragma once
// Text elements with access to their glyphs, for the vector text.

#include <cstdint>

#include "base/Types.h"
#include "graphics/text/TextElement.h"

// A glyph by the font that holds it, its index there and the font size.
struct TGlyphID {
  String Name;  // PostScript name of the font
  uint16_t Glyph = 0;
  float Size = 0;
  bool operator==(const TGlyphID&) const = default;
};

struct TGlyphInfo {
  TGlyphID ID;
  TTextSize TextSize;  // of the glyph
  TFontSize FontSize;  // of the glyph's ink above and below the baseline
  int32_t X = 0;       // pen position in the run
};

class TTextElementEx : public TTextElement {
public:
  using TTextElement::TTextElement;

  virtual int32_t GetGlyphCount() = 0;
  virtual void GetGlyphsInfo(int32_t Index, TGlyphInfo& Info) = 0;
};
