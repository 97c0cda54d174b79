#include "graphics/vector/AffineParams.h"

#include <algorithm>
#include <cmath>

namespace {

// floor or ceiling as an integer, saturated (NaN gives 0).
int32_t AffineFloor(float V) {
  const double F = std::floor(double(V));
  if (!(F == F)) return 0;
  return int32_t(std::clamp(F, -2147483647.0, 2147483647.0));
}
int32_t AffineCeil(float V) {
  const double F = std::ceil(double(V));
  if (!(F == F)) return 0;
  return int32_t(std::clamp(F, -2147483647.0, 2147483647.0));
}

TLineSegment AffineEdge(const TFloatPoint& P, const TFloatPoint& Q) {
  TLineSegment E;
  if (P.Y < Q.Y) {
    E.Start = P;
    E.Bounds.Top = AffineFloor(P.Y);
    E.Bounds.Bottom = AffineCeil(Q.Y);
    E.InvSlope = (Q.X - P.X) / (Q.Y - P.Y);
  } else if (P.Y > Q.Y) {
    E.Start = Q;
    E.Bounds.Top = AffineFloor(Q.Y);
    E.Bounds.Bottom = AffineCeil(P.Y);
    E.InvSlope = (Q.X - P.X) / (Q.Y - P.Y);
  } else {
    E.Start = Q;
    E.Bounds.Top = AffineFloor(Q.Y);
    E.Bounds.Bottom = AffineCeil(P.Y);
    E.InvSlope = 0;
  }
  E.Bounds.Left = AffineFloor(std::min(P.X, Q.X));
  E.Bounds.Right = AffineCeil(std::max(P.X, Q.X));
  return E;
}

}  // namespace

bool SetAffineParams(TAffineParams& Params, int32_t SrcWidth, int32_t SrcHeight, const TFloatPoint& Origin,
                     const TFlatVector& XAxis, const TFlatVector& YAxis) {
  TBasis B;
  if (!InitBasis(B, Origin, XAxis, YAxis)) return false;
  Params.Basis = B;
  Params.Width = SrcWidth;
  Params.Height = SrcHeight;
  const float W = float(SrcWidth), H = float(SrcHeight);
  const TFloatPoint C[4] = {PointAtBasis(B, {0, 0}), PointAtBasis(B, {W, 0}), PointAtBasis(B, {W, H}),
                            PointAtBasis(B, {0, H})};
  for (int32_t K = 0; K < 4; ++K) Params.Edges[K] = AffineEdge(C[K], C[(K + 1) % 4]);
  TRect R = Params.Edges[0].Bounds;
  for (int32_t K = 1; K < 4; ++K) {
    const TRect& E = Params.Edges[K].Bounds;
    R.Left = std::min(R.Left, E.Left);
    R.Top = std::min(R.Top, E.Top);
    R.Right = std::max(R.Right, E.Right);
    R.Bottom = std::max(R.Bottom, E.Bottom);
  }
  Params.Bounds = R;
  return true;
}

bool GetScanlineIntervalEx(const TAffineParams& Params, int32_t Y0, int32_t Y1, int32_t& X0, int32_t& X1) {
  if (Y1 <= Params.Bounds.Top || Y0 >= Params.Bounds.Bottom) return false;
  bool Any = false;
  for (const TLineSegment& E : Params.Edges) {
    if (!(Y0 < E.Bounds.Bottom && Y1 > E.Bounds.Top)) continue;
    const float XA = (float(Y0) - E.Start.Y) * E.InvSlope + E.Start.X;
    const float XB = (float(Y1) - E.Start.Y) * E.InvSlope + E.Start.X;
    const int32_t L = std::max(AffineFloor(std::min(XA, XB)), E.Bounds.Left);
    const int32_t R = std::min(int32_t(int64_t(AffineCeil(std::max(XA, XB))) - 1), int32_t(int64_t(E.Bounds.Right) - 1));
    if (!Any) {
      X0 = L;
      X1 = R;
      Any = true;
    } else {
      X0 = std::min(X0, L);
      X1 = std::max(X1, R);
    }
  }
  return Any;
}

bool GetScanlineInterval(const TAffineParams& Params, int32_t Y, int32_t& X0, int32_t& X1) {
  if (Y == 2147483647) return false;
  return GetScanlineIntervalEx(Params, Y, Y + 1, X0, X1);
}
