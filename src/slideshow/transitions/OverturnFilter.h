#pragma once
// The flip transition: the picture turns over like a card about its
// vertical or horizontal centre line, in 3-D, half a turn over the
// transition, on black, darkening as it turns edge-on. The compositor runs
// it once per frame with no slide underneath: the outgoing slide in the
// first half, the incoming one from half-way on, so the card shows the
// outgoing picture on its front and the incoming one on its back.

#include <cstdint>

#include "gpu/compositor/TransitionFilters.h"
#include "slideshow/transitions/EffTile.h"

class TOverturnFilter : public TOverturnEffect {
public:
  // Direction 1 and 2 turn about the vertical centre line in the two
  // senses, 3 and 4 about the horizontal one; AboutCenter adds 4 (the card
  // turns about its centre in depth instead of keeping its nearer edge in
  // the screen plane). Depth is the depth of the turn as a fraction of the
  // half width (or height); not finite takes the show's default 0.5.
  TOverturnFilter(int32_t ADirection, float ADepth, bool AboutCenter, bool ASmooth);

  int32_t Direction;
  bool Smooth;
  float Depth;

  void GenPhase(TEffController* Controller) override;
  // The turn angle of the current phase: pi t, eased when Smooth.
  double Angle() const;

  // The corners of the card R turned by Angle about its vertical centre
  // line: right-top, right-bottom, left-top, left-bottom at angle 0.
  void MapHor2(const TRect& R, double Angle, T3DPointInfo* Corners, bool AboutCenter) const;
  // About the horizontal centre line: left-bottom, left-top, right-bottom,
  // right-top at angle 0.
  void MapVert2(const TRect& R, double Angle, T3DPointInfo* Corners, bool AboutCenter) const;
  // The corners of the tile TileRect on the turned card (the order of the
  // card's corners), Bounds being the card's flat rectangle.
  static void MapHorTile(const T3DPointInfo* Corners, T3DPointInfo* TileCorners, const TRect& TileRect,
                         const TRect& Bounds);
  static void MapVertTile(const T3DPointInfo* Corners, T3DPointInfo* TileCorners, const TRect& TileRect,
                          const TRect& Bounds);
};
