#pragma once
// Vector text: a block of lines held as glyph outlines with their metrics,
// independent of any pixel resolution. TVectorText owns the layout
// arithmetic (glyph sizes refined from the outline, line sizes, the raster
// and bitmap size of the block at a scale and line spacing, the ink box and
// the shift of each line); descendants supply the glyphs (directly from a
// vectorizer, or replayed from the glyph cache).
//
// Scale is the factor from the font's pixels to output pixels; Spacing is the
// extra line spacing: each gap between two lines grows by line height x
// Spacing / 200. Lines and glyphs count from 0. A vector text is built once
// and then read by one thread at a time; its lazy caches are not locked.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/RefObject.h"
#include "graphics/geometry/FloatTypes.h"
#include "graphics/vector/Path.h"
#include "graphics/vectortext/Vectorizer.h"

struct TTextPartSize {
  TTextSize TextSize;
  TFontSize FontSize;
};

// One glyph of a line: its sizes, pen position and outline (own origin, y
// down). The glyphs of a text that have the same outline share one copy: a
// text of many letters holds each letter's outline once, not once a letter.
class TGlyphInfoEx : public TRefObject {
public:
  TTextPartSize PartSize;
  int32_t X = 0;
  std::shared_ptr<const TPath> Outline;  // never nil once made

  const TPath& Path() const { return *Outline; }
};

using TGlyphInfoLine = std::vector<TGlyphInfoEx*>;

enum TTextLineFlag : uint8_t { tli_Glyphs = 1, tli_Size = 2 };

struct TTextLineInfo {
  TTextPartSize Size;
  uint8_t Flags = 0;  // TTextLineFlag bits; tli_Size marks Size as computed
};

class TVectorText : public TRefObject {
public:
  TVectorText(const TFontMetrics& AMetrics, int32_t ALineCount);

  // The cached glyph object, made on first request; nil outside the lines or
  // glyphs. Owned by the text.
  TGlyphInfoEx* GetGlyphInfoEx(int32_t Line, int32_t Index);
  // The line's size, computed once; zeros outside the lines.
  TTextPartSize GetLineSize(int32_t Line);
  double GetFontHeight(double Scale) const;
  // Vertical offset of Line from the first line.
  float GetLineShift(int32_t Line, double Scale, float Spacing) const;
  TFloatSize GetRasterSize(double Scale, float Spacing, float& Ascent, float& Descent, float& LeftOverhang,
                           float& RightOverhang);
  // Whole-pixel size of a bitmap that holds the block with a 1-pixel border.
  TFloatSize GetBmpSize(double Scale, float Spacing);
  // Where the block lies inside that bitmap.
  TFloatRect GetBlackBox(double Scale, float Spacing);

  int32_t GetLineCount() const { return LineCount; }
  const TFontMetrics& GetMetrics() const { return Metrics; }

  virtual TTextPartSize GetGlyphInfo(int32_t Line, int32_t Index, int32_t& X) = 0;
  // A new path (the caller's copy).
  virtual TPath GetGlyphData(int32_t Line, int32_t Index) = 0;
  virtual int32_t GetGlyphsCount(int32_t Line) = 0;

  // Bytes of the distinct outlines the text's glyph objects hold.
  size_t OutlineBytes() const;

protected:
  void Dispose() override;
  void ClearGlyphInfo();

  std::vector<TGlyphInfoLine> GlyphInfoLines;
  // The outlines of the glyph objects by a hash of their items; equal ones
  // are one.
  std::unordered_multimap<uint64_t, std::shared_ptr<const TPath>> Outlines;
  std::vector<TTextLineInfo> LineInfos;
  int32_t LineCount = 0;
  TFontMetrics Metrics;
};

// Saturating conversions for sizes taken from outlines of any origin: NaN
// gives 0, values beyond the 32-bit range the nearest limit.
int32_t VectorTextTrunc(double V);
int32_t VectorTextCeil(double V);
// Nearest, halves to even.
int32_t VectorTextRound(double V);
