/*
 * Implements the larger float-geometry routines: rectangle and length arithmetic, vector
 * normalisation, and conversion between world and basis coordinates. Normalisation squares the
 * length, tests it with IsReversible and then scales by RevSqrt2, so no division or square root
 * call is made. A basis is first filled by InitBasis or _3DInitBasis, which cache the reciprocal
 * determinant that the ToNewBasis functions multiply by; the AtBasis functions read only the
 * origin and axes. No mutable state is shared between calls.
 */
#include "graphics/geometry/FloatTypes.h"

#include <cmath>

TFloatRect RectToFloatRect(const TRect& R) {
  // Integers beyond 2^24 in magnitude may be rounded, as a float holds 24 significant bits.
  return {float(R.Left), float(R.Top), float(R.Right), float(R.Bottom)};
}

TFloatRect SizeToFloatRect(const TSize& S) { return {0, 0, float(S.cx), float(S.cy)}; }

TFloatSize SizeToFloatSize(const TSize& S) { return {float(S.cx), float(S.cy)}; }

TFloatPoint RectCenter(const TRect& R) {
  const int64_t SX = int64_t(R.Left) + R.Right;
  const int64_t SY = int64_t(R.Top) + R.Bottom;
  // Halving in double keeps the half pixel: Left 1 and Right 4 give 2.5.
  return {float(double(SX) * 0.5), float(double(SY) * 0.5)};
}

bool InflateFloatRect(TFloatRect& R, double DX, double DY) {
  // Negative amounts shrink the rectangle and may cross its edges; the result is not tested for
  // emptiness.
  R = {float(R.Left - DX), float(R.Top - DY), float(R.Right + DX), float(R.Bottom + DY)};
  return true;
}

bool OffsetFloatRect(TFloatRect& R, double DX, double DY) {
  R = {float(R.Left + DX), float(R.Top + DY), float(R.Right + DX), float(R.Bottom + DY)};
  return true;
}

bool IntersectFloatRect(TFloatRect& Dst, const TFloatRect& A, const TFloatRect& B) {
  // Working on a copy keeps A and B intact until the end, which is what lets Dst alias either of
  // them.
  TFloatRect R = A;
  if (B.Left > R.Left) R.Left = B.Left;
  if (B.Top > R.Top) R.Top = B.Top;
  if (B.Right < R.Right) R.Right = B.Right;
  if (B.Bottom < R.Bottom) R.Bottom = B.Bottom;
  // Rectangles that only touch count as disjoint: 0..10 and 10..20 give Left = Right = 10, which
  // is empty.
  if (IsFloatRectEmpty(R)) {
    Dst = EmptyFloatRect;
    return false;
  }
  Dst = R;
  return true;
}

bool IsEqualFloatRects(const TFloatRect& A, const TFloatRect& B) {
  return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}

bool IsEqualFloatRectsEx(const TFloatRect& A, const TFloatRect& B, float Eps) {
  // Equal infinite edges do not match, because their difference is NaN and fails the comparison.
  return std::fabs(A.Left - B.Left) < Eps && std::fabs(A.Top - B.Top) < Eps && std::fabs(A.Right - B.Right) < Eps &&
         std::fabs(A.Bottom - B.Bottom) < Eps;
}

bool IsEmptyTriangle(const TFloatPoint& A, const TFloatPoint& B, const TFloatPoint& C) {
  // Only coinciding corners count; distinct corners on one line, such as (0,0), (1,1), (2,2), give
  // false.
  return IsEqualFloatPoints(A, B) || IsEqualFloatPoints(A, C) || IsEqualFloatPoints(B, C);
}

float GetDistance(const TFloatPoint& A, const TFloatPoint& B) {
  const float DX = B.X - A.X, DY = B.Y - A.Y;
  return std::sqrt(DX * DX + DY * DY);
}

float Get3DDistance(const T3DPoint& A, const T3DPoint& B) {
  const float DX = B.X - A.X, DY = B.Y - A.Y, DZ = B.Z - A.Z;
  return std::sqrt(DX * DX + DY * DY + DZ * DZ);
}

bool IsWholeValue(double X) {
  if (!std::isfinite(X)) return false;
  return X - std::trunc(X) == 0;
}

float GetVectorLen(const TFlatVector& V) { return std::sqrt(V.X * V.X + V.Y * V.Y); }

float Get3DVectorLen(const T3DVector& V) { return std::sqrt(Get3DVectorLen2(V)); }

TFlatVector MinVector(const TFlatVector& A, const TFlatVector& B) {
  // Squared lengths order the same way as lengths, so no roots are needed.
  return DotProductFlat(B, B) > DotProductFlat(A, A) ? A : B;
}

bool IsReversible(double X) {
  static const long double C = 1.0L / 3.4e38L;
  const long double L = X;
  // The reciprocal of a value that passes is below 3.4e38 in magnitude and so fits in a float.
  return L < -C || L > C;
}

