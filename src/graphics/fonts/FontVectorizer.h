#pragma once
// The glyph vectorizer of the font layer: strings laid out by the
// glyph-bearing text element, outlines by face PostScript name, glyph index
// and size (unhinted, y turned down), and the metrics vector text needs. The
// underline values are the face's own at the font's size, whether or not a
// window exists.

#include <cstdint>

#include "graphics/vectortext/Vectorizer.h"

class TTextElement2;

class TFontVectorizer : public TVectorizer {
public:
  // A new TTextElement2 for the whole of Text; Start and Count are not used.
  TTextElementEx* AllocText(const TFontParams& Font, const String& Text, int32_t Start, int32_t Count) override;
  // The outline at the glyph's origin in pixels of ID.Size, y down; a glyph
  // without outline gives (0, 0) kind 0, (ID.Size, 0) kind 9.
  bool GetGlyph(const TGlyphID& ID, TPath& Path) override;
  // Ascent and descent rounded at Font.Size; underline position (negative
  // below the baseline) and thickness of the face at Font.Size, rounded.
  TFontMetrics GetFontMetrics(const TFontParams& Font) override;
  // Every face the layer opens is scalable: true.
  bool TrueTypeCheck(const TFontParams& Font) override;

protected:
  void Dispose() override;

private:
  // Holder of the outline face cache; made on the first GetGlyph.
  TTextElement2* Element = nullptr;
};

// A new TFontVectorizer; what InstallFontServices puts into ALLOCVECTORIZER.
TVectorizer* AllocFontVectorizer();
