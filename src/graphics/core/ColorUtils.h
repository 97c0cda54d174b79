#pragma once
// HSL and HSB conversions for the colour dialog: hue in degrees (-1 for
// greys), saturation, lightness and brightness from 0 to 1.

#include "graphics/core/ColorTypes.h"

// The hue of C (-1 for a grey) and its chroma (max - min) / 255.
double GetHue(const TFColor& C, double& Chroma);
void RGB2HSL(const TFColor& C, double& H, double& S, double& L);
void RGB2HSB(const TFColor& C, double& H, double& S, double& B);
// True when H is not -1; a hue of -1 gives the grey of lightness L (or
// brightness B).
bool HSL2RGB(double H, double S, double L, TFColor& C);
bool HSB2RGB(double H, double S, double B, TFColor& C);
