/*
 * Builds the triangles of four simple transitions from the filter's relative phase and submits
 * them to tiles of a TEffController. The dissolve and the mosaic draw quads over PlaceRect on the
 * controller's multi tile, the mosaic with per-cell offsets that Init must have drawn first. The
 * slide and the push share GenSlidePhase, which maps grid tiles onto shifted copies of themselves.
 * UniformAlpha and UniformShift report a frame's opacity or offset as a single value, computed by
 * the same helpers as the triangles.
 */
#include "slideshow/transitions/PlainFilters.h"

#include <algorithm>
#include <cmath>

#include "base/Random.h"

namespace {

void PlainQuad(TEffTile* Tile, float L, float T, float R, float B, float A) {
  const TPointInfo P0[3] = {FloatPointEx(L, T, A), FloatPointEx(R, T, A), FloatPointEx(L, B, A)};
  const TPointInfo P1[3] = {FloatPointEx(R, T, A), FloatPointEx(R, B, A), FloatPointEx(L, B, A)};
  Tile->AddTransTriangle(P0);
  Tile->AddTransTriangle(P1);
}

// Phase 0.5 gives 127.5: the triangles keep the fraction, while UniformAlpha cuts it to 127. The
// clamp holds a phase outside 0..1 within the byte range.
float AlphaOfPhase(double RelPhase) { return float(std::clamp(255 * RelPhase, 0.0, 255.0)); }

}  // namespace

bool TAlphaFilter::UniformAlpha(uint8_t& Alpha) const {
  // The vertex byte of the triangles' value (truncated, as the executor does).
  Alpha = uint8_t(AlphaOfPhase(RelPhase()));
  return true;
}

void TAlphaFilter::GenPhase(TEffController* Controller) {
  if (!Controller) return;
  const float A = AlphaOfPhase(RelPhase());
  TEffTile* Tile = Controller->GetMultiTile();
  Tile->BeginDraw(true, false);
  const float L = float(PlaceRect.Left), T = float(PlaceRect.Top), R = float(PlaceRect.Right),
              B = float(PlaceRect.Bottom);
  const TPointInfo P0[3] = {FloatPointEx(L, T, A), FloatPointEx(R, T, A), FloatPointEx(L, B, A)};
  const TPointInfo P1[3] = {FloatPointEx(R, B, A), FloatPointEx(L, B, A), FloatPointEx(R, T, A)};
  Tile->AddTransTriangle(P0);
  Tile->AddTransTriangle(P1);
  Tile->EndDraw();
}

void TRandomFilter::Init(const TRect& R, float AMaxPhase, float ASoftWidth) {
  TDrawFilter::Init(R, AMaxPhase, ASoftWidth);
  // Fewer than one cell divides by zero; more cells than pixels only
  // allocate offsets no pixel shows.
  Cols = std::clamp(Cols, 1, std::max(1, R.Right - R.Left));
  // The inner max keeps clamp's lower bound from exceeding its upper one when the rectangle has no
  // height.
  Rows = std::clamp(Rows, 1, std::max(1, R.Bottom - R.Top));
  // The negated test also turns a NaN spread into 0.
  if (!(Spread > 0)) Spread = 0;
  // A Spread of 2 gives M 200, so a draw of 0.5 becomes offset 100. The cap keeps the conversion
  // to int32_t in range.
  const int32_t M = int32_t(std::min(double(Spread) * 100, 2147483647.0));
  Cells.assign(size_t(Cols), std::vector<int32_t>(size_t(Rows), 0));
  TRef<TLinearCongruentialRandom> Gen = MakeRef<TLinearCongruentialRandom>();
  Gen->SetSeed(Seed);
  // The draws run row by row; swapping the loops would hand the same seed's values to other cells.
  for (int32_t Y = 0; Y < Rows; ++Y)
    for (int32_t X = 0; X < Cols; ++X) Cells[size_t(X)][size_t(Y)] = int32_t(double(Gen->RandomFloat()) * M);
}

void TRandomFilter::GenPhase(TEffController* Controller) {
  if (!Controller || Cells.empty()) return;
  // P runs from -256 at phase 0, where even offset 0 is undrawn, up to Spread x 100 at phase 1.
  // With Spread 2, K is 456 and phase 0.5 gives P -28.
  const float K = Spread * 100 + 256;
  const int32_t P = int32_t(double(K) * RelPhase() - 256);
  TEffTile* Tile = Controller->GetMultiTile();
  Tile->BeginDraw(true, false);
  DrawPhase(Tile, P);
  Tile->EndDraw();
}

