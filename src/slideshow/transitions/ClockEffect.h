#pragma once
// The hour-hand transition swept by a clock hand: the incoming slide (the
// outgoing one with Reverse) appears in the sector a hand sweeps turning
// once about a centre. The hand's mesh comes from TArrow; its weights become
// alpha and its points are moved from Rect into the frame's PlaceRect.

#include <cstdint>

#include "gpu/compositor/TransitionFilters.h"
#include "slideshow/transitions/ArrowGenerator.h"

// Hands Tile the generator's triangle (A, C, B) with alpha 255 - weight,
// its points moved from R into Place about the centre at the fractions Cx,
// Cy of each; with Mirror x is reflected within R first and the order is
// (A, B, C), so the winding stays the same.
void SweepPlaceTriangle(TEffTile* Tile, const TRect& R, const TRect& Place, float Cx, float Cy, bool Mirror,
                        const TFloatPointV& A, const TFloatPointV& B, const TFloatPointV& C);

class TClockEffect : public TDrawFilter {
public:
  TClockEffect(float ACenterX, float ACenterY, bool AMirrored)
      : CenterX(ACenterX), CenterY(ACenterY), Mirrored(AMirrored) {}

  TArrow* Arrow = nullptr;  // owned, made on the first frame from Rect
  float CenterX, CenterY;   // the centre as fractions of the rectangle
  bool Mirrored;            // turning the other way
  TEffTile* Tile = nullptr; // the grid-wide tile while a frame is generated

  void NeedArrow();
  void GenPhase(TEffController* Controller) override;
  // Its triangles are all transparency triangles over the slide's own place.
  bool MaskTriangles(const TRect& Effect, const TRect& Viewport, std::vector<TMaskTriangle>& Out) override;
  // The arrow's triangle sink.
  void AddTransTriangle(const TFloatPointV& A, const TFloatPointV& B, const TFloatPointV& C);

protected:
  void Dispose() override;
};