float RevSqrt(float X) {
  // Halving the bit pattern roughly halves the exponent and the subtraction negates it, giving a
  // first guess at X^-0.5. For X = 4 the guess is about 0.4831, and the Newton step below brings
  // it to about 0.4992.
  const float Y0 = std::bit_cast<float>(0x5F375A86u - (std::bit_cast<uint32_t>(X) >> 1));
  return (1.5f - 0.5f * X * Y0 * Y0) * Y0;
}

float RevSqrt2(float X) {
  const float Y1 = RevSqrt(X);
  // The second step roughly squares the relative error: for X = 4, 0.4992 becomes about 0.499998.
  return (1.5f - 0.5f * X * Y1 * Y1) * Y1;
}

TFlatVector NormalizeFlatVector(const TFlatVector& V) {
  const float S = V.X * V.X + V.Y * V.Y;
  // The test is on the squared length, so vectors shorter than about 5.4e-20 come back unscaled.
  if (!IsReversible(S)) return V;
  return VectorScale(V, RevSqrt2(S));
}

T3DVector Normalize3DVector(const T3DVector& V) {
  const float S = Get3DVectorLen2(V);
  if (!IsReversible(S)) return V;
  return _3DVectorScale(V, RevSqrt2(S));
}

TFlatVector NormalizeFlatVectorEx(const TFlatVector& V, float Len) {
  const float S = V.X * V.X + V.Y * V.Y;
  if (!IsReversible(S)) return V;
  // Len joins the factor before the one scaling: (3,4) with Len 10 gives 0.2 * 10 = 2, hence about
  // (6,8). A negative Len reverses the direction.
  return VectorScale(V, RevSqrt2(S) * Len);
}

TFlatVector NormalizeFlatVectorBy(const TFlatVector& V, float Len) {
  // Len is the divisor supplied by the caller, not the wanted length: (3,4) with 5 gives
  // (0.6,0.8).
  if (!IsReversible(Len)) return V;
  return VectorScale(V, 1.0f / Len);
}

TFlatVector NormalizeMaxCatet(const TFlatVector& V) {
  const float AX = std::fabs(V.X), AY = std::fabs(V.Y);
  const float M = AX >= AY ? AX : AY;
  if (!IsReversible(M)) return V;
  // Dividing by the magnitude keeps the signs: (-6,3) becomes (-1,0.5).
  return {V.X / M, V.Y / M};
}

T3DVector RotateVectorX(const T3DVector& V, float A) {
  const float S = std::sin(A), C = std::cos(A);
  // A is in radians; a quarter turn takes +Y to -Z.
  return {V.X, V.Y * C + V.Z * S, V.Z * C - V.Y * S};
}

T3DVector RotateVectorY(const T3DVector& V, float A) {
  const float S = std::sin(A), C = std::cos(A);
  // A quarter turn takes +X to +Z.
  return {V.X * C - V.Z * S, V.Y, V.Z * C + V.X * S};
}

T3DVector RotateVectorZ(const T3DVector& V, float A) {
  const float S = std::sin(A), C = std::cos(A);
  // A quarter turn takes +X to +Y.
  return {V.X * C - V.Y * S, V.Y * C + V.X * S, V.Z};
}

bool InitBasis(TBasis& B, const TFloatPoint& Origin, const TFlatVector& XAxis, const TFlatVector& YAxis) {
  B.Origin = Origin;
  B.XAxis = XAxis;
  B.YAxis = YAxis;
  // Axes (2,0) and (0,4) give 8, so InvDet becomes 0.125. The axes are stored before this test, so
  // a basis that fails it can still be used by VectorAtBasis.
  const float Det = XAxis.X * YAxis.Y - YAxis.X * XAxis.Y;
  if (IsReversible(Det)) {
    B.InvDet = 1.0 / double(Det);
    return true;
  }
  B.InvDet = 0;
  return false;
}

namespace {
// Scalar triple product X . (Y x Z) in single precision, in the expansion the
// bases use.
float Det3(const T3DVector& X, const T3DVector& Y, const T3DVector& Z) {
  return X.X * Y.Y * Z.Z - Y.X * X.Y * Z.Z - X.X * Z.Y * Y.Z - Z.X * Y.Y * X.Z + Z.X * X.Y * Y.Z + Y.X * Z.Y * X.Z;
}
}  // namespace

bool _3DInitBasis(T3DBasis& B, const T3DPoint& Origin, const T3DVector& XAxis, const T3DVector& YAxis,
                  const T3DVector& ZAxis) {
  B.Origin = Origin;
  B.XAxis = XAxis;
  B.YAxis = YAxis;
  B.ZAxis = ZAxis;
  const float Det = Det3(XAxis, YAxis, ZAxis);
  B.InvDet = Det;
  if (IsReversible(Det)) {
    B.InvDet = 1.0 / double(Det);
    return true;
  }
  return false;
}

