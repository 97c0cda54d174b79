/*
 * Turns the phase of a transition into a broom position and draws the resulting fan into the
 * controller's tile. GenPhase makes the broom on first use, opens the tile and runs the generator,
 * whose triangles come back through the sink to AddTransTriangle for placing. Tile is set just for
 * that span, so triangles arriving at other times are dropped.
 */
#include "slideshow/transitions/BroomEffect.h"

#include <cmath>
#include <exception>
#include <utility>

#include "slideshow/transitions/ClockEffect.h"
#include "slideshow/transitions/EffTile.h"
#include "slideshow/transitions/MaskRecorder.h"

TBroomEffect::TBroomEffect(int32_t AKind, float APivotOffset)
    : PivotOffset(std::isfinite(APivotOffset) ? APivotOffset : 0.0f), Kind(AKind) {
  // Kind 11 becomes 3 reversed; 17 becomes 9, for which NeedBroom makes nothing.
  if (Kind > 8) {
    Reverse = true;
    Kind -= 8;
  }
}

void TBroomEffect::NeedBroom() {
  // An existing broom is kept, so later changes to Rect, SoftWidth or Kind do not reach it until
  // Dispose has cleared it.
  if (Broom) return;
  const TBD B{float(Rect.Top), float(Rect.Bottom - Rect.Top), float(Rect.Left), float(Rect.Right - Rect.Left)};
  switch (Kind) {
    case 1: Broom = new TBroomUp(B, PivotOffset, SoftWidth); break;
    case 2: Broom = new TBroomRight(B, PivotOffset, SoftWidth); break;
    case 3: Broom = new TBroomDown(B, PivotOffset, SoftWidth); break;
    case 4: Broom = new TBroomLeft(B, PivotOffset, SoftWidth); break;
    case 5: Broom = new TBroomUpRight(B, PivotOffset, SoftWidth); break;
    case 6: Broom = new TBroomDownRight(B, PivotOffset, SoftWidth); break;
    case 7: Broom = new TBroomDownLeft(B, PivotOffset, SoftWidth); break;
    case 8: Broom = new TBroomUpLeft(B, PivotOffset, SoftWidth); break;
    default: return;
  }
  Broom->OnTriangle = [this](const TFloatPointV& A, const TFloatPointV& Bp, const TFloatPointV& C) {
    AddTransTriangle(A, Bp, C);
  };
  float From = 0, To = 0;
  Broom->GetPositionInterval(From, To);
  StartPos = From;
  PosRange = To - From;
}

void TBroomEffect::GenPhase(TEffController* Controller) {
  if (!Controller) return;
  NeedBroom();
  double T = RelPhase();
  // Reversing runs the same interval backwards: phase 0.25 gives the position of 0.75.
  if (Reverse) T = 1 - T;
  Tile = Controller->GetMultiTile();
  Tile->BeginDraw(true, false);
  try {
    if (Broom) Broom->Generator(float(PosRange * T + StartPos));
  } catch (const std::exception&) {
    // The frame shows what was produced before.
  }
  // Placed after the handler so that BeginDraw is matched even when the generator throws a
  // standard exception.
  Tile->EndDraw();
  Tile = nullptr;
}

void TBroomEffect::AddTransTriangle(const TFloatPointV& A, const TFloatPointV& B, const TFloatPointV& C) {
  if (!Broom || !Tile) return;
  SweepPlaceTriangle(Tile, Rect, PlaceRect, Broom->GetCenterX(), Broom->GetCenterY(), false, A, B, C);
}

void TBroomEffect::Dispose() {
  TRefObject::Free(std::exchange(Broom, nullptr));
  TDrawFilter::Dispose();
}

bool TBroomEffect::MaskTriangles(const TRect& Effect, const TRect& Viewport, std::vector<TMaskTriangle>& Out) {
  return RecordMaskTriangles(this, Effect, Viewport, Out);
}
