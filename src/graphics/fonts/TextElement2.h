#pragma once
// The glyph-bearing text element of the font layer: a string laid out as one
// line, with every glyph's face, index, pen position, advance, ink box and
// outline, and carets and widths from the line's caret offsets. The glyph
// vectorizer makes it to turn text into outlines; the widget toolkit uses
// the image text element instead. One thread at a time.

#include <cstdint>
#include <vector>

#include "base/Types.h"
#include "graphics/text/TextElementEx.h"
#include "graphics/vector/Path.h"

class TFontFace;

class TTextElement2 : public TTextElementEx {
public:
  // Flag is not used.
  TTextElement2(const TFontParams& AFont, const String& AText, bool Flag);

  TFontFace* PlatformFont = nullptr;  // the cache's
  int32_t TextLength = 0;             // UTF-16 units of Text
  int32_t GlyphCount = 0;
  int32_t FontAscent = 0, FontDescent = 0, FontHeight = 0;
  String Text;
  std::vector<TGlyphInfo> GlyphInfos;
  std::vector<TPath> GlyphPaths;  // at each glyph's origin, y up
  std::vector<uint16_t> Glyphs;
  std::vector<int32_t> Offsets;   // TextLength + 1 rounded caret offsets
  TFontFace* PathFont = nullptr;  // the cache's; the last face of GetGlyphPath2
  String PathFontName;
  float PathFontSize = 0;

  void CreateFont();
  void ConvertFontStyle();
  void SetText(const String& AText);
  void InitGlyphInfo();

  TFontSize GetFontSize() override;
  TCaretPos GetCaretPos(int32_t Index) override;
  bool GetLigature(int32_t) override { return false; }
  int32_t GetUnderlineWidth() override { return 0; }
  int32_t GetUnderlinePos() override { return 0; }
  // Start counts from 0.
  int32_t GetWidthEx(int32_t Start, int32_t Count) override;
  TTextSize GetTextSize() override;
  TTextElement* Copy(int32_t Start, int32_t Count) override;
  int32_t GetGlyphCount() override { return GlyphCount; }
  void GetGlyphsInfo(int32_t Index, TGlyphInfo& Info) override;

  // The path of the last glyph whose code unit is Char; (0, 0) kind 0 when
  // there is none.
  TPath GetGlyphPath(uint16_t Char);
  // The outline of a glyph by face PostScript name, index and size, y up; the
  // placeholder (0, 0) kind 0, (Size, 0) kind 9 for one without outline.
  TPath GetGlyphPath2(const TGlyphID& ID);
  float GetSize() const { return Font.Size; }
  uint16_t GetGlyph(uint16_t Index) const;
};

// Appends the placeholder path of a glyph without outline: (0, 0) kind 0 and
// (Width, 0) kind 9.
void AddEmptyGlyphPath(TPath& Path, float Width);
