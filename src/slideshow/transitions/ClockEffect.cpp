/*
 * Turns the phase into a hand angle and runs the arrow's mesh generator, whose triangles come back
 * through OnTriangle and are moved into PlaceRect before they reach the controller's grid-wide
 * tile. Tile is set only while GenPhase runs, so the sink ignores triangles that arrive outside a
 * frame. The arrow is built once and kept until Dispose.
 */
#include "slideshow/transitions/ClockEffect.h"

#include <cmath>
#include <exception>
#include <utility>

#include "slideshow/transitions/EffTile.h"
#include "slideshow/transitions/MaskRecorder.h"

namespace {

constexpr double ClockPi = 3.14159265358979323846;

}  // namespace

void SweepPlaceTriangle(TEffTile* Tile, const TRect& R, const TRect& Place, float Cx, float Cy, bool Mirror,
                        const TFloatPointV& A, const TFloatPointV& B, const TFloatPointV& C) {
  const double W = double(R.Right) - R.Left, H = double(R.Bottom) - R.Top;
  const double W1 = double(Place.Right) - Place.Left, H1 = double(Place.Bottom) - Place.Top;
  const double CX = W * Cx + R.Left, CY = H * Cy + R.Top;
  const double CX1 = W1 * Cx + Place.Left, CY1 = H1 * Cy + Place.Top;
  const TFloatPointV* In[3] = {&A, &C, &B};
  // The reflection reverses the winding, so B and C trade places to restore it.
  if (Mirror) In[1] = &B, In[2] = &C;
  TPointInfo P[3];
  for (int I = 0; I < 3; ++I) {
    double X = In[I]->X;
    if (Mirror) X = double(R.Left) + R.Right - X;
    // Scales about the centre: with R 0..100, Place 200..250 and Cx 0.5, X = 80 becomes 50 x 30 /
    // 100 + 225 = 240. A side of zero length puts the points on the centre instead of dividing by
    // zero.
    const double Xs = W != 0 ? W1 * (X - CX) / W + CX1 : CX1;
    const double Ys = H != 0 ? H1 * (In[I]->Y - CY) / H + CY1 : CY1;
    P[I] = FloatPointEx(float(Xs), float(Ys), 255 - In[I]->V);
  }
  Tile->AddTransTriangle(P);
}

void TClockEffect::NeedArrow() {
  if (Arrow) return;
  const float W = float(Rect.Right - Rect.Left), H = float(Rect.Bottom - Rect.Top);
  const TBD B{float(Rect.Top), H, float(Rect.Left), W};
  Arrow = new TArrow(B, std::trunc(W * CenterX + float(Rect.Left)), std::trunc(H * CenterY + float(Rect.Top)),
                     SoftWidth);
  Arrow->OnTriangle = [this](const TFloatPointV& A, const TFloatPointV& Bp, const TFloatPointV& C) {
    AddTransTriangle(A, Bp, C);
  };
}

void TClockEffect::GenPhase(TEffController* Controller) {
  if (!Controller) return;
  NeedArrow();
  const float Angle = float(RelPhase() * 2 * ClockPi);
  Tile = Controller->GetMultiTile();
  Tile->BeginDraw(true, false);
  try {
    Arrow->Generator(Angle);
  } catch (const std::exception&) {
    // The frame shows what was produced before.
  }
  // Stands after the try block, so the drawing begun on the tile is also closed when the generator
  // throws a std::exception.
  Tile->EndDraw();
  Tile = nullptr;
}

void TClockEffect::AddTransTriangle(const TFloatPointV& A, const TFloatPointV& B, const TFloatPointV& C) {
  if (!Tile) return;
  SweepPlaceTriangle(Tile, Rect, PlaceRect, CenterX, CenterY, Mirrored, A, B, C);
}

void TClockEffect::Dispose() {
  TRefObject::Free(std::exchange(Arrow, nullptr));
  TDrawFilter::Dispose();
}

bool TClockEffect::MaskTriangles(const TRect& Effect, const TRect& Viewport, std::vector<TMaskTriangle>& Out) {
  return RecordMaskTriangles(this, Effect, Viewport, Out);
}
