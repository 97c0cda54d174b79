#pragma once
// The swap transition: both slides as flat cards in 3-D that move apart
// sideways, change their depth order at half time and come back, each
// tilting like a door about its leading edge; for horizontal movement a
// fading mirror image of each card is drawn below it. The compositor runs it
// twice per frame, once for each slide, and draws no slide underneath.
//
// Also the pieces the compound filters share: the ease in and out and the
// black of their backgrounds.

#include <cstdint>

#include "gpu/compositor/TransitionFilters.h"
#include "slideshow/transitions/EffTile.h"

// Ease in and out over 0..1: 2t^2 below 0.5, else 1 - 2(1 - t)^2.
double CompoundEase(double T);
// Three opaque black vertex colours, for background triangles.
extern const TFColorA CompoundBlack[3];
// Every tile of Controller covered by two opaque black triangles.
void CompoundBlackTiles(TEffController* Controller);
// Rect clipped to Clip; false when nothing is left.
bool CompoundClip(const TRect& Rect, const TRect& Clip, TRect& Out);

class TTwoSlidesFilter : public TTwoSlidesEffect {
public:
  // Direction 1 and 2 move the cards horizontally (opposite senses), 3 and 4
  // vertically; the depth a card reaches as a fraction of the height, the
  // sideways movement at half time as a fraction of the width (or height)
  // and the door angle in degrees. Numbers that are not finite take the show's
  // defaults: depth 4, shift 1, 60 degrees.
  TTwoSlidesFilter(int32_t ADirection, float ADepthFactor, float AShift, float ATiltDegrees);

  int32_t Direction;
  float DepthFactor;
  float Shift;
  float Tilt;  // radians

  // One run: one slide. Odd runs (the first of a frame's pair) also clear
  // every tile to black.
  void GenPhase(TEffController* Controller) override;
  // One card at progress P (0 in the screen plane, 1 deepest) into every
  // tile meeting PlaceRect; Offset's sign tells the two slides apart.
  void Draw1(double P, TEffController* Controller, TSize Offset);
  // The four flat points Src placed on the moved card.
  void Maping2(double P, const TPointInfo* Src, T3DPointInfo* Dst, TSize Offset) const;
};
