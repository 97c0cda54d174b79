/*
 * Converts 8-bit colours to integer hue, saturation and lightness and back, and shifts bitmap
 * pixels through that form. AdjustColorS32 turns degrees and percents into 256-based steps and
 * hands each pixel of the clipped rectangle to ShiftPixelHSL, which converts, shifts and converts
 * back in place. The conversions overwrite their arguments, so callers pass copies.
 */
#include "slideshow/filters/HSLInt.h"

#include <cmath>

#include "graphics/core/SysBitmap.h"

namespace {

int32_t RoundEven(double X) { return int32_t(std::nearbyint(X)); }
int32_t Clamp255(int32_t X) { return X < 0 ? 0 : X > 255 ? 255 : X; }

}  // namespace

void RGBToHSLInt(int32_t& R, int32_t& G, int32_t& B) {
  int32_t Max, Min;
  if (G < R) {
    Max = R > B ? R : B;
    Min = G < B ? G : B;
  } else {
    Max = G > B ? G : B;
    Min = R < B ? R : B;
  }
  const float L = float(Max + Min) * 0.5f;
  double H = 0, S = 0;
  if (Max != Min) {
    const double D = Max - Min;
    // L is still unrounded here. A channel sum of 255 gives 127.5 and divides by 255, and a sum of
    // 256 divides by 511 - 256 = 255, so the two formulas meet. Black and white have Max equal to
    // Min and skip the division.
    S = L < 128 ? D * 255 / (Max + Min) : D * 255 / (511 - Max - Min);
    double Hh;
    if (Max == R)
      Hh = (G - B) / D;
    else if (Max == G)
      Hh = (B - R) / D + 2;
    else
      Hh = (R - G) / D + 4;
    H = Hh * 42.5;
    if (H < 0)
      H += 255;
    else if (H > 255)
      H -= 255;
  }
  R = RoundEven(H);
  G = RoundEven(S);
  B = RoundEven(L);
}

int32_t HueToRGBInt(double M1, double M2, double H) {
  if (H > 255)
    H -= 255;
  else if (H < 0)
    H += 255;
  double V;
  if (H < 42.5)
    V = M1 + (M2 - M1) * H * 6 / 255;
  else if (H < 127.5)
    V = M2;
  else if (H < 170)
    V = M1 + (M2 - M1) * (170 - H) * 6 / 255;
  else
    V = M1;
  return RoundEven(V * 255);
}

void HSLToRGBInt(int32_t& H, int32_t& S, int32_t& L) {
  const double Hd = H, Sd = S, Ld = L;
  if (S == 0) {
    const int32_t V = RoundEven(Ld);
    H = S = L = V;
    return;
  }
  double M2;
  if (Ld < 128)
    M2 = double((255 + Sd) * Ld * (1.0L / 65025));
  else
    M2 = double((Ld + Sd - Ld * Sd * (1.0L / 255)) * (1.0L / 255));
  // Pure red arrives as (0, 255, 128) because its lightness 127.5 rounds to 128. Then M2 = 1 and
  // M1 = 1/255, which leaves green and blue at 1.
  const double M1 = Ld * 2 / 255 - M2;
  const int32_t R = HueToRGBInt(M1, M2, Hd + 85);
  const int32_t G = HueToRGBInt(M1, M2, Hd);
  const int32_t B = HueToRGBInt(M1, M2, Hd - 85);
  H = R;
  S = G;
  L = B;
}

int32_t RGBToLInt(int32_t R, int32_t G, int32_t B) {
  int32_t Max = R, Min = R;
  if (G > Max) Max = G;
  if (B > Max) Max = B;
  if (G < Min) Min = G;
  if (B < Min) Min = B;
  return RoundEven(float(Max + Min) * 0.5f);
}

void ShiftPixelHSL(uint8_t* P, int32_t Dh, double SatFactor, int32_t Ds, int32_t Dl) {
  int32_t H = P[2], S = P[1], L = P[0];
  RGBToHSLInt(H, S, L);
  // One correction is enough only while Dh stays within -256..256.
  H += Dh;
  if (H < 0)
    H += 256;
  else if (H > 255)
    H -= 256;
  // Greys have hue 0, so a positive Ds gives them the colour at hue Dh.
  S = Clamp255((SatFactor == 1.0 ? S : RoundEven(S * SatFactor)) + Ds);
  L = Clamp255(L + Dl);
  HSLToRGBInt(H, S, L);
  P[2] = uint8_t(H);
  P[1] = uint8_t(S);
  P[0] = uint8_t(L);
}

void AdjustColorS32(TSysBitmap* Bmp, const TRect& Rect, TRefObject* Sender, int32_t Hue, int32_t Saturation,
                    int32_t Lightness) {
  // All-zero shifts must leave here, since the inexact round trip would still alter pixels.
  if ((Hue == 0 && Saturation == 0 && Lightness == 0) || !Bmp || Bmp->PixelFormat != PF_BGRA8) return;
  const int32_t Dh = Hue * 256 / 360, Ds = Saturation * 256 / 100, Dl = Lightness * 256 / 100;
  const int32_t X0 = Rect.Left > 0 ? Rect.Left : 0, Y0 = Rect.Top > 0 ? Rect.Top : 0;
  const int32_t X1 = Rect.Right < Bmp->Width ? Rect.Right : Bmp->Width;
  const int32_t Y1 = Rect.Bottom < Bmp->Height ? Rect.Bottom : Bmp->Height;
  if (X1 <= X0 || Y1 <= Y0) return;
  for (int32_t Y = Y0; Y < Y1; ++Y) {
    uint8_t* P = Bmp->Pixels8(Y) + ptrdiff_t(X0) * 4;
    for (int32_t X = X0; X < X1; ++X, P += 4) ShiftPixelHSL(P, Dh, 1.0, Ds, Dl);
    if (LoadCallBack && !LoadCallBack(Sender)) break;
  }
}
