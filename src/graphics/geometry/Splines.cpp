#include "graphics/geometry/Splines.h"

double CubicSplineOpt(float P0, float P1, float P2, float P3, double T) {
  const double U = 1.0 - T;
  const double V = 3.0 * T;
  return double(P3) * T * T * T + (double(P2) * V * T + (double(P1) * V + double(P0) * U) * U) * U;
}
