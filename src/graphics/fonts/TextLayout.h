#pragma once
// One line of text laid out in a face: split into runs by the bidirectional
// levels and by font coverage (characters the face lacks go to the closest
// installed face that has them), each run shaped, the runs in visual order.
// Positions are in pixels from the line's origin, unrounded.

#include <cstdint>
#include <vector>

#include "base/Types.h"
#include "graphics/text/BiDiTypes.h"

class TFontFace;

struct TLayoutGlyph {
  TFontFace* Face = nullptr;  // the face that draws it (the cache's)
  uint32_t Glyph = 0;
  int32_t Cluster = 0;        // string index (from 0) of its first code unit
  float X = 0;                // pen position, offset included
  float Y = 0;                // vertical offset, y up
  float Advance = 0;
};

struct TLayoutRun {
  TFontFace* Face = nullptr;
  int32_t Start = 0;   // string index from 0
  int32_t Count = 0;
  uint16_t Level = 0;  // odd: right to left
  int32_t FirstGlyph = 0;
  int32_t GlyphCount = 0;
  float X = 0;
  float Width = 0;
};

class TTextLayout {
public:
  // Lays out the whole of Text; Direction resolves the levels.
  void Layout(TFontFace* Face, float Size, const String& Text, TRunDirectionOverride Direction);

  std::vector<TLayoutRun> Runs;      // visual order
  std::vector<TLayoutGlyph> Glyphs;  // visual order
  std::vector<float> Carets;         // Length + 1 caret offsets by string position
  float Width = 0;                   // the sum of the advances
};
