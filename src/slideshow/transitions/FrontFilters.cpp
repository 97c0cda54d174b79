/*
 * Computes the geometry of the growing-shape transitions. InitMaxOffs measures the rectangle and
 * stores how far the front must travel, with SoftWidth added so that the fading edge also clears
 * the far side. DrawPart then turns the region between front distances D0 and D1 into triangles or
 * quads whose opacity runs from A0 to A1. It reads fields that InitMaxOffs fills, such as NearDist
 * and TopX, so InitMaxOffs has to run first and again whenever the rectangle changes.
 */
#include "slideshow/transitions/FrontFilters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The distances from the centre to the rectangle along x and y (0 inside).
void FrontOutside(const TRect& R, const TFloatPoint& C, double& Dx, double& Dy) {
  // For a rectangle from 0 to 100, a centre at -20 gives 20, one at 130 gives 30 and one at 50
  // gives 0.
  Dx = std::max({double(R.Left) - C.X, 0.0, double(C.X) - R.Right});
  Dy = std::max({double(R.Top) - C.Y, 0.0, double(C.Y) - R.Bottom});
}

}  // namespace

TCircleFilter::TCircleFilter(float ACenterX, float ACenterY, bool AReverse) : TCommonFilter(ACenterX, ACenterY) {
  Reverse = AReverse;
}

void TCircleFilter::InitMaxOffs() {
  double Dx, Dy;
  FrontOutside(Rect, Center, Dx, Dy);
  // DrawPart adds this to each front distance, so front 0 just touches the rectangle and no phase
  // is spent on a circle still outside it.
  NearDist = float(std::hypot(Dx, Dy));
  double Far = 0;
  for (const int32_t X : {Rect.Left, Rect.Right})
    for (const int32_t Y : {Rect.Top, Rect.Bottom}) Far = std::max(Far, std::hypot(X - double(Center.X), Y - double(Center.Y)));
  FarDist = float(Far);
  MaxOffs = FarDist - NearDist + SoftWidth;
  // An outside centre means larger radii, so the ring gets twice as many segments to keep its edge
  // round.
  if (NearDist > 0) Segments = 256;
}

void TCircleFilter::DrawPart(float D0, float D1, float A0, float A1, int32_t Index) {
  const float R0 = D0 + NearDist, R1 = D1 + NearDist;
  const long double Step = 2 * std::numbers::pi_v<long double> / Segments;
  const bool Even = (Index & 1) == 0;
  // The rings are staggered by one step, so that the outer vertices of one
  // band are the inner vertices of the next.
  const int32_t InnerStart = Even ? 0 : 1, OuterStart = Even ? 1 : 0;
  int32_t Inner = InnerStart, Outer = OuterStart;  // angles in steps
  // A full turn is the start angle itself: the ring closes exactly.
  const auto Angle = [&](int32_t K, int32_t Start) {
    return double(K - Start >= Segments ? Start * Step : K * Step);
  };
  bool Toggle = Even;
  // Each pass emits one triangle, in turn advancing the inner or the outer vertex by two steps.
  // With 128 segments each side advances 64 times, 128 steps in all, which is one full turn.
  for (int32_t I = 1; I <= Segments; ++I) {
    const TPointInfo P0 = PolarPointInfo(Center, R0, Angle(Inner, InnerStart), A0);
    const TPointInfo P1 = PolarPointInfo(Center, R1, Angle(Outer, OuterStart), A1);
    if (Toggle) {
      // At radius 0 the inner edge is a single point, so these triangles would have no area. Inner
      // may then stay put, as its angle no longer matters.
      if (R0 > 0) {
        Inner += 2;
        const TPointInfo T[3] = {P0, P1, PolarPointInfo(Center, R0, Angle(Inner, InnerStart), A0)};
        FonTriangle(T);
      }
    } else {
      Outer += 2;
      const TPointInfo T[3] = {P0, P1, PolarPointInfo(Center, R1, Angle(Outer, OuterStart), A1)};
      FonTriangle(T);
    }
    Toggle = !Toggle;
  }
}

