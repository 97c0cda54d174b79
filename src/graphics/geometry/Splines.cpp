/*
 * Evaluates, splits and fits one-dimensional Bezier curves; callers with 2-D points run each
 * function once per coordinate. The functions keep no state, and the two splitting functions
 * overwrite their arguments.
 */
#include "graphics/geometry/Splines.h"

double CubicSplineOpt(float P0, float P1, float P2, float P3, double T) {
  const double U = 1.0 - T;
  const double V = 3.0 * T;
  return double(P3) * T * T * T + (double(P2) * V * T + (double(P1) * V + double(P0) * U) * U) * U;
}

#include <cmath>

long double SquareSpline(long double P0, long double P1, long double P2, long double T) {
  return P0 + 2 * T * (P1 - P0) + T * T * (P0 - 2 * P1 + P2);
}

double SquareSplineOpt(float P0, float P1, float P2, long double T) {
  const float A = P0 - 2 * P1 + P2;
  const float B = P0 - P1;
  return double(P0 - 2 * T * B + T * T * A);
}

long double CubicSpline(long double P0, long double P1, long double P2, long double P3, long double T) {
  const long double U = 1 - T;
  return (((U * P0 + 3 * T * P1) * U + 3 * T * T * P2) * U) + T * T * T * P3;
}

namespace {
float SplineLerp(float A, float B, double T) { return float((double(B) - double(A)) * T + double(A)); }
}  // namespace

void CalcCubicSplinLeft(float& P0, float& P1, float& P2, float& P3, double T) {
  // Working from P3 down lets each step read a lower neighbour not yet replaced. P0 stays, as the
  // part starts where the curve does.
  P3 = SplineLerp(P2, P3, T);
  P2 = SplineLerp(P1, P2, T);
  P1 = SplineLerp(P0, P1, T);
  P3 = SplineLerp(P2, P3, T);
  P2 = SplineLerp(P1, P2, T);
  P3 = SplineLerp(P2, P3, T);
}

void CalcCubicSplinRight(float& P0, float& P1, float& P2, float& P3, double T) {
  // The mirror of the left split: ascending order keeps the higher neighbour unmodified, and P3
  // stays.
  P0 = SplineLerp(P0, P1, T);
  P1 = SplineLerp(P1, P2, T);
  P2 = SplineLerp(P2, P3, T);
  P0 = SplineLerp(P0, P1, T);
  P1 = SplineLerp(P1, P2, T);
  P0 = SplineLerp(P0, P1, T);
}

void ConvertCubicPoints(double P0, double P1, double P2, double P3, double& C1, double& C2) {
  // Samples 0, 1, 8, 27 of 27t^3 give C1 = C2 = 0.
  C1 = (-5 * P0 + 18 * P1 - 9 * P2 + 2 * P3) / 6;
  C2 = (2 * P0 - 9 * P1 + 18 * P2 - 5 * P3) / 6;
}

double ConvertSquarePoints(double P0, double P1, double P2, double T) {
  const double D = 2 * (T - T * T);
  // Near either end the control value's weight D vanishes and the division would blow up.
  // Otherwise 0, 3, 4 at T = 0.5 gives (3 - 1) / 0.5 = 4.
  if (std::fabs(D) <= 1e-7) return T < 0.5 ? P0 : P2;
  return (2 * T * P0 + (P1 - P0) - (P0 + P2) * T * T) / D;
}
