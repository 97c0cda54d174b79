#pragma once
// The shapes, gates and page transitions: the incoming slide shows inside a
// growing shape (a circle, a diamond, a rectangle, two bands, a diagonal
// band) whose edge fades out over the soft width. Each class says only how
// far its front travels and where it starts (InitMaxOffs) and what the
// region between two front distances looks like (DrawPart).

#include <cstdint>

#include "slideshow/transitions/CommonFilter.h"

class TCircleFilter : public TCommonFilter {
public:
  TCircleFilter(float ACenterX, float ACenterY, bool AReverse);
  float NearDist = 0;  // the front distance at which the circle reaches the rectangle
  float FarDist = 0;   // the distance to the farthest corner
  int32_t Segments = 128;
  void InitMaxOffs() override;
  void DrawPart(float D0, float D1, float A0, float A1, int32_t Index) override;
};

// Two vertical bands moving left and right from the line x = centre.
class THLines : public TCommonFilter {
public:
  using TCommonFilter::TCommonFilter;
  void InitMaxOffs() override;
  void DrawPart(float D0, float D1, float A0, float A1, int32_t Index) override;
};

// Two horizontal bands moving up and down from the line y = centre.
class TVLines : public TCommonFilter {
public:
  using TCommonFilter::TCommonFilter;
  void InitMaxOffs() override;
  void DrawPart(float D0, float D1, float A0, float A1, int32_t Index) override;
};

enum TStartPos { sp_Left, sp_Center, sp_Right };

// Bands parallel to a 45-degree diagonal running from (Left + TopX, Top) to
// (Left + BottomX, Bottom).
class TDiagLines : public TCommonFilter {
public:
  TDiagLines(TStartPos AStartPos, bool AFlip);
  // Kind 8 (gates: from the middle both ways, Direction 1 and 3 reversed) or
  // 10 (page: from one side).
  static TDiagLines* CreateEx(int32_t Kind, int32_t Direction);
  TStartPos StartPos;
  bool Flip;
  float TopX = 0, BottomX = 0;
  void InitMaxOffs() override;
  void DrawPart(float D0, float D1, float A0, float A1, int32_t Index) override;
};

// A diamond: the city-block distance from the centre.
class TRhombFilter : public TCommonFilter {
public:
  using TCommonFilter::TCommonFilter;
  float NearDist = 0;
  void InitMaxOffs() override;
  void DrawPart(float D0, float D1, float A0, float A1, int32_t Index) override;
};

// A rectangle of the picture's aspect: half-width r, half-height r x H / W.
class TSquareFilter : public TCommonFilter {
public:
  using TCommonFilter::TCommonFilter;
  double Aspect = 1;  // H / W after InitMaxOffs
  float NearDist = 0;
  void InitMaxOffs() override;
  void DrawPart(float D0, float D1, float A0, float A1, int32_t Index) override;
};
