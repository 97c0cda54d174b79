/*
 * Works out the numbers behind the blur passes, touching no GPU state: how many passes to run,
 * with which steps and weights, and where stretched edge strips go. Radii and rectangles must
 * share one scale, which the callers choose.
 */
#include "gpu/filters/FilterSchedules.h"

#include <algorithm>
#include <cmath>

TGaussSchedule GaussSchedule(double R) {
  TGaussSchedule S;
  if (R >= 0.00001 && R < 1) {
    S.MixOnly = true;
    S.MixFactor = (R - 0.00001) / 0.99999;
    return S;
  }
  if (R <= 7) {
    // Fades the single pair in, from 0 at R = 1 to 1 at R = 7; an R below 0.00001 also lands here
    // with 0.
    S.LastMix = R > 1 ? (R - 1) / 6 : 0;
    return S;
  }
  const double Q = std::log2(R / 7);
  S.Doublings = int32_t(std::trunc(Q));
  const double F = Q - S.Doublings;
  if (F > 0) {
    ++S.Doublings;
    S.LastMix = F;
  } else {
    // F is 0 here, so LastMix is 1: R = 28 gives two doublings and a full closing pair.
    S.LastMix = F + 1;
  }
  return S;
}

// With the first three counted on both sides of the centre, the sum is 1 for every M, so
// brightness holds; M = 0 leaves only the centre.
std::array<float, 4> GaussWeights(float M) {
  return {0.065722f * M, 0.108356f * M, 0.17865f * M, (1 - M) + 0.294544f * M};
}

namespace {

double Frac(double X) { return X - std::trunc(X); }

// The M of a later level: the partial sample placed by the gamma correction.
double LaterLevelM(double N) { return std::trunc(N) + std::pow(Frac(N), BLUR_GAMMA_CORR); }

}  // namespace

// The N multiply up to R + 1. Were MAX_SAMPLE 10, R = 49 would give N = 10 at step 1, then 5 at
// step 10. The 0.001 tolerance stops rounding from adding an empty level.
std::vector<TBoxLevel> BoxPassLevels(double R) {
  std::vector<TBoxLevel> Levels;
  const double Total = R + 1;
  double N = std::min(Total, MAX_SAMPLE), Step = 1;
  while (Total > Step && std::abs(Step - Total) > 0.001) {
    Levels.push_back({Step, N, Levels.empty() ? N : LaterLevelM(N)});
    Step *= N;
    N = std::min(Total / Step, MAX_SAMPLE);
  }
  return Levels;
}

// Here the N multiply up to R itself, so an R of 1 or less gives no levels.
std::vector<TBoxLevel> BokehPassLevels(double R) {
  std::vector<TBoxLevel> Levels;
  double N = std::min(R, MAX_SAMPLE), Step = 1;
  while (Step < R && std::abs(Step - R) > 0.001) {
    Levels.push_back({Step, N, Levels.empty() ? N : LaterLevelM(N)});
    Step *= N;
    N = std::min(R / Step, MAX_SAMPLE);
  }
  return Levels;
}

TFlatVector DirVector(double Sx, double Sy, double Angle) {
  return {float(std::cos(Angle) * Sx), float(std::sin(Angle) * Sy)};
}

TEdgeSides EdgeRepeatSides(const TFloatRect& C, const TFloatRect& I, double R) {
  // A side counts when the blur reaches past the clip edge: with I.Left 100 and R 10, a C.Left of
  // 95 does, 90 does not.
  return {C.Left > I.Left - R, C.Top > I.Top - R, C.Right < I.Right + R, C.Bottom < I.Bottom + R};
}

std::vector<TEdgeStrip> EdgeRepeatStrips(const TFloatRect& C, const TEdgeSides& S, double R, const TFloatPoint& E) {
  constexpr float W = 2;  // texels of the strips
  // K stretches two texels over the whole reach, fivefold for R = 10.
  const float Rf = float(R), K = Rf / W;
  const float Cw = C.Right - C.Left, Ch = C.Bottom - C.Top;
  std::vector<TEdgeStrip> Strips;
  auto Add = [&](float L, float T, float Wd, float Ht, float X, float Y, float Sx, float Sy) {
    Strips.push_back({{L, T, L + Wd, T + Ht}, {X, Y}, Sx, Sy});
  };
  if (S.Left) Add(C.Left, C.Top, W, Ch, C.Left + E.X - Rf, C.Top + E.Y, K, 1);
  if (S.Top) Add(C.Left, C.Top, Cw, W, C.Left + E.X, C.Top + E.Y - Rf, 1, K);
  if (S.Right) Add(C.Right - W, C.Top, W, Ch, C.Right + E.X, C.Top + E.Y, K, 1);
  if (S.Bottom) Add(C.Left, C.Bottom - W, Cw, W, C.Left + E.X, C.Bottom + E.Y, 1, K);
  // The side strips leave the corners open, so these fill them where two stretched sides meet.
  if (S.Left && S.Top) Add(C.Left, C.Top, W, W, C.Left + E.X - Rf, C.Top + E.Y - Rf, K, K);
  if (S.Right && S.Top) Add(C.Right - W, C.Top, W, W, C.Right + E.X, C.Top + E.Y - Rf, K, K);
  if (S.Left && S.Bottom) Add(C.Left, C.Bottom - W, W, W, C.Left + E.X - Rf, C.Bottom + E.Y, K, K);
  if (S.Right && S.Bottom) Add(C.Right - W, C.Bottom - W, W, W, C.Right + E.X, C.Bottom + E.Y, K, K);
  return Strips;
}
