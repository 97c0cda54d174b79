#pragma once
// The broom's mesh: a line turning clockwise about a pivot outside the
// picture sweeps across it; directions on the swept side weigh 0, those
// ahead of it 255, with an eased soft edge between. The mesh is a fan of
// triangles about the pivot, fine inside the soft edge and coarse elsewhere.
// One class per pivot place (beyond an edge's middle or beyond a corner),
// differing only in their constructors.

#include <cstdint>

#include "base/RefObject.h"
#include "slideshow/transitions/ArrowGenerator.h"

class TBroom : public TRefObject {
public:
  // The angle between two fine steps of the fan: 2 pi / 1000.
  static constexpr float Step = 0.0062831854f;

  TBD Bounds;
  float PivotX = 0, PivotY = 0;
  float EdgeAngle = 0;   // the soft edge's angular width
  float SweepPos = 0;    // radians clockwise from 12 o'clock seen from the pivot, set by Generator
  float PosFrom = 0;     // nothing of the rectangle swept yet
  float PosTo = 0;       // all of it swept
  float PivotOffset = 0; // how far the pivot lies beyond the rectangle
  // Directions below pi count as themselves plus 2 pi, for a sweep passing
  // through 12 o'clock (the broom from below); each broom's own.
  bool WrapAngles = false;
  TSweepTriangleSink OnTriangle;  // the triangle sink; nothing is emitted without one

  float GetCenterX() const { return Bounds.Width != 0 ? PivotX / Bounds.Width : 0; }
  float GetCenterY() const { return Bounds.Height != 0 ? PivotY / Bounds.Height : 0; }
  void GetPositionInterval(float& From, float& To) const {
    From = PosFrom;
    To = PosTo;
  }
  // The fan of Position; its radius reaches the rectangle's farthest corner.
  void Generator(float Position);

protected:
  // Bounds and the offset (not finite counts as 0).
  TBroom(const TBD& ABounds, float AOffset);
  // The pivot, the soft edge's angle from EdgeWidth at distance D and the
  // interval.
  void Place(double X, double Y, double D, float EdgeWidth, double From, double To);
};

class TBroomUp : public TBroom {
public:
  TBroomUp(const TBD& B, float Offset, float EdgeWidth);
};
class TBroomRight : public TBroom {
public:
  TBroomRight(const TBD& B, float Offset, float EdgeWidth);
};
class TBroomDown : public TBroom {
public:
  TBroomDown(const TBD& B, float Offset, float EdgeWidth);
};
class TBroomLeft : public TBroom {
public:
  TBroomLeft(const TBD& B, float Offset, float EdgeWidth);
};
class TBroomUpRight : public TBroom {
public:
  TBroomUpRight(const TBD& B, float Offset, float EdgeWidth);
};
class TBroomDownRight : public TBroom {
public:
  TBroomDownRight(const TBD& B, float Offset, float EdgeWidth);
};
class TBroomDownLeft : public TBroom {
public:
  TBroomDownLeft(const TBD& B, float Offset, float EdgeWidth);
};
class TBroomUpLeft : public TBroom {
public:
  TBroomUpLeft(const TBD& B, float Offset, float EdgeWidth);
};
