#pragma once
// Text elements shared by the paragraphs of one memo: a run's element
// depends only on its characters, the font and the direction it is laid
// out with, and words and spaces repeat, so an edit or a load shapes (and
// later draws) only texts not seen yet. Holds one reference per entry;
// forgets everything when asked for another font or when it grows past its
// limit. Main thread only.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/text/BiDiTypes.h"

class TTextElement;

class TMemoTextCache : public TRefObject {
public:
  static constexpr size_t MaxEntries = 16384;

  // A new reference to the element of Text in Font and Direction; nil when
  // none is kept.
  TTextElement* Find(const String& Text, const TFontParams& Font, TRunDirectionOverride Direction);
  // Keeps a reference of its own to Element (nil is ignored).
  void Put(const String& Text, const TFontParams& Font, TRunDirectionOverride Direction, TTextElement* Element);
  void Clear();
  size_t Count() const { return FItems.size(); }

protected:
  void Dispose() override;

private:
  bool SameFont(const TFontParams& Font) const;
  std::unordered_map<String, TTextElement*> FItems;  // key: direction, then the text
  TFontParams FFont;
  bool FHasFont = false;
};
