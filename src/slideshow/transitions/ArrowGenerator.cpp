/*
 * Builds the triangles of a clock hand's sweep for one angle and hands each to the OnTriangle
 * sink. Generator stores the angle and the hand band's edge lines, then walks ten ribbons across
 * the crossing of the vertical band and the hand band, asking VesCount for the weights there.
 * Outside the crossing a ribbon keeps the weights of its own two borders. DrawOuters then fills
 * what lies beyond the bands, working from the same stored angle, so it has to run after that
 * angle is set.
 */
#include "slideshow/transitions/ArrowGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double ArrowPi = 3.14159265358979323846;

constexpr std::array<float, 256> ArrowMakeEase() {
  std::array<float, 256> T{};
  for (int32_t I = 0; I < 128; ++I) {
    // The division is an integer one, so entries are whole: 64 gives 4096 / 128 = 32, and its
    // mirror 191 gives 223. The halves meet at 126 and 129.
    T[size_t(I)] = float((I * I) / 128);
    T[size_t(255 - I)] = 255 - T[size_t(I)];
  }
  return T;
}

constexpr std::array<float, 256> ArrowEase = ArrowMakeEase();

// The table entry nearest to X (ties to even), its index kept to 0..255.
float ArrowTb(double X) {
  if (!(X > 0)) return ArrowEase[0];  // NaN too
  if (X >= 255) return ArrowEase[255];
  return ArrowEase[size_t(std::nearbyint(X))];
}

TFloatPointV ArrowPt(double X, double Y, float V = 0) { return {float(X), float(Y), V}; }

// The point J tenths of the way from S to E, its weight left at 0. J = 10 gives E itself, so two
// strips that run to a shared midpoint meet there without a gap.
TFloatPointV ArrowLerp(const TFloatPointV& S, const TFloatPointV& E, int32_t J) {
  return ArrowPt(((10.0 - J) * S.X + J * double(E.X)) / 10, ((10.0 - J) * S.Y + J * double(E.Y)) / 10);
}

TFloatPointV ArrowMid(const TFloatPointV& A, const TFloatPointV& B) {
  return ArrowPt((double(A.X) + B.X) / 2, (double(A.Y) + B.Y) / 2);
}

}  // namespace

const float* SweepEaseTable() { return ArrowEase.data(); }

// VesCount divides by the width, so a width of 0 is replaced here.
TArrow::TArrow(const TBD& ABounds, float APivotX, float APivotY, float AEdgeWidth)
    : Bounds(ABounds), PivotX(APivotX), PivotY(APivotY), EdgeWidth(AEdgeWidth == 0 ? 0.001f : AEdgeWidth) {}

// Combines two weights that are 255 on the swept side: Pa across the vertical band and Pb across
// the hand band. It reads TanAngle and both hand edges, so Generator must have set them for the
// current angle. The result is inverted at the end, since swept points weigh 0.
void TArrow::VesCount(TFloatPointV& P) const {
  const double W = EdgeWidth, A = HandAngle, B = double(Bounds.Top) + Bounds.Height;
  const double Pa = ArrowTb(255 * (P.X - PivotX + W / 2) / W);
  // Slides the point along the hand's slope down to the bottom edge, where HandEdge1 and HandEdge2
  // are measured.
  const double X1 = P.X - double(TanAngle) * (B - P.Y);
  double Pb;
  // The swept side of the hand lies to its left while the hand points up and to its right while it
  // points down, so the edges swap roles.
  if (A > ArrowPi / 2 && A < 3 * ArrowPi / 2)
    Pb = ArrowTb(255 * (X1 - HandEdge2) / (double(HandEdge1) - HandEdge2));
  else
    Pb = ArrowTb(255 * (X1 - HandEdge1) / (double(HandEdge2) - HandEdge1));
  const double Mn = std::min(Pa, Pb), Mx = std::max(Pa, Pb);
  double C;
  // Below pi a point is swept when it is past both bands, hence the minimum; above pi either one
  // is enough, hence the maximum. At pi the bands coincide and both agree, so the switch makes no
  // jump.
  if (A >= 0.9 * ArrowPi && A <= 1.1 * ArrowPi) {
    C = A < ArrowPi ? Mn : Mx;
  } else if (A < 0.9 * ArrowPi) {
    // S falls from 1 at angle 0 to 0 at 0.9 pi. Near 0 the two weights add up to about 255, so C
    // comes to about 0 and the mesh starts with nothing swept.
    const double S = (0.9 * ArrowPi - A) / (0.9 * ArrowPi);
    C = Mn + (Mx - 255) * S * S;
  } else {
    // The mirror case: S reaches 1 at a full turn, where the two weights again add up to about 255
    // and the crossing counts as swept.
    const double S = (A - 1.1 * ArrowPi) / (0.9 * ArrowPi);
    C = Mx + Mn * S * S;
  }
  P.V = float(255 - std::clamp(C, 0.0, 255.0));
}

