#pragma once
// Integer hue, saturation and lightness of 8-bit RGB colours, on a hue circle
// of 255 steps, and the colour shift of a rectangle of a 32-bit bitmap built
// on it. All channels are 0..255; intermediate values are Doubles; rounding
// sends halves to the even neighbour. The round trip is not exact (pure red
// comes back as (255, 1, 1)); stored pictures and colour tables depend on
// these exact values.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"

class TSysBitmap;

// R, G, B in; H, S, L out (in the same variables).
void RGBToHSLInt(int32_t& R, int32_t& G, int32_t& B);
// H, S, L in; R, G, B out.
void HSLToRGBInt(int32_t& H, int32_t& S, int32_t& L);
// One channel of the hue ramp, 0..255.
int32_t HueToRGBInt(double M1, double M2, double H);
// The lightness alone.
int32_t RGBToLInt(int32_t R, int32_t G, int32_t B);
// Moves one pixel (bytes blue, green, red) through the HSL form: the hue
// shifted by Dh (wrapped once on 256 steps), the saturation scaled by
// SatFactor (rounded) and shifted by Ds, the lightness shifted by Dl, both
// clamped to 0..255.
void ShiftPixelHSL(uint8_t* P, int32_t Dh, double SatFactor, int32_t Ds, int32_t Dl);
// Shifts the colours of Rect (clipped to the bitmap) in place: Hue in
// degrees, Saturation and Lightness in percent. Only A8R8G8B8 pixels are
// changed; alpha stays. LoadCallBack (with Sender) is asked after each row
// and stops the work when it answers false.
void AdjustColorS32(TSysBitmap* Bmp, const TRect& Rect, TRefObject* Sender, int32_t Hue, int32_t Saturation,
                    int32_t Lightness);
