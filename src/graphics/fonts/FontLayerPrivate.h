#pragma once
// Private to the font layer's sources: the FreeType and HarfBuzz handles of a
// face, and the cache's lock. Never included by a header of ours.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "graphics/vector/Path.h"

#include "base/Types.h"

class TFontFace;

struct TFontFaceData {
  FT_Face Face = nullptr;
  hb_font_t* HbFont = nullptr;
  String PostScriptName;
  String FamilyName;
  String FileName;
  bool Bold = false;
  bool Italic = false;
  float CurrentSize = -1;  // the size FT_Face and HbFont are set to
  // Ink boxes by glyph and size (Valid false: no outline).
  struct TInkBox {
    float Left, Bottom, Right, Top;
    bool Valid;
  };
  std::unordered_map<uint64_t, TInkBox> InkBoxes;
  // Coverage masks of glyphs drawn at a quarter-pixel phase: Left and Top
  // place the mask from the glyph origin's whole pixel.
  struct TGlyphMask {
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    std::vector<uint8_t> Cover;  // Width x Height, 0 to 255
  };
  std::unordered_map<uint64_t, std::shared_ptr<const TGlyphMask>> Masks;
  // Outlines by glyph and size, as GetGlyphOutline appends them; emptied
  // when OutlineLimit are held.
  std::unordered_map<uint64_t, TPath> Outlines;
  static constexpr size_t OutlineLimit = 4096;
  static uint64_t GlyphSizeKey(uint32_t Glyph, float Size) {
    uint32_t Bits = 0;
    std::memcpy(&Bits, &Size, sizeof Bits);
    return uint64_t(Glyph) << 32 | Bits;
  }
};

// The cache's re-entrant lock.
std::recursive_mutex& FontCacheMutex();
// Sets Face (and its shaping font) to Size pixels; under the lock.
void SetFaceSize(TFontFaceData* D, float Size);
// The coverage mask of Glyph at Size with its origin at (PhaseX / 4,
// PhaseY / 4) within a pixel, filled by the vector rasterizer; made on first
// use and kept with the face (a face keeps at most a few thousand). Under the
// lock.
std::shared_ptr<const TFontFaceData::TGlyphMask> GetGlyphMask(TFontFace* Face, uint32_t Glyph, float Size, int PhaseX, int PhaseY);
