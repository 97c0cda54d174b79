#pragma once
// Affine drawing parameters: a source size and a basis (origin and two axes
// in destination space) with the four edges of the transformed source
// rectangle, and, for a band of destination rows, the span of columns the
// rectangle can touch.
//
// Source point (u, v) (source pixels, (0, 0) the top-left corner) is drawn at
// origin + u x XAxis + v x YAxis. Destination pixel (x, y) is represented by
// its centre (x + 0.5, y + 0.5). A TAffineParams is read-only while drawing
// and may be shared by threads that only draw.

#include <cstdint>

#include "base/BasicTypes.h"
#include "graphics/geometry/FloatTypes.h"

// One edge: its upper end, the change of x per unit of y, and its integer
// bounds (floor of the smaller coordinates, ceiling of the larger).
struct TLineSegment {
  TFloatPoint Start;
  float InvSlope = 0;
  TRect Bounds;
};

struct TAffineParams {
  int32_t Width = 0;
  int32_t Height = 0;
  TBasis Basis;
  TLineSegment Edges[4];
  TRect Bounds;  // the union of the edges' bounds
};

// False for a degenerate basis (parallel or zero axes); the record must then
// not be used for drawing.
bool SetAffineParams(TAffineParams& Params, int32_t SrcWidth, int32_t SrcHeight, const TFloatPoint& Origin,
                     const TFlatVector& XAxis, const TFlatVector& YAxis);
// The columns X0..X1 that an edge of the rectangle passes through within the
// band Y0 <= y < Y1, and everything between; false when no edge reaches it.
// The span may hold pixels whose centres lie outside the rectangle.
bool GetScanlineIntervalEx(const TAffineParams& Params, int32_t Y0, int32_t Y1, int32_t& X0, int32_t& X1);
bool GetScanlineInterval(const TAffineParams& Params, int32_t Y, int32_t& X0, int32_t& X1);
