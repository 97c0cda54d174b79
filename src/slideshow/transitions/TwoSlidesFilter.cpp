/*
 * Draws one slide per run as a tiled, textured card whose place, depth and tilt follow from the
 * eased phase. GenPhase picks a progress and a signed offset by the parity of RunCount, Draw1
 * walks the tiles and clips them to PlaceRect, and Maping2 turns flat corners into 3-D points. Two
 * runs make a frame, so the parity must stay in step with the frames.
 */
#include "slideshow/transitions/TwoSlidesFilter.h"

#include <algorithm>
#include <cmath>

#include "graphics/core/ColorTypes.h"

namespace {

constexpr double TwoSlidesPi = 3.14159265358979323846;

// A number that is not finite takes the show's default D.
float TwoSlidesFinite(float V, float D) { return std::isfinite(V) ? V : D; }

}  // namespace

// Both branches give 0.5 at T = 0.5, and E(T) + E(1 - T) = 1: 0.25 gives 0.125, 0.75 gives 0.875.
// GenPhase relies on this when it gives one card E and the other 1 - E. T is not clamped.
double CompoundEase(double T) { return T < 0.5 ? 2 * T * T : 1 - 2 * (1 - T) * (1 - T); }

// The extern declaration in the header gives this const array external linkage; without it the
// array would be local to this unit.
const TFColorA CompoundBlack[3] = {{0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}};

void CompoundBlackTiles(TEffController* Controller) {
  for (int32_t X = 0; X < Controller->CountX; ++X)
    for (int32_t Y = 0; Y < Controller->CountY; ++Y) {
      TEffTile* Tile = Controller->GetTile(X, Y);
      const TRect& R = Tile->Rect;
      const float L = float(R.Left), T = float(R.Top), Rt = float(R.Right), B = float(R.Bottom);
      Tile->BeginDraw(false, false);
      const TPointInfo P0[3] = {FloatPointEx(L, T, 255), FloatPointEx(Rt, T, 255), FloatPointEx(L, B, 255)};
      const TPointInfo P1[3] = {FloatPointEx(L, B, 255), FloatPointEx(Rt, T, 255), FloatPointEx(Rt, B, 255)};
      Tile->AddColorTriangle(P0, CompoundBlack);
      Tile->AddColorTriangle(P1, CompoundBlack);
      Tile->EndDraw();
    }
}

// Out is written even when the result is false and may then be inverted. Rectangles that only
// share an edge count as empty: right edge 100 against left edge 100 leaves width 0.
bool CompoundClip(const TRect& Rect, const TRect& Clip, TRect& Out) {
  Out = {std::max(Rect.Left, Clip.Left), std::max(Rect.Top, Clip.Top), std::min(Rect.Right, Clip.Right),
         std::min(Rect.Bottom, Clip.Bottom)};
  return Out.Right > Out.Left && Out.Bottom > Out.Top;
}

TTwoSlidesFilter::TTwoSlidesFilter(int32_t ADirection, float ADepthFactor, float AShift, float ATiltDegrees)
    : Direction(ADirection),
      DepthFactor(TwoSlidesFinite(ADepthFactor, 4)),
      Shift(TwoSlidesFinite(AShift, 1)),
      Tilt(float(TwoSlidesFinite(ATiltDegrees, 60) / 180.0f * float(TwoSlidesPi))) {
  Expand = true;
}

// A null controller returns before RunCount changes, so the parity is not shifted.
void TTwoSlidesFilter::GenPhase(TEffController* Controller) {
  if (!Controller) return;
  ++RunCount;
  const bool Odd = (RunCount & 1) != 0;
  const TRect Bounds = Controller->GetBounds();
  const double T = RelPhase(), E = CompoundEase(T);
  if (Odd) CompoundBlackTiles(Controller);
  const int32_t W = Bounds.Right - Bounds.Left, H = Bounds.Bottom - Bounds.Top;
  // The deeper card is drawn first. At T = 0.25, E is 0.125: the odd run draws at 0.875, the even
  // run at 0.125 over it. From T = 0.5 the odd run takes E, by then the larger value.
  if ((T >= 0.5) == Odd)
    Draw1(E, Controller, {W, H});
  else
    Draw1(1 - E, Controller, {-W, -H});
}