bool IsEqualBasises(const TBasis& A, const TBasis& B) {
  return IsEqualFloatPoints(A.Origin, B.Origin) && A.XAxis.X == B.XAxis.X && A.XAxis.Y == B.XAxis.Y &&
         A.YAxis.X == B.YAxis.X && A.YAxis.Y == B.YAxis.Y;
}

namespace {
bool IsEqual3DVectors(const T3DVector& A, const T3DVector& B) { return A.X == B.X && A.Y == B.Y && A.Z == B.Z; }
}  // namespace

bool IsEqual3DBasises(const T3DBasis& A, const T3DBasis& B) {
  return IsEqual3DPoints(A.Origin, B.Origin) && IsEqual3DVectors(A.XAxis, B.XAxis) &&
         IsEqual3DVectors(A.YAxis, B.YAxis) && IsEqual3DVectors(A.ZAxis, B.ZAxis);
}

TFlatVector VectorAtBasis(const TBasis& B, const TFlatVector& V) {
  return {B.XAxis.X * V.X + B.YAxis.X * V.Y, B.XAxis.Y * V.X + B.YAxis.Y * V.Y};
}

TFloatPoint PointAtBasis(const TBasis& B, const TFloatPoint& P) {
  // Points are shifted by the origin; vectors are directions and are not.
  return FloatPointMove(B.Origin, VectorAtBasis(B, {P.X, P.Y}));
}

T3DVector _3DVectorAtBasis(const T3DBasis& B, const T3DVector& V) {
  return _3DVectorSumEx(B.XAxis, B.YAxis, B.ZAxis, V.X, V.Y, V.Z);
}

T3DPoint _3DPointAtBasis(const T3DBasis& B, const T3DPoint& P) {
  return _3DPointMove(B.Origin, _3DVectorAtBasis(B, {P.X, P.Y, P.Z}));
}

TFlatVector VectorToNewBasis(const TBasis& B, const TFlatVector& V) {
  // Each numerator is the determinant with one axis replaced by V. With axes (2,0), (0,4) and V =
  // (6,8), U = 24 and W = 16; times 0.125 they give (3,2), which VectorAtBasis turns back into
  // (6,8).
  const float U = V.X * B.YAxis.Y - V.Y * B.YAxis.X;
  const float W = V.Y * B.XAxis.X - V.X * B.XAxis.Y;
  return {float(U * B.InvDet), float(W * B.InvDet)};
}

TFloatPoint PointToNewBasis(const TBasis& B, const TFloatPoint& P) {
  // The origin is subtracted first, undoing the shift PointAtBasis adds last.
  const TFlatVector R = VectorToNewBasis(B, GetFlatVector(B.Origin, P));
  return {R.X, R.Y};
}

T3DVector _3DVectorToNewBasis(const T3DBasis& B, const T3DVector& V) {
  // V takes the place of the X, Y and Z axis in turn; the argument order must stay as it is, since
  // swapping two arguments flips the sign.
  return {float(Det3(V, B.YAxis, B.ZAxis) * B.InvDet), float(Det3(B.XAxis, V, B.ZAxis) * B.InvDet),
          float(Det3(B.XAxis, B.YAxis, V) * B.InvDet)};
}

T3DPoint _3DPointToNewBasis(const T3DBasis& B, const T3DPoint& P) {
  const T3DVector R = _3DVectorToNewBasis(B, Get3DVector(B.Origin, P));
  return {R.X, R.Y, R.Z};
}

T3DPoint _3DPointToNewBasisEx(const T3DBasis& B, const T3DPoint& P, double K) {
  const float DX = P.X - B.Origin.X, DY = P.Y - B.Origin.Y;
  // The whole offset is carried multiplied by K: with P.Z = 12, K = 4 and origin z = 1, DZ is 8,
  // which is 4 * (12 / 4 - 1). X and Y are multiplied by K below to match.
  const double DZ = double(P.Z) - double(B.Origin.Z) * K;
  const double CX = K * DX, CY = K * DY;
  const T3DVector& X = B.XAxis;
  const T3DVector& Y = B.YAxis;
  const T3DVector& Z = B.ZAxis;
  // The determinant of Det3 with one column replaced by (CX, CY, DZ), in double.
  auto Det = [](double AX, double AY, double AZ, double BX, double BY, double BZ, double CX_, double CY_,
                double CZ) {
    return AX * BY * CZ - BX * AY * CZ - AX * CY_ * BZ - CX_ * BY * AZ + CX_ * AY * BZ + BX * CY_ * AZ;
  };
  const double U = Det(CX, CY, DZ, Y.X, Y.Y, Y.Z, Z.X, Z.Y, Z.Z);
  const double V = Det(X.X, X.Y, X.Z, CX, CY, DZ, Z.X, Z.Y, Z.Z);
  const double W = Det(X.X, X.Y, X.Z, Y.X, Y.Y, Y.Z, CX, CY, DZ);
  // The determinants are linear in the offset, so dividing by K here removes the common factor.
  return {float(U * B.InvDet / K), float(V * B.InvDet / K), float(W * B.InvDet / K)};
}
