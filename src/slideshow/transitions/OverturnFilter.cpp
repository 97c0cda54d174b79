/*
 * Draws a picture as a flat card making half a turn in 3-D. GenPhase takes the angle from the
 * phase, places the card's corners with MapHor2 or MapVert2, then visits the controller's tiles,
 * finds each tile's corners on the card with MapHorTile or MapVertTile and submits two mapped
 * triangles. Corner order ties these steps together: source points and turned points must be
 * listed alike, or the picture would come out twisted or mirrored.
 */
#include "slideshow/transitions/OverturnFilter.h"

#include <cmath>

#include "slideshow/transitions/TwoSlidesFilter.h"

namespace {

constexpr double OverturnPi = 3.14159265358979323846;

double OverturnLerp(double A, double B, double U) { return A + (B - A) * U; }

}  // namespace

// The centre option is folded into Direction, so 2 becomes 6, and GenPhase recovers it with
// Direction >= 5. A depth that is not finite would spread into the z of the corners.
TOverturnFilter::TOverturnFilter(int32_t ADirection, float ADepth, bool AboutCenter, bool ASmooth)
    : Direction(ADirection + (AboutCenter ? 4 : 0)), Smooth(ASmooth), Depth(std::isfinite(ADepth) ? ADepth : 0.5f) {
  Expand = true;
}

double TOverturnFilter::Angle() const {
  const double T = RelPhase();
  return OverturnPi * (Smooth ? CompoundEase(T) : T);
}

void TOverturnFilter::MapHor2(const TRect& R, double A, T3DPointInfo* C, bool AboutCenter) const {
  const double Cx = (R.Left + R.Right) / 2.0, H = (R.Right - R.Left) / 2.0;
  // From the quarter turn on, the sign cancels the negative cosine. Dx therefore stays
  // non-negative and corner 0 remains on the right, so the second picture is not shown mirrored:
  // at pi, Dx is H again.
  const double S = std::abs(A) >= OverturnPi / 2 ? -1 : 1;
  const double Dx = S * H * std::cos(A), Dz = S * Depth * H * std::sin(A);
  // With H = 100, Depth = 0.5 and an angle of 30 degrees, Dz is 25. About the centre the two edges
  // lie at -25 and 25; otherwise both shift by 25 to 0 and 50, which keeps one edge at z = 0.
  const double Z0 = AboutCenter ? -Dz : std::abs(Dz) - Dz, Z1 = AboutCenter ? Dz : std::abs(Dz) + Dz;
  const float T = float(R.Top), B = float(R.Bottom);
  C[0] = {{float(Cx + Dx), T, float(Z0)}, 0};
  C[1] = {{float(Cx + Dx), B, float(Z0)}, 0};
  C[2] = {{float(Cx - Dx), T, float(Z1)}, 0};
  C[3] = {{float(Cx - Dx), B, float(Z1)}, 0};
}

// Works as MapHor2 does with the axes swapped. Dy stays non-negative, so corners 0 and 2 remain
// the lower edge through the whole turn.
void TOverturnFilter::MapVert2(const TRect& R, double A, T3DPointInfo* C, bool AboutCenter) const {
  const double Cy = (R.Top + R.Bottom) / 2.0, H = (R.Bottom - R.Top) / 2.0;
  const double S = std::abs(A) >= OverturnPi / 2 ? -1 : 1;
  const double Dy = S * H * std::cos(A), Dz = S * Depth * H * std::sin(A);
  const double Z0 = AboutCenter ? -Dz : std::abs(Dz) - Dz, Z1 = AboutCenter ? Dz : std::abs(Dz) + Dz;
  const float L = float(R.Left), Rt = float(R.Right);
  C[0] = {{L, float(Cy + Dy), float(Z0)}, 0};
  C[1] = {{L, float(Cy - Dy), float(Z1)}, 0};
  C[2] = {{Rt, float(Cy + Dy), float(Z0)}, 0};
  C[3] = {{Rt, float(Cy - Dy), float(Z1)}, 0};
}

void TOverturnFilter::MapHorTile(const T3DPointInfo* C, T3DPointInfo* TC, const TRect& TR, const TRect& Bd) {
  const double BW = double(Bd.Right) - Bd.Left, BH = double(Bd.Bottom) - Bd.Top;
  // The position as a fraction of the card's flat width: x = 150 in 0 to 200 gives 0.75. An empty
  // width gives 0 instead of a division by zero.
  const auto U = [&](double X) { return BW != 0 ? (X - Bd.Left) / BW : 0.0; };
  const auto V = [&](double Y) { return BH != 0 ? (Y - Bd.Top) / BH : 0.0; };
  const double UR = U(TR.Right), UL = U(TR.Left), VT = V(TR.Top), VB = V(TR.Bottom);
  // Corner 2 is the left side and corner 0 the right, so the fraction runs from 2 to 0. Depth
  // changes only along x, as the two corners of a side share one z.
  const float XR = float(OverturnLerp(C[2].Point.X, C[0].Point.X, UR));
  const float ZR = float(OverturnLerp(C[2].Point.Z, C[0].Point.Z, UR));
  const float XL = float(OverturnLerp(C[2].Point.X, C[0].Point.X, UL));
  const float ZL = float(OverturnLerp(C[2].Point.Z, C[0].Point.Z, UL));
  const float YT = float(OverturnLerp(C[0].Point.Y, C[1].Point.Y, VT));
  const float YB = float(OverturnLerp(C[0].Point.Y, C[1].Point.Y, VB));
  TC[0] = {{XR, YT, ZR}, 0};
  TC[1] = {{XR, YB, ZR}, 0};
  TC[2] = {{XL, YT, ZL}, 0};
  TC[3] = {{XL, YB, ZL}, 0};
}

