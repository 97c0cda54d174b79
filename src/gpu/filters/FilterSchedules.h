#pragma once
// The pass plans of the blur post-filters, apart from any device.
//
// The Gaussian blur works at half resolution with a separable 7-tap kernel
// whose step doubles after each horizontal and vertical pass pair; the last
// pair blends the kernel in by a mix factor so the result is continuous in the
// radius. The direction and bokeh blurs build their shapes from one-sided box
// passes of at most MAX_SAMPLE samples, split into levels whose steps
// multiply when the reach is longer.

#include <array>
#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "graphics/geometry/FloatTypes.h"

// The Gaussian blur's plan for a radius R in half-resolution pixels.
struct TGaussSchedule {
  // 0.00001 <= R < 1: no pass; the source and the half-size copy are mixed
  // by MixFactor.
  bool MixOnly = false;
  double MixFactor = 0;
  // Otherwise Doublings full pass pairs at steps 1, 2, 4, ..., then one last
  // pair at the next step with the kernel mixed in by LastMix.
  int32_t Doublings = 0;
  double LastMix = 0;
};
TGaussSchedule GaussSchedule(double R);

// The four weights (taps at distance 3, 2, 1 and 0 steps) of a Gaussian pass
// that mixes the kernel in by M: M = 1 is the full kernel, M = 0 the
// unfiltered image.
std::array<float, 4> GaussWeights(float M);

// Most samples of one box pass, and the exponent that places the partial
// sample of every level after the first.
inline constexpr double MAX_SAMPLE = 20;
inline constexpr double BLUR_GAMMA_CORR = 0.5;

// One box pass: samples Step pixels apart, count N (fractional allowed), the
// partial sample at position M.
struct TBoxLevel {
  double Step = 1;
  double N = 0;
  double M = 0;
};
// The levels of a long rectangle blur of reach R (R + 1 samples in all).
std::vector<TBoxLevel> BoxPassLevels(double R);
// The levels of an optimized bokeh pass of reach R (average and maximum).
std::vector<TBoxLevel> BokehPassLevels(double R);

// (cos(Angle) * Sx, sin(Angle) * Sy).
TFlatVector DirVector(double Sx, double Sy, double Angle);

// The edge repeat: which sides of the clip rectangle C lie within reach R of
// the item rectangle I, so that their outermost texels are stretched outward.
struct TEdgeSides {
  bool Left = false, Top = false, Right = false, Bottom = false;
};
TEdgeSides EdgeRepeatSides(const TFloatRect& C, const TFloatRect& I, double R);

// One strip of the edge repeat: the texel rectangle of the source drawn with
// its top-left texel at At, stretched by the axis factors.
struct TEdgeStrip {
  TFloatRect Texels;
  TFloatPoint At;
  float ScaleX = 1;
  float ScaleY = 1;
};
// The strips, in drawing order, for the clip rectangle C, the sides to
// repeat, the reach R and the translation E of the item's main copy.
std::vector<TEdgeStrip> EdgeRepeatStrips(const TFloatRect& C, const TEdgeSides& Sides, double R, const TFloatPoint& E);
