#pragma once
// Resizing one-byte-per-pixel bitmaps (masks, grey pictures) with a separable
// filter kernel, in two passes through a 16-bit intermediate, optionally
// mapped through a 4096-entry tone curve. Reentrant; the callback runs on the
// calling thread.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "graphics/core/SysBitmap.h"

// The kernel weight at a distance (in source pixels when enlarging).
using TFilterProc = float (*)(float Value);

float BoxFilter(float Value);       // 1 on (-0.5, 0.5]
float TriangleFilter(float Value);  // 1 - |x| below 1
float HermiteFilter(float Value);
float BellFilter(float Value);
float SplineFilter(float Value);    // cubic B-spline
float Lanczos3Filter(float Value);
float MitchellFilter(float Value);  // B = C = 1/3

struct TResampleFilter {
  std::string_view Name;
  TFilterProc Filter;
  float Width;  // the kernel is 0 beyond this distance
};

// "Box", "Triangle", "Hermite", "Bell", "B-Spline", "Lanczos3", "Mitchell".
extern const TResampleFilter RESAMPLEFILTERS[7];

// Called after each contributor list and after each row or column of a pass;
// setting Cancel ends the stretch at once (pixels not yet written keep their
// values).
using TResampleProgressCallBack = std::function<void(TRefObject* Sender, bool& Cancel)>;

// Resamples Src into Dst (one byte per pixel each) with the kernel of the
// given width; Scale serves both axes and the caller sizes Dst as Src times
// Scale. Curve is empty or has 4096 entries. Indexes beyond the source are
// mirrored once and then kept inside it. False (nothing written) for other
// pixel sizes, a scale or width of 0 or less, or a curve of another length.
bool Stretch(TSysBitmap* Src, TSysBitmap* Dst, TFilterProc Filter, TRefObject* Sender, std::span<const uint8_t> Curve,
             const TResampleProgressCallBack& Progress, float Width, float Scale);