void TOverturnFilter::MapVertTile(const T3DPointInfo* C, T3DPointInfo* TC, const TRect& TR, const TRect& Bd) {
  const double BW = double(Bd.Right) - Bd.Left, BH = double(Bd.Bottom) - Bd.Top;
  const auto U = [&](double X) { return BW != 0 ? (X - Bd.Left) / BW : 0.0; };
  const auto V = [&](double Y) { return BH != 0 ? (Y - Bd.Top) / BH : 0.0; };
  const double UL = U(TR.Left), UR = U(TR.Right), VB = V(TR.Bottom), VT = V(TR.Top);
  // v runs from the card's top (corner 1) to its bottom (corner 0).
  const float XL = float(OverturnLerp(C[0].Point.X, C[2].Point.X, UL));
  const float XR = float(OverturnLerp(C[0].Point.X, C[2].Point.X, UR));
  const float YB = float(OverturnLerp(C[1].Point.Y, C[0].Point.Y, VB));
  // Depth changes only with height here: corners 0 and 2 share one z, corners 1 and 3 the other.
  const float ZB = float(OverturnLerp(C[1].Point.Z, C[0].Point.Z, VB));
  const float YT = float(OverturnLerp(C[1].Point.Y, C[0].Point.Y, VT));
  const float ZT = float(OverturnLerp(C[1].Point.Z, C[0].Point.Z, VT));
  TC[0] = {{XL, YB, ZB}, 0};
  TC[1] = {{XL, YT, ZT}, 0};
  TC[2] = {{XR, YB, ZB}, 0};
  TC[3] = {{XR, YT, ZT}, 0};
}

void TOverturnFilter::GenPhase(TEffController* Controller) {
  if (!Controller) return;
  const double Th = Angle();
  const TRect Bounds = Controller->GetBounds();
  T3DPointInfo Card[4] = {};
  // The black goes down before the card so that the card covers it.
  CompoundBlackTiles(Controller);
  const bool Center = Direction >= 5;
  // Must agree with the switch below, because the two mapping pairs order their corners
  // differently.
  const bool Hor = Direction == 1 || Direction == 2 || Direction == 5 || Direction == 6;
  switch (Direction) {
    // The sign of the angle sets the sense of the turn: a negative one gives the right edge the
    // greater z during the first half.
    case 1: case 5: MapHor2(Bounds, -Th, Card, Center); break;
    case 2: case 6: MapHor2(Bounds, Th, Card, Center); break;
    case 3: case 7: MapVert2(Bounds, -Th, Card, Center); break;
    case 4: case 8: MapVert2(Bounds, Th, Card, Center); break;
    default: return;
  }
  // 255 when the card lies flat, 100 when it is edge-on, and 210 at 45 degrees. The absolute value
  // makes the second half brighten again.
  const float Bright = float(std::lround(100 + 155 * std::abs(std::cos(Th))));
  for (int32_t X = 0; X < Controller->CountX; ++X)
    for (int32_t Y = 0; Y < Controller->CountY; ++Y) {
      TEffTile* Tile = Controller->GetTile(X, Y);
      TRect C;
      // A tile with no part in PlaceRect is skipped before BeginDraw, so begin and end calls stay
      // paired.
      if (!CompoundClip(Tile->Rect, PlaceRect, C)) continue;
      const float L = float(C.Left), T = float(C.Top), R = float(C.Right), B = float(C.Bottom);
      T3DPointInfo D[4];
      Tile->BeginDraw(true, true);
      if (Hor) {
        // The clipped rectangle is mapped, not the whole tile, so that the turned corners match
        // the source points built from C.
        MapHorTile(Card, D, C, Bounds);
        // Right-top, right-bottom, left-top, left-bottom.
        const TPointInfo S[4] = {FloatPointEx(R, T, Bright), FloatPointEx(R, B, Bright), FloatPointEx(L, T, Bright),
                                 FloatPointEx(L, B, Bright)};
        // Both triangles share the diagonal from corner 1 to corner 2. The turned points must be
        // split the same way, or the halves would not meet.
        const TPointInfo S0[3] = {S[0], S[1], S[2]}, S1[3] = {S[2], S[1], S[3]};
        const T3DPointInfo D0[3] = {D[0], D[1], D[2]}, D1[3] = {D[2], D[1], D[3]};
        Tile->AddMapTriangle3D(S0, D0);
        Tile->AddMapTriangle3D(S1, D1);
      } else {
        MapVertTile(Card, D, C, Bounds);
        // Left-bottom, left-top, right-bottom, right-top.
        const TPointInfo S[4] = {FloatPointEx(L, B, Bright), FloatPointEx(L, T, Bright), FloatPointEx(R, B, Bright),
                                 FloatPointEx(R, T, Bright)};
        // The split is the same as above, but corner 1 is now left-top and corner 2 right-bottom.
        const TPointInfo S0[3] = {S[0], S[1], S[2]}, S1[3] = {S[2], S[1], S[3]};
        const T3DPointInfo D0[3] = {D[0], D[1], D[2]}, D1[3] = {D[2], D[1], D[3]};
        Tile->AddMapTriangle3D(S0, D0);
        Tile->AddMapTriangle3D(S1, D1);
      }
      Tile->EndDraw();
    }
}
