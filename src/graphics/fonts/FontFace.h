#pragma once
// A face of the font layer: one face of one font file, opened once for the
// process and shared by every thread. Sizes are in pixels; metrics are the
// face's own, scaled and unrounded. Each operation takes the font cache's
// lock; hold a TFontLock around several calls that must see one state.

#include <cstdint>
#include <memory>

#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/geometry/FloatTypes.h"

struct TPath;
struct TFontFaceData;

struct TFaceMetrics {
  float Ascent = 0;              // above the baseline
  float Descent = 0;             // below the baseline, positive
  float UnderlinePos = 0;        // negative below the baseline
  float UnderlineThickness = 0;
};

class TFontFace : public TRefObject {
public:
  // Takes over Data; made by the font cache only.
  explicit TFontFace(TFontFaceData* AData);
  ~TFontFace() override;

  const String& PostScriptName() const;
  const String& FamilyName() const;
  const String& FileName() const;
  bool IsBold() const;
  bool IsItalic() const;

  TFaceMetrics GetMetrics(float Size);
  // The glyph of a Unicode code point; 0 (.notdef) when the face lacks it.
  uint32_t GetGlyphIndex(uint32_t CodePoint);
  bool HasChar(uint32_t CodePoint) { return GetGlyphIndex(CodePoint) != 0; }
  int32_t GetGlyphCount();
  // The unhinted advance at Size.
  float GetGlyphAdvance(uint32_t Glyph, float Size);
  // Appends the unhinted outline at Size pixels, y up: a move (kind 0) per
  // contour, lines (1), conic control points (2, then the end point), cubic
  // control points (3, 3, then the end point) and a close item (9, at the
  // contour's last point). False when the glyph cannot be loaded; a glyph
  // without outline (a space) appends nothing.
  bool GetGlyphOutline(uint32_t Glyph, float Size, TPath& Path);
  // The outline's exact box at Size, y up; false for a glyph without one.
  bool GetGlyphInkBox(uint32_t Glyph, float Size, TFloatRect& Box);

  TFontFaceData* Data() const { return FData.get(); }

private:
  std::unique_ptr<TFontFaceData> FData;
};
