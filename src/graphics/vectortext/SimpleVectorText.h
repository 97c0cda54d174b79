#pragma once
// Vector text whose glyphs come straight from a vectorizer: one text element
// per line, outlines fetched from the vectorizer when a glyph is first asked
// for. Without an installed vectorizer every line stays without glyphs and
// the metrics are zero.

#include <cstdint>
#include <vector>

#include "graphics/vectortext/VectorText.h"

class TStringList;

class TSimpleVectorText : public TVectorText {
public:
  // One element per string of Lines in Font.
  TSimpleVectorText(const TFontParams& Font, TStringList* Lines);

  int32_t GetGlyphsCount(int32_t Line) override;
  TTextPartSize GetGlyphInfo(int32_t Line, int32_t Index, int32_t& X) override;
  TPath GetGlyphData(int32_t Line, int32_t Index) override;

  // False when no vectorizer was installed at creation.
  bool HasVectorizer() const { return Vectorizer != nullptr; }

protected:
  void Dispose() override;

private:
  TTextElementEx* GetElement(int32_t Line) const;

  TVectorizer* Vectorizer = nullptr;    // owned
  std::vector<TTextElementEx*> Lines;  // owned, one per line
};
