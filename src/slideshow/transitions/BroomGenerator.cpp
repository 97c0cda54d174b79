/*
 * Computes where a broom's pivot lies, through which angles it must turn, and the triangle fan for
 * one position. Each constructor passes its pivot and the directions of the first and last picture
 * corners to Place, which widens the interval by the soft edge. Generator then weighs 1001
 * directions around the pivot and joins them into slices sent to OnTriangle.
 */
#include "slideshow/transitions/BroomGenerator.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double BroomPi = 3.14159265358979323846;

// The distance from a pivot beyond a corner to the picture's centre: 800 by 600 with R = 0 gives
// 500.
double BroomCornerD(const TBD& B, double R) {
  return std::sqrt((B.Width / 2.0 + R) * (B.Width / 2.0 + R) + (B.Height / 2.0 + R) * (B.Height / 2.0 + R));
}

}  // namespace

TBroom::TBroom(const TBD& ABounds, float AOffset) : Bounds(ABounds), PivotOffset(std::isfinite(AOffset) ? AOffset : 0) {}

void TBroom::Place(double X, double Y, double D, float EdgeWidth, double From, double To) {
  PivotX = float(X);
  PivotY = float(Y);
  // The angle that EdgeWidth fills when seen from distance D: a width of 60 at 300 gives 2
  // atan(0.1), about 0.2 radians.
  const double E = D != 0 ? 2 * std::atan((EdgeWidth / 2.0) / D) : 0;
  EdgeAngle = float(std::isfinite(E) ? E : 0);
  // The soft edge runs ahead of the position, so the sweep starts one edge earlier, when its far
  // end just touches the first corner.
  PosFrom = float(From - EdgeAngle);
  PosTo = float(To);
}

TBroomUp::TBroomUp(const TBD& B, float Offset, float EdgeWidth) : TBroom(B, Offset) {
  const double R = PivotOffset, W = B.Width, H = B.Height;
  // Straight down is pi here. With W = 800 and R = 400 the upper corners lie at 3 pi / 4 and 5 pi
  // / 4, which bound the sweep.
  Place(B.Left + W / 2, B.Top - R, H / 2 + R, EdgeWidth, BroomPi / 2 + std::atan(2 * R / W),
        3 * BroomPi / 2 - std::atan(2 * R / W));
}

TBroomRight::TBroomRight(const TBD& B, float Offset, float EdgeWidth) : TBroom(B, Offset) {
  const double R = PivotOffset, W = B.Width, H = B.Height;
  Place(B.Left + W + R, B.Top + H / 2, W / 2 + R, EdgeWidth, BroomPi + std::atan(2 * R / H),
        2 * BroomPi - std::atan(2 * R / H));
}

TBroomDown::TBroomDown(const TBD& B, float Offset, float EdgeWidth) : TBroom(B, Offset) {
  const double R = PivotOffset, W = B.Width, H = B.Height;
  Place(B.Left + W / 2, B.Top + H + R, H / 2 + R, EdgeWidth, 3 * BroomPi / 2 + std::atan(2 * R / W),
        5 * BroomPi / 2 - std::atan(2 * R / W));
  // The interval passes 2 pi, while the fan's own angles restart at 0; without the wrap,
  // directions past 12 o'clock would count as swept from the start.
  WrapAngles = true;
}

TBroomLeft::TBroomLeft(const TBD& B, float Offset, float EdgeWidth) : TBroom(B, Offset) {
  const double R = PivotOffset, W = B.Width, H = B.Height;
  Place(B.Left - R, B.Top + H / 2, W / 2 + R, EdgeWidth, std::atan(2 * R / H), BroomPi - std::atan(2 * R / H));
}

TBroomUpRight::TBroomUpRight(const TBD& B, float Offset, float EdgeWidth) : TBroom(B, Offset) {
  const double R = PivotOffset, W = B.Width, H = B.Height;
  // A corner pivot sees the picture between its two neighbouring corners, here the lower right and
  // the upper left.
  Place(B.Left + W + R, B.Top - R, BroomCornerD(B, R), EdgeWidth, BroomPi + std::atan(R / (H + R)),
        3 * BroomPi / 2 - std::atan(R / (W + R)));
}