void TRandomFilter::DrawPhase(TEffTile* Tile, int32_t P) {
  // Neighbouring cells compute their common edge with the same expression, so fractional cell
  // sizes open no seam.
  const float CW = float(double(PlaceRect.Right - PlaceRect.Left) / Cols);
  const float CH = float(double(PlaceRect.Bottom - PlaceRect.Top) / Rows);
  const float L = float(PlaceRect.Left), T = float(PlaceRect.Top);
  for (int32_t R = 0; R < Rows; ++R)
    for (int32_t C = 0; C < Cols; ++C) {
      // With P -28, a cell of offset 100 has V 128 and is drawn with 127. The 64-bit difference
      // cannot overflow when a large offset meets a negative P.
      const int64_t V = int64_t(Cells[size_t(C)][size_t(R)]) - P;
      if (V >= 255) continue;
      const float A = V < 0 ? 255.0f : float(255 - V);
      PlainQuad(Tile, L + C * CW, T + R * CH, L + (C + 1) * CW, T + (R + 1) * CH, A);
    }
}

// With a width of 800 and T 0.25, direction 1 gives 200 - 800 = -600 and direction 2 gives 800 -
// 200 = 600; both reach 0 at T 1.
TFloatPoint SlideOffset(const TRect& V, int32_t Direction, double T) {
  const double W = V.Right - V.Left, H = V.Bottom - V.Top;
  double Dx = 0, Dy = 0;
  if (Direction == 1 || Direction == 2)
    Dx = W * T;
  else
    Dy = H * T;
  switch (Direction) {
    case 1: Dx -= W; break;
    case 2: Dx = W - Dx; break;
    case 3: Dy -= H; break;
    case 4: Dy = H - Dy; break;
    default: break;
  }
  return {float(Dx), float(Dy)};
}

void GenSlidePhase(TEffController* Controller, int32_t Direction, double T) {
  if (!Controller) return;
  const TRect V = Controller->GetViewport();
  const TFloatPoint Offset = SlideOffset(V, Direction, T);
  const float X = Offset.X, Y = Offset.Y;
  for (int32_t Row = 0; Row < Controller->CountY; ++Row)
    for (int32_t Col = 0; Col < Controller->CountX; ++Col) {
      TEffTile* Tile = Controller->GetTile(Col, Row);
      const TRect& TR = Tile->Rect;
      const TRect C{std::max(V.Left, TR.Left), std::max(V.Top, TR.Top), std::min(V.Right, TR.Right),
                    std::min(V.Bottom, TR.Bottom)};
      // Tiles outside the viewport, or merely touching its edge, have nothing to show.
      if (C.Right <= C.Left || C.Bottom <= C.Top) continue;
      const float L = float(C.Left), Tp = float(C.Top), R = float(C.Right), B = float(C.Bottom);
      Tile->BeginDraw(true, false);
      const TPointInfo S0[3] = {FloatPointEx(L, Tp, 255), FloatPointEx(R, Tp, 255), FloatPointEx(L, B, 255)};
      const TPointInfo D0[3] = {FloatPointEx(L + X, Tp + Y, 255), FloatPointEx(R + X, Tp + Y, 255),
                                FloatPointEx(L + X, B + Y, 255)};
      Tile->AddMapTriangle(S0, D0);
      // Corners of S1 and D1 pair up by index, so both lists must keep the same order; it winds
      // like the first triangle.
      const TPointInfo S1[3] = {FloatPointEx(R, B, 255), FloatPointEx(L, B, 255), FloatPointEx(R, Tp, 255)};
      const TPointInfo D1[3] = {FloatPointEx(R + X, B + Y, 255), FloatPointEx(L + X, B + Y, 255),
                                FloatPointEx(R + X, Tp + Y, 255)};
      Tile->AddMapTriangle(S1, D1);
      Tile->EndDraw();
    }
}

TSlideFilter::TSlideFilter(int32_t ADirection) : Direction(ADirection) { Expand = true; }

void TSlideFilter::GenPhase(TEffController* Controller) { GenSlidePhase(Controller, Direction, RelPhase()); }

// Matches the triangles of GenPhase as long as Viewport is the controller's viewport.
bool TSlideFilter::UniformShift(const TRect& Viewport, TFloatPoint& Offset) const {
  Offset = SlideOffset(Viewport, Direction, RelPhase());
  return true;
}

// Direction and Expand are inherited here, and an initialiser list cannot name base members.
TPushSlideFilter::TPushSlideFilter(int32_t ADirection) {
  Direction = ADirection;
  Expand = true;
}

void TPushSlideFilter::GenPhase(TEffController* Controller) { GenSlidePhase(Controller, Direction, RelPhase()); }

bool TPushSlideFilter::UniformShift(const TRect& Viewport, TFloatPoint& Offset) const {
  Offset = SlideOffset(Viewport, Direction, RelPhase());
  return true;
}
