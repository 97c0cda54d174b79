#pragma once
// A colour page: a square colour box (a palette) with a circle caret that
// marks two components, and beside it a vertical colour strip (a colour
// line) whose arrow caret sets the third, each inside a bevel.
//
// The colour dialog makes two pages, both cf_HSB: the hue page (strip
// fcp_Hue; the box runs saturation left to right and brightness bottom to
// top) and the brightness page (strip fcp_Brightness; the box runs hue and
// saturation). The page keeps these relations (F the palette's fixed value,
// v the strip caret's value, (x, y) the box caret in box pixels of W x H):
// - strip: F = 1 - v, except that on the hue page v <= 0 (the very top)
//   gives F = 0, so the top of the hue strip is red like its bottom;
// - box: the colour at (x, y) is the palette's at (x / W, 1 - y / H);
// - strip drawing: on the hue page the strip's two fixed values are 1 (pure
//   hues); on the brightness page the hue and saturation under the box
//   caret.
// Setting a colour runs inside BeginUpdate / EndUpdate, so the page sends
// no change for it; a move of either caret by the user sends a change
// event (1) with no data. Main thread only.

#include <cstdint>

#include "toolkit/colors/PaletteColors.h"
#include "toolkit/core/FrameControl.h"

class TFrameBevel;
class TFrameColorBoxCaret;
class TFrameColorLineEx;
class TFrameColorPalette;
class TFrameKivColorBar;

class TFrameColorPage : public TFrameControl {
public:
  TFrameColorPage(TDrawFrame* AFrame, TColorFormat Format, TFixedColorParam Strip);

  TFrameColorLineEx* Line = nullptr;  // the strip, vertical
  TFrameBevel* LineBevel = nullptr;
  TFrameKivColorBar* Bar = nullptr;  // inside Line
  TFrameColorPalette* Palette = nullptr;
  TFrameBevel* PaletteBevel = nullptr;  // clips; takes the mouse for the caret
  TFrameColorBoxCaret* Caret = nullptr;  // inside Palette
  int32_t UpdateCount = 0;
  bool UseColorManagement = false;

  // Sets the page from a colour outside an update, as the dialog does once
  // when it builds the page: the carets' changes come back into the page,
  // which then sends change events itself.
  void SetColor(const TFColorA& Color);
  // The colour in one model (hue in degrees, -1 for none; the rest 0..1);
  // true when the model is the page's format.
  bool SetRGB(const TFColor& Color);
  bool SetHSB(double H, double S, double B);
  bool SetHSL(double H, double S, double L);
  // Places the carets for three components of the page's format (cf_HSB:
  // hue in 0..1 of its range, saturation, brightness).
  void SetValues(double A, double B, double C);
  // The colour under the carets, alpha 255.
  TFColorA GetRGB();
  // Hue (degrees; the very top of the hue strip reads 360), saturation and
  // brightness under the carets.
  void GetHSB(double& H, double& S, double& B);
  TColorFormat GetColorFormat() const;
  TFixedColorParam GetFixedColor() const;
  void SetUseColorManagement(bool Value);

  void BeginUpdate() { ++UpdateCount; }
  void EndUpdate() {
    if (UpdateCount > 0) --UpdateCount;
  }
  bool IsUpdating() const { return UpdateCount > 0; }

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoAdjustSize(int32_t& W, int32_t& H) override;
  void DoAfterSetSize() override;
  int32_t GetRequiredWidth() override;
  int32_t GetRequiredHeight(int32_t W) override;

private:
  bool IsHuePage() const;
  // F for a strip value by the strip relation.
  double StripToFixed(double V) const;
  void PlaceCaret(double X, double Y);
};
