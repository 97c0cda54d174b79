#pragma once
// The font utilities over the font layer: metrics, widths with bearings,
// underline geometry and one line drawn into an image, at the font's size
// scaled to the screen (pixels per inch / 96). The glyph outlines are filled
// by the vector rasterizer, so a line gives the same pixels everywhere.

#include "graphics/text/FontUtils.h"

class TFontFace;

class TFTFontUtils : public TFontUtils {
public:
  // "default", 12, no style, black on white, transparent background.
  void GetDefFont(TFontParams& Font) override;
  // Ascent = ascent + descent, Descent = descent, Height = ascent + 2 x
  // descent (each rounded first): the box of RenderText's image.
  TFontSize GetFontSize(const TFontParams& Font) override;
  void GetUnderlineInfo(const TFontParams& Font, int32_t& Position, int32_t& Thickness) override;
  int32_t GetTextWidthEx(const TFontParams& Font, const String& Text, int32_t Start, int32_t Count,
                         int32_t& LeftBearing, int32_t& RightOverhang) override;
  TImage* RenderText(const TFontParams& Font, const String& Text, int32_t Start, int32_t Count,
                     TPoint& Offset) override;

  // The face and the pixel size a font request is drawn with.
  static TFontFace* FaceOf(const TFontParams& Font, float& PixelSize);
};

// Un-blends a pixel drawn in Text over Back into a colour with alpha.
void UnblendTextPixel(uint8_t* BGRA, const TFColor& Back, const TFColor& Text);