void TArrow::Generator(float A) {
  HandAngle = A;
  if (std::abs(A) < 0.000001f) return;
  // At pi the sine is almost 0 and the cotangent and S below would explode, so the hand is held
  // just short of it, on the Low side.
  if (std::abs(double(A) - ArrowPi) < 0.000001) HandAngle = float(ArrowPi - 0.000001);
  const double L = Bounds.Left, T = Bounds.Top, R = double(Bounds.Left) + Bounds.Width,
               B = double(Bounds.Top) + Bounds.Height;
  if (std::abs(double(HandAngle) - 2 * ArrowPi) < 0.000001) {
    Emit(ArrowPt(L, T), ArrowPt(L, B), ArrowPt(R, T));
    Emit(ArrowPt(R, T), ArrowPt(L, B), ArrowPt(R, B));
    return;
  }
  const double Ang = HandAngle, W = EdgeWidth, Cx = PivotX, Cy = PivotY;
  TanAngle = float(std::tan(Ang));
  {
    // Starts from the point half a width off the pivot, square to the hand, and follows the hand's
    // slope to the bottom edge. The other edge lies W / cos(A) away horizontally.
    const double E = Cx + std::cos(Ang) * W / 2 - ((B - Cy) - std::sin(Ang) * W / 2) * TanAngle;
    const double E2 = E - W / std::cos(Ang);
    if (Ang < ArrowPi / 2 || Ang > 3 * ArrowPi / 2) {
      HandEdge1 = float(E);
      HandEdge2 = float(E2);
    } else {
      HandEdge2 = float(E);
      HandEdge1 = float(E2);
    }
  }
  const double K = std::cos(Ang) / std::sin(Ang);  // cot A
  const double XL = Cx - W / 2, XR = Cx + W / 2;
  const bool Low = Ang < ArrowPi;
  // XN and EN are the band edge and picture edge on the side the hand points to, XF and EF those
  // on the opposite side.
  const double XN = Low ? XR : XL, EN = Low ? R : L, XF = Low ? XL : XR, EF = Low ? L : R;
  const float K0 = ArrowEase[Low ? 255 : 0];
  // The height where the hand band's upper edge meets the left edge of the vertical band. With a
  // quarter turn, W = 20 and Cy = 100 it is 90, NStart is 110 and S, the band's vertical extent,
  // is 20.
  const double UStart = Low ? Cy - std::tan(Ang / 2) * W / 2 : Cy - 1 / std::tan(ArrowPi - Ang / 2) * W / 2;
  const double NStart = Low ? Cy + std::tan(Ang / 2) * W / 2 : UStart;
  const double S = W / std::abs(std::sin(Ang));
  const auto Carry = [K](const TFloatPointV& P, double X) { return ArrowPt(X, P.Y - K * (X - P.X)); };
  const auto V = [this](TFloatPointV P) {
    VesCount(P);
    return P;
  };
  const auto WithV = [](TFloatPointV P, float Vv) {
    P.V = Vv;
    return P;
  };
  double X0 = XL, YU0 = UStart, YN0 = NStart;
  for (int32_t I = 0; I < 10; ++I) {
    // The last column takes its end values directly instead of adding up tenths, so rounding
    // cannot part it from the corners DrawOuters works out.
    const double X1 = I == 9 ? XR : X0 + W / 10;
    const double YU1 = I == 9 ? UStart - K * W : YU0 - K * W / 10;
    double YN1 = Low ? YN0 - S / 10 : YN0 + S / 10;
    if (I == 9) YN1 = Low ? YU1 : UStart + S;
    const TFloatPointV P0 = ArrowPt(X0, YU0), P1 = ArrowPt(X1, YU1);
    const TFloatPointV Q0 = ArrowPt(X0, YU0 + S), Q1 = ArrowPt(X1, YU1 + S);
    const TFloatPointV N0 = ArrowPt(XN, YN0), N1 = ArrowPt(XN, YN1);
    const TFloatPointV F0 = Carry(N0, XF), F1 = Carry(N1, XF);
    const TFloatPointV E0 = Carry(N0, EN), E1 = Carry(N1, EN);
    const TFloatPointV G0 = Carry(F0, EF), G1 = Carry(F1, EF);
    // Once the hand's upper edge has passed the top at X1, Top1 falls on P1 and the second
    // triangle of this strip collapses.
    const TFloatPointV Top0 = ArrowPt(X0, T), Top1 = YU1 <= T ? ArrowPt(X1, YU1) : ArrowPt(X1, T);
    const TFloatPointV Bot0 = ArrowPt(X0, B), Bot1 = ArrowPt(X1, B);
    // Each ribbon bends inside the crossing; these midpoints are where its two arms, drawn by the
    // two loops below, join.
    const TFloatPointV M1 = ArrowMid(P0, N0), M2 = ArrowMid(P1, N1), M3 = ArrowMid(F0, Q0), M4 = ArrowMid(F1, Q1);
    for (int32_t J = 0; J < 10; ++J) {
      const TFloatPointV a = V(ArrowLerp(P0, M1, J)), a1 = V(ArrowLerp(P0, M1, J + 1));
      const TFloatPointV b = V(ArrowLerp(P1, M2, J)), b1 = V(ArrowLerp(P1, M2, J + 1));
      const TFloatPointV c = V(ArrowLerp(F0, M3, J)), c1 = V(ArrowLerp(F0, M3, J + 1));
      const TFloatPointV d = V(ArrowLerp(F1, M4, J)), d1 = V(ArrowLerp(F1, M4, J + 1));
      Emit(a, a1, b);
      Emit(b, a1, b1);
      Emit(c, d1, d);
      Emit(c, c1, d1);
    }
    for (int32_t J = 0; J < 10; ++J) {
      const TFloatPointV a = V(ArrowLerp(N0, M1, J)), a1 = V(ArrowLerp(N0, M1, J + 1));
      const TFloatPointV b = V(ArrowLerp(N1, M2, J)), b1 = V(ArrowLerp(N1, M2, J + 1));
      const TFloatPointV c = V(ArrowLerp(Q0, M3, J)), c1 = V(ArrowLerp(Q0, M3, J + 1));
      const TFloatPointV d = V(ArrowLerp(Q1, M4, J)), d1 = V(ArrowLerp(Q1, M4, J + 1));
      Emit(a1, a, b);
      Emit(a1, b, b1);
      Emit(d1, c, d);
      Emit(c1, c, d1);
    }
    // Wb of one column equals Wa of the next, so neighbours agree on their common border. The
    // weights run from 255 at the first border to 0 at the last; for I = 8, Wa is entry 51, which
    // is 20.
    const float Wa = ArrowTb(float((10.0 - I) * 255 / 10)), Wb = ArrowTb(float((9.0 - I) * 255 / 10));
    Emit(WithV(Top0, Wa), WithV(P0, Wa), WithV(Top1, Wb));
    Emit(WithV(Top1, Wb), WithV(P0, Wa), WithV(P1, Wb));
    Emit(WithV(N1, Wb), WithV(N0, Wa), WithV(E0, Wa));
    Emit(WithV(E0, Wa), WithV(E1, Wb), WithV(N1, Wb));
    Emit(WithV(Bot0, K0), WithV(Bot1, K0), WithV(Q1, K0));
    Emit(WithV(Bot0, K0), WithV(Q1, K0), WithV(Q0, K0));
    Emit(WithV(F0, K0), WithV(F1, K0), WithV(G1, K0));
    Emit(WithV(F0, K0), WithV(G1, K0), WithV(G0, K0));
    X0 = X1;
    YU0 = YU1;
    YN0 = YN1;
  }
  DrawOuters();
}

