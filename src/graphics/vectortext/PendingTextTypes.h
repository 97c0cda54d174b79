#pragma once
// Glyph records shared with the text elements; replaced by the text
// element headers once they exist on this branch.

#include <cstdint>

#include "base/Types.h"
#include "graphics/core/ColorTypes.h"

struct TTextSize {
  int32_t Left = 0;
  int32_t Width = 0;
  int32_t Right = 0;
  int32_t Advance = 0;
};

struct TGlyphID {
  String Name;
  uint16_t Glyph = 0;
  float Size = 0;
};

struct TGlyphInfo {
  TGlyphID ID;
  TTextSize TextSize;
  TFontSize FontSize;
  int32_t X = 0;
};

class TTextElementEx;
