#pragma once
// The colour models of the colour pickers: which component a palette holds
// fixed (or a colour line varies), the colour at a point of a palette, and
// the preset colours of the colour dialog.
//
// Component values are Doubles in 0..1 of the component's range: red,
// green and blue become bytes round(v x 255) (halves to even) clamped to
// 0..255; a hue below 0 means no hue (-1, a grey), otherwise v x 360;
// saturation, brightness and lightness are clamped to 0..1.

#include <array>
#include <cstdint>

#include "graphics/core/ColorTypes.h"

enum TColorFormat : int32_t { cf_RGB, cf_HSB, cf_HSL };

// fcp_Alpha exists for completeness; no palette or line accepts it.
enum TFixedColorParam : int32_t {
  fcp_Red,
  fcp_Green,
  fcp_Blue,
  fcp_Alpha,
  fcp_Hue,
  fcp_Saturation,
  fcp_Brightness,
  fcp_Lightness
};

// cf_RGB offers red, green and blue; cf_HSB hue, saturation and brightness;
// cf_HSL hue, saturation and lightness.
bool IsColorParamOffered(TColorFormat Format, TFixedColorParam Param);
// The component a format falls back to for the fixed one of a palette
// (blue, brightness, lightness) and for the varying one of a line (red,
// hue, hue).
TFixedColorParam DefPaletteFixedColor(TColorFormat Format);
TFixedColorParam DefLineChangedColor(TColorFormat Format);

// 0..1 to a byte, halves to even, clamped.
uint8_t ColorUnitToByte(double V);
// 0..1 to degrees: below 0 -1, from 1 on 360.
double ColorUnitToHue(double V);
double ClampColorUnit(double V);

// The three components of a point by the axis table below: red, green and
// blue bytes (as whole numbers) when Fixed is one of them, else hue in
// degrees, saturation and brightness or lightness. With HueWraps a hue of
// 1 or more gives 0 (as colour lines read it), else 360 (as palettes do).
// A colour line passes its varying component as Fixed, its value as Value
// and its two fixed values as X and Y. fcp_Alpha gives zeros.
struct TColorComponents {
  double A = 0, B = 0, C = 0;
};
TColorComponents GetColorComponents(TFixedColorParam Fixed, double X, double Y, double Value, bool HueWraps);

// The colour of the palette point (X, Y) (0..1 each, Y counted upwards)
// whose fixed component holds Value. The axes: cf_RGB fixing red runs green
// along x and blue along y, fixing green red and blue, fixing blue red and
// green; a fixed hue runs saturation and brightness (lightness); a fixed
// saturation hue and brightness (lightness); a fixed brightness or
// lightness hue and saturation. A fixed brightness always uses HSB and a
// fixed lightness HSL; a fixed hue or saturation follows the format (HSB
// for cf_HSB, else HSL). A fixed red, green or blue gives the RGB point in
// any format; fcp_Alpha gives black.
TFColor GetPaletteRGB(double X, double Y, TColorFormat Format, TFixedColorParam Fixed, double Value);

// The colour at a palette point and its hue (degrees, -1 for greys),
// saturation and brightness. False, with the outputs untouched, for a
// combination the palette does not offer.
bool GetPaletteColorEx(TColorFormat Format, TFixedColorParam Fixed, double X, double Y, double Value,
                       TFColor& Color, double& H, double& S, double& B);

// The 48 preset colours (8 columns by 6 rows, entry i at column i mod 8,
// row i div 8) as integer colours: red in the low byte, then green, then
// blue.
extern const std::array<int32_t, 48> CCOLORLIST;
