/*
 * Evaluates and splits Bezier curves and flattens them by halving until a barrier function accepts
 * a piece as straight. Drawing passes the accepted pieces to a callback, while the nearest-point
 * search runs the same halving and compares distances instead. The recursions share FBudget, which
 * each public entry refills before it starts, so one helper cannot run two flattenings at once or
 * start another from inside a callback. InitDef comes before the control points are added, because
 * it empties Params, and BarrierFunc has to be set before a curve is flattened.
 */
#include "graphics/geometry/SplineDrawHelper.h"

#include <cmath>

#include "graphics/geometry/Splines.h"

bool T2DSplineParams::AddPoint(const TFloatPoint& P) {
  if (Count >= 4) return false;
  if (Count < 0) Count = 0;
  Points[Count++] = P;
  return true;
}

TFloatPoint T2DSplineParams::GetPoint(double T) const {
  switch (Count) {
    case 1:
      return Points[0];
    case 2:
      return {float(Points[0].X + (Points[1].X - Points[0].X) * T), float(Points[0].Y + (Points[1].Y - Points[0].Y) * T)};
    case 3:
      return {float(SquareSplineOpt(Points[0].X, Points[1].X, Points[2].X, T)),
              float(SquareSplineOpt(Points[0].Y, Points[1].Y, Points[2].Y, T))};
    case 4:
      return {float(CubicSplineOpt(Points[0].X, Points[1].X, Points[2].X, Points[3].X, T)),
              float(CubicSplineOpt(Points[0].Y, Points[1].Y, Points[2].Y, Points[3].Y, T))};
    default:
      return {0, 0};
  }
}

TFloatRect T2DSplineParams::GetAroundRect() const {
  if (Count <= 0) return NullFloatRect;
  TFloatRect R{Points[0].X, Points[0].Y, Points[0].X, Points[0].Y};
  // Control points bound the curve for parameters 0..1, so the box may be larger than the curve
  // itself. The I < 4 test keeps the loop inside Points even if Count was set higher by hand.
  for (int32_t I = 1; I < Count && I < 4; ++I) {
    R.Left = std::fmin(R.Left, Points[I].X);
    R.Top = std::fmin(R.Top, Points[I].Y);
    R.Right = std::fmax(R.Right, Points[I].X);
    R.Bottom = std::fmax(R.Bottom, Points[I].Y);
  }
  return R;
}

T2DSplineParams T2DSplineParams::GetCubicLeftPart(double T) const {
  T2DSplineParams R = *this;
  CalcCubicSplinLeft(R.Points[0].X, R.Points[1].X, R.Points[2].X, R.Points[3].X, T);
  CalcCubicSplinLeft(R.Points[0].Y, R.Points[1].Y, R.Points[2].Y, R.Points[3].Y, T);
  return R;
}

T2DSplineParams T2DSplineParams::GetCubicRightPart(double T) const {
  T2DSplineParams R = *this;
  CalcCubicSplinRight(R.Points[0].X, R.Points[1].X, R.Points[2].X, R.Points[3].X, T);
  CalcCubicSplinRight(R.Points[0].Y, R.Points[1].Y, R.Points[2].Y, R.Points[3].Y, T);
  return R;
}

T2DSplineParams T2DSplineParams::GetCubicRangePart(double T1, double T2) const {
  T2DSplineParams R = *this;
  if (T2 >= T1) {
    // The left cut comes first, and T1 is then rescaled to the shortened curve: for 0.25..0.5 the
    // first cut keeps 0..0.5, and the second starts at 0.25 / 0.5 = 0.5 of that. T1 > 0 with T2 >=
    // T1 keeps the divisor above zero. A reversed range returns the whole curve.
    if (T2 < 1) R = R.GetCubicLeftPart(T2);
    if (T1 > 0) R = R.GetCubicRightPart(T1 / T2);
  }
  return R;
}

bool T2DSplineParams::LevelUp() {
  if (Count == 2) {
    // The end point moves up first, since Points[1] is overwritten by the midpoint next.
    Points[2] = Points[1];
    Points[1] = MiddlePoint(Points[0], Points[2]);
    Count = 3;
    return true;
  }
  if (Count == 3) {
    const TFloatPoint Q0 = Points[0], Q1 = Points[1], Q2 = Points[2];
    Points[3] = Q2;
    // Each inner cubic point lies two thirds of the way from an end to the quadratic's control
    // point: 0, 3, 9 becomes 0, 2, 5, 9, and both forms give 3.75 at T = 0.5.
    Points[2] = {Q1.X + (Q2.X - Q1.X) / 3, Q1.Y + (Q2.Y - Q1.Y) / 3};
    Points[1] = {Q0.X + (Q1.X - Q0.X) * 2 / 3, Q0.Y + (Q1.Y - Q0.Y) * 2 / 3};
    Count = 4;
    return true;
  }
  return false;
}

