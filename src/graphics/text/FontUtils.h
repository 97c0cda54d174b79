#pragma once
// The font utilities: the one entry point to the text engine for text drawn
// as a picture (metrics, widths with bearings, underline geometry, one line
// rendered into an image), and the cached shadow of a caption.
//
// TFontUtils is abstract; the font layer installs its implementation at
// start-up (InstallFontUtils), and until then FontUtils() is nil and every
// user checks for that. Start and Count select characters Start .. Start +
// Count - 1 of a text, counting from 1 and clamped to the text.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"

class TImage;

class TFontUtils : public TRefObject {
public:
  // "Arial", 9, no style, black on white, transparent background.
  virtual void GetDefFont(TFontParams& Font);
  virtual TFontSize GetFontSize(const TFontParams& Font) = 0;
  // Position is negative below the baseline.
  virtual void GetUnderlineInfo(const TFontParams& Font, int32_t& Position, int32_t& Thickness) = 0;
  int32_t GetTextWidth(const TFontParams& Font, const String& Text, int32_t Start, int32_t Count);
  virtual int32_t GetTextWidthEx(const TFontParams& Font, const String& Text, int32_t Start, int32_t Count,
                                 int32_t& LeftBearing, int32_t& RightOverhang) = 0;
  // A new image of the characters drawn as one line (the caller owns it), or
  // nil; Offset is where its top-left lies relative to the run's origin.
  virtual TImage* RenderText(const TFontParams& Font, const String& Text, int32_t Start, int32_t Count,
                             TPoint& Offset) = 0;
};

// The installed font utilities; nil until InstallFontUtils.
TFontUtils* FontUtils();
// Takes over Utils (nil uninstalls), releasing the ones installed before.
// Installed utilities live for the process.
void InstallFontUtils(TFontUtils* Utils);

// FontUtils()->RenderText, or nil with a zero offset without font utilities.
TImage* RenderText(const TFontParams& Font, const String& Text, int32_t Start, int32_t Count, TPoint& Offset);

// Clamps Start .. Start + Count - 1 (from 1) to Text and answers the part.
String TextSubstring(const String& Text, int32_t Start, int32_t Count);

// A caption's blurred shadow image. A default record is a valid empty
// shadow; its owner calls Free before dropping it.
struct TTextShadow {
  String Text;
  TFontParams Font;
  TFColor Color;
  bool DoubleShadow = false;  // two more blur passes and a shifted offset
  TFontSize FontSize;
  int32_t Width = 0;
  TImage* Image = nullptr;  // owned
  TPoint Offset;            // of the image's top-left from the text's origin

  void SetText(const String& AText);
  void SetFont(const TFontParams& AFont);
  void SetColor(const TFColor& AColor);
  void SetDouble(bool Value);
  void Free();
  // Where to draw Image so that the text is centred in R.
  TPoint GetCenterOffs(const TRect& R) const;

private:
  void Rebuild();
};