void THLines::InitMaxOffs() {
  // The farther side decides: a centre at 30 in a rectangle from 0 to 100 must travel 70, plus the
  // soft width.
  MaxOffs = std::max(std::abs(Center.X - Rect.Left), std::abs(Center.X - Rect.Right)) + SoftWidth;
}

void THLines::DrawPart(float D0, float D1, float A0, float A1, int32_t) {
  const float T = float(Rect.Top), B = float(Rect.Bottom);
  // Opacities go clockwise from the top left. The left band mirrors the right one, so its order is
  // swapped to keep A0 on the side facing the centre.
  DrRect(Center.X - D1, T, Center.X - D0, B, A1, A0, A0, A1);
  DrRect(Center.X + D0, T, Center.X + D1, B, A0, A1, A1, A0);
}

void TVLines::InitMaxOffs() {
  MaxOffs = std::max(std::abs(Center.Y - Rect.Top), std::abs(Center.Y - Rect.Bottom)) + SoftWidth;
}

void TVLines::DrawPart(float D0, float D1, float A0, float A1, int32_t) {
  const float L = float(Rect.Left), R = float(Rect.Right);
  DrRect(L, Center.Y - D1, R, Center.Y - D0, A1, A1, A0, A0);
  DrRect(L, Center.Y + D0, R, Center.Y + D1, A0, A0, A1, A1);
}

// The base centre is a dummy 0, 0, since the drawing uses TopX and BottomX instead.
TDiagLines::TDiagLines(TStartPos AStartPos, bool AFlip) : TCommonFilter(0, 0), StartPos(AStartPos), Flip(AFlip) {}

TDiagLines* TDiagLines::CreateEx(int32_t Kind, int32_t Direction) {
  // An odd direction means reversal for kind 8 but the left starting side otherwise; for both, a
  // direction above 2 flips the slant.
  const bool Odd = Direction == 1 || Direction == 3;
  if (Kind == 8) {
    auto* D = new TDiagLines(sp_Center, Direction > 2);
    D->Reverse = Odd;
    return D;
  }
  return new TDiagLines(Odd ? sp_Left : sp_Right, Direction > 2);
}

void TDiagLines::InitMaxOffs() {
  const int32_t W = Rect.Right - Rect.Left, H = Rect.Bottom - Rect.Top;
  // For W = 100 and H = 60, A is 0, 80 or 160. The centre line then runs from x = 80 at the top to
  // x = 20 at the bottom, through the middle of the rectangle; the other two lines just touch a
  // corner.
  const int32_t A = StartPos == sp_Left ? 0 : StartPos == sp_Center ? (W + H) / 2 : W + H;
  TopX = float(A);
  BottomX = float(A - H);
  // From the middle, each band has only half the way to go: 80 in that example, against 160 from
  // one side.
  MaxOffs = (StartPos == sp_Center ? float(A) : float(W + H)) + SoftWidth;
  // Swapping the ends mirrors the slant, and has to follow the assignments above.
  if (Flip) std::swap(TopX, BottomX);
}

void TDiagLines::DrawPart(float D0, float D1, float A0, float A1, int32_t) {
  const float L = float(Rect.Left), T = float(Rect.Top), B = float(Rect.Bottom);
  // A left start draws only the rightward band, a right start only the leftward one, and the
  // centre draws both.
  if (StartPos != sp_Right)
    DrRectEx(FloatPointEx(L + TopX + D0, T, A0), FloatPointEx(L + TopX + D1, T, A1),
             FloatPointEx(L + BottomX + D1, B, A1), FloatPointEx(L + BottomX + D0, B, A0));
  if (StartPos != sp_Left)
    DrRectEx(FloatPointEx(L + TopX - D0, T, A0), FloatPointEx(L + TopX - D1, T, A1),
             FloatPointEx(L + BottomX - D1, B, A1), FloatPointEx(L + BottomX - D0, B, A0));
}

