#pragma once
// Free drawing utilities over a TDrawSurface. Every rectangle is in surface
// coordinates; "clipped" means intersected with Clip and skipped when
// nothing is left.

#include <cstdint>

#include "base/BasicTypes.h"
#include "graphics/core/ColorTypes.h"

class TDrawSurface;
class TImage;
class TTextElement;

enum TTextHAlign : uint8_t { tha_Center, tha_Left, tha_Right };

// A one-pixel outline of R as four clipped fills; alpha 0 draws nothing.
void DrawFrame(TDrawSurface* Surface, const TRect& R, const TRect& Clip, const TFColorA& Color);
// A one-pixel outline: C1 top and left, C4 right and bottom, C2 the
// top-right corner pixel, C3 the bottom-left one.
void DrawFrame3D(TDrawSurface* Surface, const TRect& R, const TRect& Clip, const TFColorA& C1, const TFColorA& C2,
                 const TFColorA& C3, const TFColorA& C4);
// DrawFrame's edges filled with Image anchored at R's top-left.
void DrawFrameBrush(TDrawSurface* Surface, const TRect& R, const TRect& Clip, TImage* Image);
// Fills R ∩ Clip and answers it (EmptyRect when nothing was filled).
TRect FillRectClip(TDrawSurface* Surface, const TRect& R, const TRect& Clip, const TFColorA& Color);
// Fills R less Exclude as up to four clipped bands.
void FillRectExlude(TDrawSurface* Surface, const TRect& R, const TRect& Exclude, const TRect& Clip,
                    const TFColorA& Color);
