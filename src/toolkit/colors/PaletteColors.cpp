/*
 * Turns positions on a colour palette into colours and holds the preset colour table.
 * GetColorComponents maps the two axes and the fixed value, all in 0..1, to the three components
 * of a colour model; GetPaletteRGB and GetPaletteColorEx build on it and convert the result to
 * RGB. The latter also reports hue, saturation and brightness, and refuses a parameter that the
 * format does not offer.
 */
#include "toolkit/colors/PaletteColors.h"

#include <algorithm>
#include <cmath>

#include "graphics/core/ColorUtils.h"

namespace {

// The preset table as written: #RRGGBB, row by row.
constexpr uint32_t PresetRGB[48] = {
    0xFF8080, 0xFFFF80, 0x80FF80, 0x00FF80, 0x80FFFF, 0x0080FF, 0xFF80C0, 0xFF80FF,  //
    0xFF0000, 0xFFFF00, 0x80FF00, 0x00FF40, 0x00FFFF, 0x0080C0, 0x8080C0, 0xFF00FF,  //
    0x804040, 0xFF8040, 0x00FF00, 0x008080, 0x004080, 0x8080FF, 0x800040, 0xFF0080,  //
    0x800000, 0xFF8000, 0x008000, 0x008040, 0x0000FF, 0x0000A0, 0x800080, 0x8000FF,  //
    0x400000, 0x804000, 0x004000, 0x004040, 0x000080, 0x000040, 0x400040, 0x400080,  //
    0x000000, 0x808000, 0x808040, 0x808080, 0x408080, 0xC0C0C0, 0x400040, 0xFFFFFF,
};

constexpr std::array<int32_t, 48> MakeColorList() {
  std::array<int32_t, 48> L{};
  for (size_t I = 0; I < L.size(); ++I) {
    const uint32_t C = PresetRGB[I];
    // Swaps red and blue, so that red ends up in the lowest byte: 0xFF8040 becomes 0x4080FF.
    L[I] = int32_t(((C >> 16) & 0xFF) | (C & 0xFF00) | ((C & 0xFF) << 16));
  }
  return L;
}

// HSB for a fixed brightness, HSL for a fixed lightness, the format's model
// for a fixed hue or saturation.
bool UsesHSL(TColorFormat Format, TFixedColorParam Fixed) {
  if (Fixed == fcp_Brightness) return false;
  if (Fixed == fcp_Lightness) return true;
  // The RGB format therefore also takes HSL here.
  return Format != cf_HSB;
}

TFColor ValuesToColor(bool HSL, const TColorComponents& V) {
  TFColor C;
  if (HSL)
    HSL2RGB(V.A, V.B, V.C, C);
  else
    HSB2RGB(V.A, V.B, V.C, C);
  return C;
}

}  // namespace

const std::array<int32_t, 48> CCOLORLIST = MakeColorList();

bool IsColorParamOffered(TColorFormat Format, TFixedColorParam Param) {
  switch (Format) {
    case cf_RGB: return Param == fcp_Red || Param == fcp_Green || Param == fcp_Blue;
    case cf_HSB: return Param == fcp_Hue || Param == fcp_Saturation || Param == fcp_Brightness;
    case cf_HSL: return Param == fcp_Hue || Param == fcp_Saturation || Param == fcp_Lightness;
  }
  return false;
}

TFixedColorParam DefPaletteFixedColor(TColorFormat Format) {
  switch (Format) {
    case cf_HSB: return fcp_Brightness;
    case cf_HSL: return fcp_Lightness;
    case cf_RGB: break;
  }
  return fcp_Blue;
}

TFixedColorParam DefLineChangedColor(TColorFormat Format) { return Format == cf_RGB ? fcp_Red : fcp_Hue; }

uint8_t ColorUnitToByte(double V) {
  const double R = std::nearbyint(V * 255.0);
  // Written as a negation so that NaN gives 0 too. Both limits are tested before the cast, as an
  // out-of-range double has no defined byte value: 1.2 gives 306 and returns 255, while 0.5 gives
  // 127.5 and rounds to 128.
  if (!(R > 0)) return 0;
  return R >= 255 ? 255 : uint8_t(R);
}

double ColorUnitToHue(double V) {
  // A negative position stands for no hue and is passed on as -1, not clamped to 0.
  if (V < 0) return -1;
  return V >= 1 ? 360.0 : V * 360.0;
}

double ClampColorUnit(double V) {
  if (!(V > 0)) return 0;
  return V > 1 ? 1.0 : V;
}

TColorComponents GetColorComponents(TFixedColorParam Fixed, double X, double Y, double Value, bool HueWraps) {
  // Hue 0 and hue 360 are the same colour; with HueWraps the far end reports 0, otherwise 360.
  auto Hue = [HueWraps](double V) { return HueWraps && V >= 1 ? 0.0 : ColorUnitToHue(V); };
  switch (Fixed) {
    // The fixed parameter takes Value, and X and Y fill the other two in component order: fixed
    // green with X 1, Y 0 and Value 0.5 gives 255, 128, 0.
    case fcp_Red: return {double(ColorUnitToByte(Value)), double(ColorUnitToByte(X)), double(ColorUnitToByte(Y))};
    case fcp_Green: return {double(ColorUnitToByte(X)), double(ColorUnitToByte(Value)), double(ColorUnitToByte(Y))};
    case fcp_Blue: return {double(ColorUnitToByte(X)), double(ColorUnitToByte(Y)), double(ColorUnitToByte(Value))};
    case fcp_Hue: return {Hue(Value), ClampColorUnit(X), ClampColorUnit(Y)};
    case fcp_Saturation: return {Hue(X), ClampColorUnit(Value), ClampColorUnit(Y)};
    case fcp_Brightness:
    case fcp_Lightness: return {Hue(X), ClampColorUnit(Y), ClampColorUnit(Value)};
    case fcp_Alpha: break;
  }
  return {};
}

TFColor GetPaletteRGB(double X, double Y, TColorFormat Format, TFixedColorParam Fixed, double Value) {
  const TColorComponents V = GetColorComponents(Fixed, X, Y, Value, false);
  switch (Fixed) {
    // Format plays no part for these three, and unlike GetPaletteColorEx the pair is not checked.
    case fcp_Red:
    case fcp_Green:
    case fcp_Blue: return FColor(uint8_t(V.A), uint8_t(V.B), uint8_t(V.C));
    case fcp_Alpha: return CL_BLACK;
    default: return ValuesToColor(UsesHSL(Format, Fixed), V);
  }
}

bool GetPaletteColorEx(TColorFormat Format, TFixedColorParam Fixed, double X, double Y, double Value,
                       TFColor& Color, double& H, double& S, double& B) {
  // On false the output arguments are left untouched.
  if (!IsColorParamOffered(Format, Fixed)) return false;
  const TColorComponents V = GetColorComponents(Fixed, X, Y, Value, false);
  switch (Format) {
    case cf_RGB:
      Color = FColor(uint8_t(V.A), uint8_t(V.B), uint8_t(V.C));
      RGB2HSB(Color, H, S, B);
      break;
    case cf_HSB:
      // Taken straight from the position, not back from the RGB colour, where black or a grey
      // would lose its hue: at brightness 0 and X 0.25 the colour is black but H stays 90.
      H = V.A;
      S = V.B;
      B = V.C;
      HSB2RGB(H, S, B, Color);
      break;
    case cf_HSL:
      HSL2RGB(V.A, V.B, V.C, Color);
      RGB2HSB(Color, H, S, B);
      break;
  }
  return true;
}