// Relies on HandAngle being neither 0 nor a full turn, where the sine vanishes; Generator returns
// earlier for those.
void TArrow::DrawOuters() {
  const double Ang = HandAngle, W = EdgeWidth, Cy = PivotY;
  const double L = Bounds.Left, T = Bounds.Top, R = double(Bounds.Left) + Bounds.Width,
               B = double(Bounds.Top) + Bounds.Height;
  const double XL = PivotX - W / 2, XR = PivotX + W / 2;
  const double K = std::cos(Ang) / std::sin(Ang);
  // The heights at which the hand band's upper (U) and lower (D) edges cross the left and right
  // edges of the vertical band.
  double UL, UR, DR, DL;
  if (Ang < ArrowPi) {
    UL = Cy - std::tan(Ang / 2) * W / 2;
    UR = UL - K * W;
    DR = Cy + std::tan(Ang / 2) * W / 2;
    DL = DR + K * W;
  } else {
    const double C2 = 1 / std::tan(2 * ArrowPi - Ang);
    UL = Cy - 1 / std::tan(ArrowPi - Ang / 2) * W / 2;
    UR = UL + C2 * W;
    DL = UL - W / std::sin(Ang);
    DR = DL + C2 * W;
  }
  // The same edges followed outwards to the picture's left and right sides.
  const double EUL = UL - K * (L - XL), EDL = DL - K * (L - XL), EUR = UR - K * (R - XR), EDR = DR - K * (R - XR);
  const auto P = [](double X, double Y, float V) { return ArrowPt(X, Y, V); };
  if (Ang < ArrowPi) {
    // An edge that reaches the side inside the picture leaves a four-cornered region, drawn as two
    // triangles. Otherwise one triangle is enough, and its tip can lie outside Bounds.
    if (T <= EUR) {
      Emit(P(XR, T, 0), P(XR, UR, 0), P(R, T, 0));
      Emit(P(R, T, 0), P(XR, UR, 0), P(R, EUR, 0));
      Emit(P(XL, B, 255), P(XL, DL, 255), P(L, B, 255));
      Emit(P(L, B, 255), P(XL, DL, 255), P(L, EDL, 255));
    } else {
      Emit(P(XR, T, 0), P(XR, UR, 0), P(R, EUR, 0));
      Emit(P(XL, B, 255), P(XL, DL, 255), P(L, EDL, 255));
    }
    if (EDR <= B) {
      Emit(P(R, B, 255), P(XR, DR, 255), P(XR, B, 255));
      Emit(P(R, B, 255), P(R, EDR, 255), P(XR, DR, 255));
      Emit(P(L, T, 255), P(XL, UL, 255), P(XL, T, 255));
      Emit(P(L, EUL, 255), P(XL, UL, 255), P(L, T, 255));
    } else {
      Emit(P(R, EDR, 255), P(XR, DR, 255), P(XR, B, 255));
      Emit(P(L, EUL, 255), P(XL, UL, 255), P(XL, T, 255));
    }
  } else {
    if (T <= EUL) {
      Emit(P(XL, T, 255), P(L, T, 255), P(XL, UL, 255));
      Emit(P(L, T, 255), P(L, EUL, 255), P(XL, UL, 255));
      Emit(P(R, B, 0), P(XR, DR, 0), P(XR, B, 0));
      Emit(P(R, B, 0), P(R, EDR, 0), P(XR, DR, 0));
    } else {
      Emit(P(XL, T, 255), P(L, EUL, 255), P(XL, UL, 255));
      Emit(P(R, EDR, 0), P(XR, DR, 0), P(XR, B, 0));
    }
    if (EDL <= B) {
      Emit(P(XL, B, 0), P(XL, DL, 0), P(L, B, 0));
      Emit(P(L, B, 0), P(XL, DL, 0), P(L, EDL, 0));
      Emit(P(XR, T, 0), P(XR, UR, 0), P(R, T, 0));
      Emit(P(R, T, 0), P(XR, UR, 0), P(R, EUR, 0));
    } else {
      Emit(P(XL, B, 0), P(XL, DL, 0), P(L, EDL, 0));
      Emit(P(XR, T, 0), P(XR, UR, 0), P(R, EUR, 0));
    }
  }
}