bool DefBarrier(const TFloatPoint& P, const TFloatPoint& P1, const TFloatPoint& P2, float Barrier) {
  // The midpoint test catches pieces whose ends are close but whose curve bulges away, such as a
  // closed loop. A NaN coordinate fails the comparisons, so such a piece keeps splitting until
  // depth or budget ends it.
  return std::fabs(P1.X - P2.X) < Barrier && std::fabs(P1.Y - P2.Y) < Barrier &&
         std::fabs((P1.X + P2.X) * 0.5f - P.X) < 0.5f && std::fabs((P1.Y + P2.Y) * 0.5f - P.Y) < 0.5f;
}

void T2DSplineDrawHelper::InitDef(float ABarrier) {
  Params.Count = 0;
  BarrierFunc = &DefBarrier;
  Barrier = ABarrier;
}

void T2DSplineDrawHelper::Subdivide(int32_t Depth, const TFloatPoint& A, const TFloatPoint& B, double TA, double TB,
                                    bool WithTime) {
  // An exhausted depth, range or budget falls through to the emission below, so the piece still
  // ends in its chord and the polyline stays connected.
  if (Depth > 0 && TB - TA > 0 && FBudget > 0) {
    // Rounding to Single can make TM equal TA or TB once they are neighbouring values; the half
    // left without length is then stopped by the TB - TA > 0 test.
    const double TM = float((TA + TB) * 0.5);
    const TFloatPoint M = Params.GetPoint(TM);
    if (!BarrierFunc(M, A, B, Barrier)) {
      // The first half runs before the second to keep curve order. Each accepted piece reports its
      // end alone, so the joint M is reported once, by the first half.
      Subdivide(Depth - 1, A, M, TA, TM, WithTime);
      Subdivide(Depth - 1, M, B, TM, TB, WithTime);
      return;
    }
  }
  --FBudget;
  if (WithTime) {
    if (AddPointTimeProc) AddPointTimeProc(B, TB);
  } else if (AddPointProc) {
    AddPointProc(B);
  }
}

void T2DSplineDrawHelper::Draw() {
  if (Params.Count < 2 || Params.Count > 4) return;
  FBudget = SplinePieceBudget;
  Subdivide(32, Params.Points[0], Params.Points[Params.Count - 1], 0.0, 1.0, false);
}

void T2DSplineDrawHelper::DrawTime(double T1, double T2) {
  if (Params.Count < 2 || Params.Count > 4) return;
  FBudget = SplinePieceBudget;
  Subdivide(32, Params.Points[0], Params.Points[Params.Count - 1], T1, T2, true);
}

void T2DSplineDrawHelper::SubdivideClipped(int32_t Depth, const TFloatPoint* C, const TFloatRect& Keep) {
  const int32_t N = Params.Count;
  const TFloatPoint& A = C[0];
  const TFloatPoint& B = C[N - 1];
  if (Depth > 0 && FBudget > 0) {
    // A curve piece lies within the hull of its control points, so it misses Keep when they are
    // all beyond the same side. With Keep.Left = 0, X values -5, -3, -1 end as a chord, while -5,
    // 4, -1 go on splitting. Points exactly on an edge count as not beyond it.
    bool Left = true, Right = true, Above = true, Below = true;
    for (int32_t I = 0; I < N; ++I) {
      Left = Left && C[I].X < Keep.Left;
      Right = Right && C[I].X > Keep.Right;
      Above = Above && C[I].Y < Keep.Top;
      Below = Below && C[I].Y > Keep.Bottom;
    }
    if (!(Left || Right || Above || Below)) {
      // De Casteljau at the middle: L holds the first half, R the second.
      TFloatPoint W[4] = {C[0], C[1], C[2], C[3]};
      TFloatPoint L[4], R[4];
      L[0] = W[0];
      R[N - 1] = W[N - 1];
      for (int32_t Level = 1; Level < N; ++Level) {
        // Ascending order lets W be reduced in place, as W[I + 1] still holds the previous level.
        // For 0, 0, 8, 8 the levels are 0, 4, 8, then 2, 6, then 4, giving L = 0, 0, 2, 4 and R =
        // 4, 6, 8, 8.
        for (int32_t I = 0; I < N - Level; ++I) W[I] = MiddlePoint(W[I], W[I + 1]);
        L[Level] = W[0];
        R[N - 1 - Level] = W[N - 1 - Level];
      }
      const TFloatPoint M = L[N - 1];
      if (!BarrierFunc(M, A, B, Barrier)) {
        SubdivideClipped(Depth - 1, L, Keep);
        SubdivideClipped(Depth - 1, R, Keep);
        return;
      }
    }
  }
  --FBudget;
  if (AddPointProc) AddPointProc(B);
}

