#pragma once
// Vector text drawn on the CPU: the block left-aligned into a bitmap of the
// text's bitmap size, each glyph outline scaled and filled by the vector
// rasterizer (the same pixels on every machine).

#include "graphics/core/ColorTypes.h"
#include "graphics/geometry/FloatTypes.h"

class TDirectBitmap;
class TRasterHelper;
class TVectorText;

// Fills every glyph of Text at Scale with the helper's current colour into
// its target; line i's baseline lies at Origin.Y + the line's shift + the
// font's ascent x Scale, its pen positions start at Origin.X.
void PaintVectorText(TRasterHelper* Helper, TVectorText* Text, double Scale, float Spacing, const TFloatPoint& Origin);
// A new PF_BGRA8 bitmap of Text's bitmap size, transparent (Color at alpha
// 0), with the block drawn at its black box in Color; the caller owns it.
TDirectBitmap* DrawVectorText(TVectorText* Text, double Scale, float Spacing, const TFColorA& Color);