void TTwoSlidesFilter::Maping2(double P, const TPointInfo* Src, T3DPointInfo* Dst, TSize Offset) const {
  double Dx = 0, Dy = 0;
  switch (Direction) {
    case 1: Dx = Offset.cx; break;
    case 2: Dx = -Offset.cx; break;
    case 3: Dy = Offset.cy; break;
    case 4: Dy = -Offset.cy; break;
    default: break;
  }
  // S is 0 at both ends and peaks at P = 0.5. With W = 1000, H = 500, direction 1 and the
  // defaults, P = 0.5 shifts X by 1000; Z is 1000 at X = 1000 and 1500 at X = 0, so the hinge is
  // the edge the card moves towards.
  const double S = Shift * std::sin(TwoSlidesPi * P), R = std::sin(P * Tilt);
  for (int I = 0; I < 4; ++I) {
    const double X = Src[I].Point.X, Y = Src[I].Point.Y;
    double Z = P * std::abs(Offset.cy) * DepthFactor;
    if (Dx > 0) Z += (Dx - X) * R;
    if (Dx < 0) Z += X * R;
    if (Dy > 0) Z += (Dy - Y) * R;
    if (Dy < 0) Z += Y * R;
    Dst[I] = {{float(X + Dx * S), float(Y + Dy * S), float(Z)}, Src[I].Value};
  }
}

void TTwoSlidesFilter::Draw1(double P, TEffController* Controller, TSize Offset) {
  const TRect& PR = PlaceRect;
  for (int32_t X = 0; X < Controller->CountX; ++X)
    for (int32_t Y = 0; Y < Controller->CountY; ++Y) {
      TEffTile* Tile = Controller->GetTile(X, Y);
      TRect C;
      if (!CompoundClip(Tile->Rect, PR, C)) continue;
      const float L = float(C.Left), T = float(C.Top), R = float(C.Right), B = float(C.Bottom);
      // Left-top, left-bottom, right-top, right-bottom.
      const TPointInfo S[4] = {FloatPointEx(L, T, 255), FloatPointEx(L, B, 255), FloatPointEx(R, T, 255),
                               FloatPointEx(R, B, 255)};
      T3DPointInfo D[4];
      Maping2(P, S, D, Offset);
      Tile->BeginDraw(true, true);
      {
        const TPointInfo S0[3] = {S[0], S[2], S[1]}, S1[3] = {S[1], S[2], S[3]};
        const T3DPointInfo D0[3] = {D[0], D[2], D[1]}, D1[3] = {D[1], D[2], D[3]};
        Tile->AddMapTriangle3D(S0, D0);
        Tile->AddMapTriangle3D(S1, D1);
      }
      if (Direction == 1 || Direction == 2) {
        // The mirror image of the part below the floor line, fading out
        // away from the bottom edge.
        const float Floor = float(PR.Top + 0.33 * (PR.Bottom - PR.Top));
        // A tile wholly above the floor line gets MT = MB, a mirror quad of no height.
        const float MT = std::max(T, Floor), MB = std::max(B, Floor);
        // With Top 0 and Bottom 600 this gives 128 at Y = 600, 64 at 400 and about 0 at the floor
        // line, 198.
        const auto Grey = [&](float Yv) { return PR.Bottom != 0 ? float(Yv * 192.0 / PR.Bottom - 64) : 0.0f; };
        const TPointInfo M[4] = {FloatPointEx(L, MT, Grey(MT)), FloatPointEx(L, MB, Grey(MB)),
                                 FloatPointEx(R, MT, Grey(MT)), FloatPointEx(R, MB, Grey(MB))};
        T3DPointInfo MD[4];
        Maping2(P, M, MD, Offset);
        for (T3DPointInfo& Q : MD) Q.Point.Y = float(2.0 * PR.Bottom - Q.Point.Y);
        // Mirroring Y reverses the winding, so the last two corners are swapped against the card's
        // triangles to restore it.
        const TPointInfo S0[3] = {M[0], M[1], M[2]}, S1[3] = {M[1], M[3], M[2]};
        const T3DPointInfo D0[3] = {MD[0], MD[1], MD[2]}, D1[3] = {MD[1], MD[3], MD[2]};
        Tile->AddMapTriangle3D(S0, D0);
        Tile->AddMapTriangle3D(S1, D1);
      }
      Tile->EndDraw();
    }
}
