/*
 * Keeps colour stops sorted by position, bakes them into a table of colours and answers point and
 * row lookups from that table. Adding a stop changes just the list, so UpdateColors has to run
 * before it shows. SetPoints is independent of the stops and decides how a point maps to a table
 * index. A lookup projects the point, rounds and limits the index and reads the table.
 */
#include "graphics/vector/LinearGradient.h"

#include <algorithm>
#include <cmath>

int32_t TLinearGradient::AddColor(float Pos, const TFColorA& Color) {
  int32_t At = Stops.Count;
  while (At > 0 && Stops.Items[size_t(At - 1)].Pos > Pos) --At;
  // Growth comes before the shift, which writes one place past the old last item. With stops at 0
  // and 1, adding 0.5 gives At = 1 and moves the stop at 1 to index 2.
  if (size_t(Stops.Count) >= Stops.Items.size()) Stops.Items.resize(Stops.Items.empty() ? 4 : Stops.Items.size() * 2);
  for (int32_t I = Stops.Count; I > At; --I) Stops.Items[size_t(I)] = Stops.Items[size_t(I - 1)];
  Stops.Items[size_t(At)] = {Pos, Color};
  ++Stops.Count;
  return At;
}

namespace {
TFColorA GradientScaledAlpha(TFColorA C, float Factor) {
  const float A = std::nearbyint(float(C.A) * Factor);
  C.A = uint8_t(A >= 255 ? 255 : A > 0 ? A : 0);
  return C;
}
}  // namespace

void TLinearGradient::UpdateColors(float AlphaFactor) {
  TFColorA First = Stops.Count > 0 ? Stops.Items[0].Color : CLA_BLACK;
  First = GradientScaledAlpha(First, AlphaFactor);
  if (Stops.Count >= 2) {
    TFColorA Prev = First;
    for (int32_t K = 1; K < Stops.Count; ++K) {
      const TFColorA C = GradientScaledAlpha(Stops.Items[size_t(K)].Color, AlphaFactor);
      // Two stops at one position make a hard edge: N is 0 there, the entry takes the later
      // colour, and the next interval starts from it.
      SetColorInterval(Stops.Items[size_t(K - 1)].Pos, Stops.Items[size_t(K)].Pos, Prev, C);
      Prev = C;
    }
    return;
  }
  for (TFColorA& C : Colors) C = First;
}

namespace {
// round(V), saturated well outside the table so that nothing wraps.
int64_t GradientIndex(double V) {
  if (std::isnan(V)) return 0;
  if (V < -1e9) return -1000000000;
  if (V > 1e9) return 1000000000;
  return int64_t(std::nearbyint(V));
}
}  // namespace

void TLinearGradient::SetColorInterval(float P1, float P2, const TFColorA& C1, const TFColorA& C2) {
  const int64_t I1 = GradientIndex(double(float(P1 * float(TableSteps))));
  const int64_t N = GradientIndex(double(float(P2 * float(TableSteps)))) - I1;
  if (N < 0) return;
  if (N == 0) {
    if (I1 >= 0 && I1 <= TableSteps) Colors[I1] = C2;
    return;
  }
  // The weight runs from 0 at J = 0 to 256 at J = N. P1 = 0.25 and P2 = 0.75 give I1 = 256, N =
  // 512 and Step = 0.5, so entry 512 (J = 256) gets weight 128.
  const double Step = 256.0 / double(N);
  // Cutting J instead of the end points keeps the slope of an interval that sticks out of the
  // table: with I1 = -100, entry 0 gets the colour of J = 100.
  const int64_t JFirst = I1 < 0 ? -I1 : 0;
  const int64_t JLast = N < TableSteps - I1 ? N : TableSteps - I1;
  for (int64_t J = JFirst; J <= JLast; ++J)
    Colors[I1 + J] = MixFColorsExA(C1, C2, int32_t(std::nearbyint(double(J) * Step)));
}

void TLinearGradient::SetPoints(const TFloatPoint& P1, const TFloatPoint& P2) {
  // The axis is one table step long, so a coordinate along it is already an index. From (0, 0) to
  // (512, 0) it is (0.5, 0), and x = 256 gives entry 512.
  const TFlatVector D = VectorScale(GetFlatVector(P1, P2), 1.0f / float(TableSteps));
  InitBasis(Basis, P1, D, GetPerpendicularLeft(D));
}

namespace {
// The table index of a projection: GradientIndex limited to the table.
// Adding and taking away 1.5 x 2^52 rounds to the nearest integer, ties to
// even, as nearbyint does in the default rounding mode, without a call.
inline int32_t GradientEntry(double T) {
  if (!(T > 0)) return 0;  // also NaN
  if (T >= double(TLinearGradient::TableSteps)) return TLinearGradient::TableSteps;
  constexpr double Magic = 6755399441055744.0;
  return int32_t((T + Magic) - Magic);
}
}  // namespace

TFColorA TLinearGradient::GetColor(const TFloatPoint& P) const {
  const double VX = double(P.X) - Basis.Origin.X;
  const double VY = double(P.Y) - Basis.Origin.Y;
  return Colors[GradientEntry((VX * Basis.YAxis.Y - VY * Basis.YAxis.X) * Basis.InvDet)];
}

TFColorA TLinearGradient::GetRowColor(int32_t Y) const {
  const double RowPart = (double(float(Y)) - Basis.Origin.Y) * Basis.YAxis.X;
  return Colors[GradientEntry((0.0 - RowPart) * Basis.InvDet)];
}

void TLinearGradient::GetRowColors(int32_t Y, int32_t X1, int32_t X2, TFColorA* Out) const {
  if (IsAlongY()) {
    // One colour for the whole row.
    std::fill(Out, Out + (X2 - X1 + 1), GetRowColor(Y));
    return;
  }
  const double RowPart = (double(float(Y)) - Basis.Origin.Y) * Basis.YAxis.X;
  for (int32_t X = X1; X <= X2; ++X) {
    // X goes through float as in a TFloatPoint, so that the entry matches GetColor's.
    const double VX = double(float(X)) - Basis.Origin.X;
    *Out++ = Colors[GradientEntry((VX * Basis.YAxis.Y - RowPart) * Basis.InvDet)];
  }
}