void TRhombFilter::InitMaxOffs() {
  double Dx, Dy;
  FrontOutside(Rect, Center, Dx, Dy);
  // City-block distances add up: gaps of 30 and 40 give 70, where the circle would have 50.
  NearDist = float(Dx + Dy);
  double Far = 0;
  for (const int32_t X : {Rect.Left, Rect.Right})
    for (const int32_t Y : {Rect.Top, Rect.Bottom})
      Far = std::max(Far, std::abs(X - double(Center.X)) + std::abs(Y - double(Center.Y)));
  MaxOffs = float(Far - NearDist + SoftWidth);
}

void TRhombFilter::DrawPart(float D0, float D1, float A0, float A1, int32_t) {
  const float R0 = D0 + NearDist, R1 = D1 + NearDist, X = Center.X, Y = Center.Y;
  // The four sides, each from its corner on the x axis to its corner on the y axis.
  for (const auto& [Sx, Sy] : {std::pair{1, -1}, std::pair{1, 1}, std::pair{-1, 1}, std::pair{-1, -1}})
    DrRectEx(FloatPointEx(X + Sx * R0, Y, A0), FloatPointEx(X + Sx * R1, Y, A1), FloatPointEx(X, Y + Sy * R1, A1),
             FloatPointEx(X, Y + Sy * R0, A0));
}

void TSquareFilter::InitMaxOffs() {
  const double W = Rect.Right - Rect.Left, H = Rect.Bottom - Rect.Top;
  // Width over height here, to express vertical distances in half-width units: at 800 x 600 a
  // vertical 300 counts as 400. A height of 0 takes 1 to avoid the division.
  Aspect = H > 0 ? W / H : 1;
  MaxOffs = float(W + SoftWidth);
  double Dx, Dy;
  FrontOutside(Rect, Center, Dx, Dy);
  const double Cx = Center.X, Cy = Center.Y;
  if (Dx == 0 && Dy == 0) {
    NearDist = 0;
    // With the centre inside, the front must reach the farthest side, vertical distances being
    // scaled first.
    MaxOffs = float(std::max(std::max(Cx - Rect.Left, Rect.Right - Cx), std::max(Cy - Rect.Top, Rect.Bottom - Cy) * Aspect) +
                    SoftWidth);
  } else if (Dy == 0) {
    NearDist = float(Dx);
  } else if (Dx == 0) {
    NearDist = float(Dy * Aspect);
  } else {
    NearDist = float(std::min(Dy * Aspect, Dx));
  }
  // DrawPart needs the opposite conversion, from half-width to half-height, so the ratio is
  // inverted only after its last use above.
  Aspect = 1 / Aspect;
}

void TSquareFilter::DrawPart(float D0, float D1, float A0, float A1, int32_t) {
  const float R0 = D0 + NearDist, R1 = D1 + NearDist;
  const float H0 = float(R0 * Aspect), H1 = float(R1 * Aspect);
  const float X = Center.X, Y = Center.Y;
  // Inner and outer corners, clockwise from the top left.
  const TPointInfo I[4] = {FloatPointEx(X - R0, Y - H0, A0), FloatPointEx(X + R0, Y - H0, A0),
                           FloatPointEx(X + R0, Y + H0, A0), FloatPointEx(X - R0, Y + H0, A0)};
  const TPointInfo O[4] = {FloatPointEx(X - R1, Y - H1, A1), FloatPointEx(X + R1, Y - H1, A1),
                           FloatPointEx(X + R1, Y + H1, A1), FloatPointEx(X - R1, Y + H1, A1)};
  // Each quad joins one outer side to the matching inner side; the remainder wraps corner 3 back
  // to corner 0.
  for (int K = 0; K < 4; ++K) DrRectEx(O[K], O[(K + 1) % 4], I[(K + 1) % 4], I[K]);
}