TBroomDownRight::TBroomDownRight(const TBD& B, float Offset, float EdgeWidth) : TBroom(B, Offset) {
  const double R = PivotOffset, W = B.Width, H = B.Height;
  Place(B.Left + W + R, B.Top + H + R, BroomCornerD(B, R), EdgeWidth, 3 * BroomPi / 2 + std::atan(R / (W + R)),
        2 * BroomPi - std::atan(R / (H + R)));
}

TBroomDownLeft::TBroomDownLeft(const TBD& B, float Offset, float EdgeWidth) : TBroom(B, Offset) {
  const double R = PivotOffset, W = B.Width, H = B.Height;
  Place(B.Left - R, B.Top + H + R, BroomCornerD(B, R), EdgeWidth, std::atan(R / (H + R)),
        BroomPi / 2 - std::atan(R / (W + R)));
}

TBroomUpLeft::TBroomUpLeft(const TBD& B, float Offset, float EdgeWidth) : TBroom(B, Offset) {
  const double R = PivotOffset, W = B.Width, H = B.Height;
  Place(B.Left - R, B.Top - R, BroomCornerD(B, R), EdgeWidth, BroomPi / 2 + std::atan(R / (W + R)),
        BroomPi - std::atan(R / (H + R)));
}

void TBroom::Generator(float Position) {
  SweepPos = Position;
  const double P = Position, E = EdgeAngle;
  const double L = Bounds.Left, T = Bounds.Top, R = L + Bounds.Width, B = T + Bounds.Height;
  // W + H + r reaches every corner unless the offset is large against the
  // rectangle; the farthest corner's distance (over the chord of a coarse
  // step) covers those too.
  double Rho = double(Bounds.Width) + Bounds.Height + PivotOffset;
  // A slice of ten steps has a straight outer side that comes closest to the pivot five steps in,
  // at Rho cos(5 Step); dividing by that cosine keeps the corners covered.
  for (const double X : {L, R})
    for (const double Y : {T, B})
      Rho = std::max(Rho, std::hypot(X - PivotX, Y - PivotY) / std::cos(5 * double(Step)) + 1);
  const float* Tb = SweepEaseTable();
  const auto Theta = [this](int32_t I) {
    float A = float(I) * Step;
    if (WrapAngles && A < float(BroomPi)) A = float(A + 2 * BroomPi);
    return double(A);
  };
  float Wt[1001];
  for (int32_t I = 0; I <= 1000; ++I) {
    const double A = Theta(I);
    // With a soft edge of 0 one of the first two cases applies, so the division by E is not
    // reached.
    if (A < P)
      Wt[I] = 0;
    else if (A >= P + E)
      Wt[I] = 255;
    else {
      const double X = (A - P) * 255 / E;
      Wt[I] = !(X > 0) ? Tb[0] : X >= 255 ? Tb[255] : Tb[size_t(std::nearbyint(X))];
    }
  }
  for (int32_t I = 0; I < 1000;) {
    const double A = Theta(I);
    // Single steps are taken while the next ten could touch the soft edge, and slices of ten where
    // the weight is constant.
    int32_t S = (P <= A + 10 * double(Step) && A <= P + E) ? 1 : 10;
    S = std::min(S, 1000 - I);
    const int32_t J = I + S;
    const double Ai = double(float(I) * Step), Aj = double(float(J) * Step);
    // The pivot has no direction of its own, so each slice gives it the mean of its two outer
    // weights.
    if (OnTriangle)
      OnTriangle({PivotX, PivotY, (Wt[I] + Wt[J]) / 2},
                 {float(PivotX + Rho * std::sin(Aj)), float(PivotY - Rho * std::cos(Aj)), Wt[J]},
                 {float(PivotX + Rho * std::sin(Ai)), float(PivotY - Rho * std::cos(Ai)), Wt[I]});
    I = J;
  }
}
