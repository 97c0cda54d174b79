/*
 * Compares CubicSplineOpt with a separately written Bernstein sum over several control sets,
 * including parameters outside 0..1. A second test demands the exact end values at 0 and 1.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/geometry/Splines.h"

namespace {

// The textbook Bernstein form, as an independent reference.
double Bernstein(double P0, double P1, double P2, double P3, double T) {
  const double U = 1 - T;
  return U * U * U * P0 + 3 * U * U * T * P1 + 3 * U * T * T * P2 + T * T * T * P3;
}

TEST(CubicSplineOpt, MatchesBernsteinFormIncludingExtrapolation) {
  const float Ctl[][4] = {{0, 0, 1, 1}, {0, 0.42f, 0.58f, 1}, {-3, 10, -7, 2.5f}, {5, 5, 5, 5}};
  for (const auto& C : Ctl)
    for (double T : {-0.5, 0.0, 0.1, 0.25, 0.5, 0.75, 1.0, 1.7})
      EXPECT_NEAR(CubicSplineOpt(C[0], C[1], C[2], C[3], T), Bernstein(C[0], C[1], C[2], C[3], T), 1e-12)
          << C[0] << "," << C[1] << "," << C[2] << "," << C[3] << " t=" << T;
}

TEST(CubicSplineOpt, EndsAreTheEndControlValues) {
  // Exact comparison works because 3.5 and 7.25 have exact binary forms; the large inner values
  // must cancel completely.
  EXPECT_EQ(CubicSplineOpt(3.5f, 100, -100, 7.25f, 0.0), 3.5);
  EXPECT_EQ(CubicSplineOpt(3.5f, 100, -100, 7.25f, 1.0), 7.25);
}

}  // namespace
