#pragma once
// SVG path data drawn stretched into a rectangle: the toolkit's arrow, option
// and hint icons.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"

class TDirectBitmap;
class TImage;

// Draws the path (ParseSvgPath with Flags; 1 selects the chained mode) in
// Color, its bounding box (control points included) stretched to R in each
// direction separately; nothing outside R is written. False for a nil
// bitmap, a bitmap without 4-byte pixels, an empty R or one reaching outside
// the bitmap, a syntax error, or a box without width or height or beyond the
// float range.
bool DrawSvgPath(TDirectBitmap* Bitmap, const String& Data, const TRect& R, const TFColorA& Color, int32_t Flags);
// A new image (new reference) of a W x H transparent PF_BGRA8 bitmap with the
// path drawn into all of it; returned also when drawing failed. Nil when W or
// H is below 1.
TImage* SvgPath2Image(const String& Data, int32_t W, int32_t H, const TFColorA& Color, int32_t Flags);
