#pragma once
// The hour-hand transition swept by a broom: a line turning about a pivot
// beyond one of the picture's edges or corners sweeps the incoming slide in
// (the outgoing one out with Reverse). The mesh comes from the TBroom
// family; its weights become alpha and its points are moved from Rect into
// the frame's PlaceRect.

#include <cstdint>

#include "gpu/compositor/TransitionFilters.h"
#include "slideshow/transitions/BroomGenerator.h"

class TBroomEffect : public TDrawFilter {
public:
  // Kind 1..8: the broom from above, the right, below, the left, the top
  // right, the bottom right, the bottom left, the top left; above 8 runs
  // reversed (Kind - 8). An offset that is not finite counts as 0.
  TBroomEffect(int32_t AKind, float APivotOffset);

  TBroom* Broom = nullptr;  // owned, made on the first frame from Rect
  float PivotOffset;
  int32_t Kind;
  float StartPos = 0, PosRange = 0;
  TEffTile* Tile = nullptr;  // the grid-wide tile while a frame is generated

  // Makes the broom of Kind (nothing for a kind outside 1..8).
  void NeedBroom();
  void GenPhase(TEffController* Controller) override;
  // Its triangles are all transparency triangles over the slide's own place.
  bool MaskTriangles(const TRect& Effect, const TRect& Viewport, std::vector<TMaskTriangle>& Out) override;
  // The broom's triangle sink; nothing without a broom.
  void AddTransTriangle(const TFloatPointV& A, const TFloatPointV& B, const TFloatPointV& C);

protected:
  void Dispose() override;
};
