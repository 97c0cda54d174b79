/*
 * Converts between 8-bit RGB and hue with saturation and lightness or brightness. Both forward
 * conversions take hue and chroma from GetHue and differ in how they scale chroma to a saturation.
 * Both reverse ones reduce their input to a chroma and an offset, then share ChromaToRGB.
 */
#include "graphics/core/ColorUtils.h"

#include <algorithm>
#include <cmath>

double GetHue(const TFColor& C, double& Chroma) {
  const int32_t Mx = std::max({C.R, C.G, C.B});
  const int32_t Mn = std::min({C.R, C.G, C.B});
  Chroma = (Mx - Mn) / 255.0;
  if (Chroma == 0) return -1;
  const double R = C.R / 255.0, G = C.G / 255.0, B = C.B / 255.0;
  if (C.R == Mx) {
    double H = (G - B) / Chroma;
    H = H - std::trunc(H / 6) * 6;
    H *= 60;
    // Red with more blue than green gives a negative angle: 255,0,128 yields about -30.1, returned
    // as 329.9.
    return H < 0 ? H + 360 : H;
  }
  if (C.G == Mx) return ((B - R) / Chroma + 2) * 60;
  return ((R - G) / Chroma + 4) * 60;
}

void RGB2HSL(const TFColor& C, double& H, double& S, double& L) {
  double Chroma;
  H = GetHue(C, Chroma);
  const int32_t Mx = std::max({C.R, C.G, C.B});
  const int32_t Mn = std::min({C.R, C.G, C.B});
  L = (Mx + Mn) / 255.0 * 0.5;
  // Testing chroma first also avoids a division by zero, since L is 0 for black and 1 for white.
  if (Chroma == 0)
    S = 0;
  else if (L <= 0.5)
    S = Chroma / (2 * L);
  else
    S = Chroma / ((1 - L) * 2);
}

void RGB2HSB(const TFColor& C, double& H, double& S, double& B) {
  double Chroma;
  H = GetHue(C, Chroma);
  B = std::max({C.R, C.G, C.B}) / 255.0;
  S = Chroma == 0 ? 0 : Chroma / B;
}

namespace {
uint8_t ToByte(double V) {
  const double X = std::nearbyint(V * 255);
  if (X >= 255) return 255;
  return X > 0 ? uint8_t(X) : uint8_t(0);
}

// Shared tail of both conversions from chroma and the added lightness M.
bool ChromaToRGB(double H, double Chroma, double M, TFColor& C) {
  if (H >= 360) H = 0;
  double X = 0;
  if (H >= 0) {
    const double HP = H / 60;
    // HP less its even part is HP modulo 2, so X rises and falls over each pair of sectors: 0 at
    // hue 0, half of Chroma at 90, 0 again at 120.
    X = (1 - std::fabs(HP - std::trunc(HP * 0.5) * 2 - 1)) * Chroma;
  }
  double R = 0, G = 0, B = 0;
  // With hue -1 only M reaches C, and M equals the wanted lightness or brightness only when the
  // saturation is 0.
  if (H == -1) {
    R = G = B = 0;
  } else if (H < 60) {
    R = Chroma, G = X;
  } else if (H < 120) {
    R = X, G = Chroma;
  } else if (H < 180) {
    G = Chroma, B = X;
  } else if (H < 240) {
    G = X, B = Chroma;
  } else if (H < 300) {
    R = X, B = Chroma;
  } else if (H < 360) {
    R = Chroma, B = X;
  }
  C = FColor(ToByte(R + M), ToByte(G + M), ToByte(B + M));
  return H != -1;
}
}  // namespace

bool HSL2RGB(double H, double S, double L, TFColor& C) {
  const double Chroma = (1 - std::fabs(2 * L - 1)) * S;
  return ChromaToRGB(H, Chroma, L - Chroma * 0.5, C);
}

bool HSB2RGB(double H, double S, double B, TFColor& C) {
  const double Chroma = S * B;
  return ChromaToRGB(H, Chroma, B - Chroma, C);
}
