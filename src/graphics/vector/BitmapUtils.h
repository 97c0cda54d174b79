#pragma once
// Small drawing routines on TDirectBitmaps for controls: two-colour frames,
// focus rectangles and tiling with a brush picture, vertical and horizontal
// gradients (plain and in bands), one-pixel lines, and an alpha hit test.
// Pixels are written directly (no blending) unless a routine says otherwise,
// and nothing is drawn outside the bitmap.

#include <cstdint>

#include "base/BasicTypes.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/vector/LinearGradient.h"

class TDirectBitmap;
class TImage;

// Blends the 4-byte Src block at SrcPos over the 3-byte Dst in DstRect (both
// clipped): d + (s - d) x a div 256 per colour, truncating toward zero.
void DirectBitmap_BGRA8_To_BRG8_AlphaDraw(TDirectBitmap* Dst, TDirectBitmap* Src, const TRect& DstRect,
                                          const TPoint& SrcPos);

// The left (or top) edge of the first tile of a grid of Size-wide tiles that
// passes through Origin: at or before Start, less than Size before it.
int32_t BrushGridStart(int32_t Start, int32_t Origin, int32_t Size);

// Tiles R with the brush picture on a grid through Origin: blended when the
// brush is PF_BGRA8 and Dst PF_BGR8, copied otherwise. An empty brush draws
// nothing.
void FillBrush(TDirectBitmap* Dst, const TRect& R, TImage* Brush, const TPoint& Origin);
// Four one-pixel edges cut to Clip: left and top in C1 (the light colour),
// right and bottom in C2 (which owns the bottom-left and top-right corners).
void DrawFrame(TDirectBitmap* Dst, const TRect& R, const TFColorA& C1, const TFColorA& C2, const TRect& Clip);
// Four one-pixel edges cut to Clip, tiled with the brush from R's top-left; a
// brush of alternating pixels gives the dotted focus frame.
void DrawFocusRect(TDirectBitmap* Dst, const TRect& R, TImage* Brush, const TRect& Clip);
// 0 outside the image; 1 for an image without alpha; else 1 when the pixel's
// alpha is above 0.
int32_t ImageHitTest(TImage* Image, int32_t X, int32_t Y);
// From C1 at R's top row (left column) towards C2, every channel stepped in
// 16.16 fixed point, over R cut to Clip and the bitmap; rows (columns) cut
// away by the clip keep the others' colours where they are.
void FillVGradient(TDirectBitmap* Dst, const TRect& R, const TRect& Clip, const TFColorA& C1, const TFColorA& C2);
void FillHGradient(TDirectBitmap* Dst, const TRect& R, const TRect& Clip, const TFColorA& C1, const TFColorA& C2);
// Gradients in bands between consecutive stops; neighbouring bands share a
// boundary row (column), which takes the stop's own colour. A count below 0
// means all stops; more than there are counts as all.
void FillVGradientList(TDirectBitmap* Dst, const TRect& R, const TRect& Clip, const TGradientItem* Stops,
                       int32_t StopCount, int32_t Count);
void FillHGradientList(TDirectBitmap* Dst, const TRect& R, const TRect& Clip, const TGradientItem* Stops,
                       int32_t StopCount, int32_t Count);
// One pixel per row (steep lines) or per column (flat ones) from P1 to P2,
// both ends included, into 4-byte pixels.
void Bmp32_DrawLine(TDirectBitmap* Dst, const TPoint& P1, const TPoint& P2, const TFColorA& Color);
