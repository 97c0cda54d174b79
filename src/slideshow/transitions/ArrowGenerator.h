#pragma once
// The clock hand's mesh: for one angle of a hand turning clockwise about a
// pivot from 12 o'clock, triangles covering the picture rectangle whose
// vertices carry a weight: 0 in the swept sector, 255 outside it, eased
// across two soft bands (a vertical one through the pivot where the sweep
// starts, one along the hand). The brooms share its records and ease table.

#include <cstdint>
#include <functional>

#include "base/RefObject.h"
#include "slideshow/transitions/EffTile.h"

// A rectangle as top, height, left and width.
struct TBD {
  float Top = 0, Height = 0, Left = 0, Width = 0;
};

// A point and its weight 0..255.
struct TFloatPointV {
  float X = 0, Y = 0, V = 0;
};

inline TPointInfo PointInfoOfV(const TFloatPointV& P) { return {{P.X, P.Y}, P.V}; }

// The ease table: 256 steps rising from 0 to 255 along a quadratic ease in
// and out ((i i) div 128 for i below 128, mirrored above).
const float* SweepEaseTable();

using TSweepTriangleSink = std::function<void(const TFloatPointV&, const TFloatPointV&, const TFloatPointV&)>;

class TArrow : public TRefObject {
public:
  // An EdgeWidth of exactly 0 counts as 0.001.
  TArrow(const TBD& ABounds, float APivotX, float APivotY, float AEdgeWidth);

  TBD Bounds;
  float PivotX, PivotY;
  float EdgeWidth;
  float HandAngle = 0;  // radians clockwise from 12 o'clock, set by Generator
  float TanAngle = 0;
  // The hand band's boundary lines as x = E + TanAngle (B - y): their x at
  // the bottom edge; HandEdge1 the larger for a positive width.
  float HandEdge1 = 0, HandEdge2 = 0;
  TSweepTriangleSink OnTriangle;  // the triangle sink; nothing is emitted without one

  // The mesh of angle A: 880 triangles across the bands and 4 to 8 outside
  // them; none at 0, two of weight 0 at a full turn.
  void Generator(float A);
  // P.V := the weight at P inside the crossing of the two bands for the
  // angle last generated.
  void VesCount(TFloatPointV& P) const;
  // The four regions outside both bands, at constant weights.
  void DrawOuters();

private:
  void Emit(const TFloatPointV& A, const TFloatPointV& B, const TFloatPointV& C) const {
    if (OnTriangle) OnTriangle(A, B, C);
  }
};
