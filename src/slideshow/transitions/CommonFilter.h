#pragma once
// The distance-front family of draw filters: a front moves away from a
// centre (a point, a line, a diagonal) as the phase grows; everything inside
// it is opaque and a soft band at the front fades to transparent. A subclass
// says how far the front travels (InitMaxOffs) and how the region between two
// distances looks (DrawPart); this class turns the phase into distances and
// eases the band's alpha over up to 14 sub-bands.

#include <cstdint>

#include "gpu/compositor/TransitionFilters.h"
#include "slideshow/transitions/EffTile.h"

class TCommonFilter : public TDrawFilter {
public:
  // The centre as fractions of the rectangle's width and height; numbers
  // that are not finite count as 0.
  TCommonFilter(float ACenterX, float ACenterY);

  float CenterX = 0, CenterY = 0;
  TFloatPoint Center;  // in pixels of Rect
  float MaxOffs = 0;   // the distance the front travels, soft width included
  TEffTile* AddTriangle = nullptr;  // the sink of GenPhase's triangles, not owned

  void Init(const TRect& R, float AMaxPhase, float ASoftWidth) override;
  void GenPhase(TEffController* Controller) override;
  // Its triangles are all transparency triangles over the slide's own place.
  bool MaskTriangles(const TRect& Effect, const TRect& Viewport, std::vector<TMaskTriangle>& Out) override;

  // MaxOffs from Rect, Center and SoftWidth; here the distance to the
  // farthest corner plus the soft width.
  virtual void InitMaxOffs();
  // The band between the distances D0 < D1 from the centre, alpha A0 at D0
  // and A1 at D1; Index numbers the bands of a frame (-1 the opaque inside).
  virtual void DrawPart(float D0, float D1, float A0, float A1, int32_t Index) = 0;

  // The opaque part inside Inner and the eased band from Inner to Outer.
  void Generate(float Inner, float Outer);
  // Maps the points from Rect into PlaceRect about the centre and hands the
  // triangle to AddTriangle.
  void FonTriangle(const TPointInfo* Pts);
  // The axis rectangle as two triangles, corners clockwise from the top left.
  void DrRect(float X0, float Y0, float X1, float Y1, float ATopLeft, float ATopRight, float ABottomRight,
              float ABottomLeft);
  // The quadrilateral P0..P3 (in outline order) as two triangles.
  void DrRectEx(const TPointInfo& P0, const TPointInfo& P1, const TPointInfo& P2, const TPointInfo& P3);
  static TPointInfo PolarPointInfo(const TFloatPoint& C, float R, double Angle, float V);

  // The band's steps: X[i] = i x 255 / 14 (a float), 0 <= i <= 14.
  static float StepX(int32_t I);
  // The eased level of x in 0..255: x^2 / 128 below 127.5, else
  // 255 - (255 - x)^2 / 128.
  static float SmoothLevel(float X);
};