// The clip test, split and budget handling have to match SubdivideClipped; a change made in one
// alone would make the output depend on which barrier is selected.
template <int32_t N>
void T2DSplineDrawHelper::SubdivideClippedDef(int32_t Depth, const TFloatPoint* C, const TFloatRect& Keep) {
  const TFloatPoint& A = C[0];
  const TFloatPoint& B = C[N - 1];
  if (Depth > 0 && FBudget > 0) {
    bool Left = true, Right = true, Above = true, Below = true;
    for (int32_t I = 0; I < N; ++I) {
      Left = Left && C[I].X < Keep.Left;
      Right = Right && C[I].X > Keep.Right;
      Above = Above && C[I].Y < Keep.Top;
      Below = Below && C[I].Y > Keep.Bottom;
    }
    if (!(Left || Right || Above || Below)) {
      TFloatPoint W[N];
      for (int32_t I = 0; I < N; ++I) W[I] = C[I];
      TFloatPoint L[N], R[N];
      L[0] = W[0];
      R[N - 1] = W[N - 1];
      for (int32_t Level = 1; Level < N; ++Level) {
        for (int32_t I = 0; I < N - Level; ++I) W[I] = MiddlePoint(W[I], W[I + 1]);
        L[Level] = W[0];
        R[N - 1 - Level] = W[N - 1 - Level];
      }
      if (!DefBarrier(L[N - 1], A, B, Barrier)) {
        SubdivideClippedDef<N>(Depth - 1, L, Keep);
        SubdivideClippedDef<N>(Depth - 1, R, Keep);
        return;
      }
    }
  }
  --FBudget;
  if (AddPointProc) AddPointProc(B);
}

void T2DSplineDrawHelper::DrawClipped(const TFloatRect& Keep) {
  if (Params.Count < 2 || Params.Count > 4) return;
  FBudget = SplinePieceBudget;
  // The specialised versions call DefBarrier directly, so they apply just when it is the selected
  // function; a custom barrier takes the general path below.
  if (BarrierFunc == &DefBarrier) {
    switch (Params.Count) {
      case 2:
        SubdivideClippedDef<2>(32, Params.Points, Keep);
        return;
      case 3:
        SubdivideClippedDef<3>(32, Params.Points, Keep);
        return;
      default:
        SubdivideClippedDef<4>(32, Params.Points, Keep);
        return;
    }
  }
  SubdivideClipped(32, Params.Points, Keep);
}

namespace {
double SplineDist2(const TFloatPoint& P, float X, float Y) {
  // Doubles keep the squares of large Single coordinates finite: 1e30 squared exceeds the Single
  // range.
  const double DX = double(P.X) - X, DY = double(P.Y) - Y;
  return DX * DX + DY * DY;
}
}  // namespace

void T2DSplineDrawHelper::Search(int32_t Depth, const TFloatPoint& A, const TFloatPoint& B, double TA, double TB,
                                 float X, float Y, double& BestT, double& BestD2) {
  if (Depth > 0 && TB - TA > 0 && FBudget > 0) {
    const double TM = float((TA + TB) * 0.5);
    const TFloatPoint M = Params.GetPoint(TM);
    if (!BarrierFunc(M, A, B, Barrier)) {
      double T1 = 0, D1 = 0, T2 = 0, D2 = 0;
      Search(Depth - 1, A, M, TA, TM, X, Y, T1, D1);
      Search(Depth - 1, M, B, TM, TB, X, Y, T2, D2);
      // On equal distances the earlier parameter wins.
      if (D2 < D1) {
        BestT = T2;
        BestD2 = D2;
      } else {
        BestT = T1;
        BestD2 = D1;
      }
      return;
    }
  }
  --FBudget;
  BestT = TB;
  BestD2 = SplineDist2(B, X, Y);
}

TFloatPoint T2DSplineDrawHelper::GetNearestPosEx(float X, float Y, float T1, float T2) {
  // The search compares piece ends only, so the start point is measured here as the first
  // candidate; it also is the answer when the range is empty or the curve has fewer than two
  // points.
  double BestT = T1;
  double BestD2 = SplineDist2(Params.GetPoint(T1), X, Y);
  if (T2 > T1 && Params.Count > 1) {
    double T = 0, D2 = 0;
    FBudget = SplinePieceBudget;
    Search(32, Params.GetPoint(T1), Params.GetPoint(T2), T1, T2, X, Y, T, D2);
    if (D2 < BestD2) {
      BestT = T;
      BestD2 = D2;
    }
  }
  // Distances stay squared during the search, which needs their order alone, and the root is taken
  // once.
  return {float(BestT), float(std::sqrt(BestD2))};
}
