#pragma once
// Float geometry: points, sizes, rectangles, 2-D and 3-D vectors and affine
// bases in single precision, passed by value everywhere in the scene, GPU and
// 2-D drawing code.
//
// Arithmetic is single precision unless a function says otherwise; comparisons
// are plain IEEE comparisons, so NaN inputs give what the formulas give. The y
// axis points down. Rectangles are half-open: a point is inside when
// Left <= X < Right and Top <= Y < Bottom; a rectangle is empty when
// Right <= Left or Bottom <= Top. Divisions by values of magnitude at most
// 1 / 3.4e38 are guarded by IsReversible.

#include <bit>
#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"

struct TFloatPoint {
  float X = 0;
  float Y = 0;
};

struct TFloatSize {
  float cx = 0;
  float cy = 0;
};

struct TFlatVector {
  float X = 0;
  float Y = 0;
};

struct T3DPoint {
  float X = 0;
  float Y = 0;
  float Z = 0;
};

struct T3DVector {
  float X = 0;
  float Y = 0;
  float Z = 0;
};

struct TFloatRect {
  float Left = 0;
  float Top = 0;
  float Right = 0;
  float Bottom = 0;

  TFloatPoint TopLeft() const { return {Left, Top}; }
  TFloatPoint BottomRight() const { return {Right, Bottom}; }
  void SetTopLeft(const TFloatPoint& P) {
    Left = P.X;
    Top = P.Y;
  }
  void SetBottomRight(const TFloatPoint& P) {
    Right = P.X;
    Bottom = P.Y;
  }
  float GetW() const { return Right - Left; }
  float GetH() const { return Bottom - Top; }
};

// A 2-D affine frame; InvDet is 1 / det(XAxis, YAxis), filled by InitBasis.
struct TBasis {
  TFloatPoint Origin;
  TFlatVector XAxis;
  TFlatVector YAxis;
  double InvDet = 0;
};

// A 3-D frame; InvDet is filled by _3DInitBasis.
struct T3DBasis {
  T3DPoint Origin;
  T3DVector XAxis;
  T3DVector YAxis;
  T3DVector ZAxis;
  double InvDet = 0;
};

using TDynFloatPointArray = std::vector<TFloatPoint>;

inline constexpr TFlatVector UnitVectorX{1, 0};
inline constexpr TFlatVector UnitVectorY{0, 1};
inline constexpr TFloatPoint ZerroPoint{0, 0};
inline constexpr TFlatVector NullVector{0, 0};
inline constexpr T3DVector Unit3DVectorX{1, 0, 0};
inline constexpr T3DVector Unit3DVectorY{0, 1, 0};
inline constexpr T3DVector Unit3DVectorZ{0, 0, 1};
inline constexpr T3DVector Null3DVector{0, 0, 0};
inline constexpr T3DPoint ZerroPoint3D{0, 0, 0};
inline constexpr TFloatSize NullFloatSize{0, 0};
// What an empty intersection yields: Left = Top = 3.4e38, Right = Bottom = the
// smallest positive denormal; itself empty.
inline constexpr TFloatRect EmptyFloatRect{std::bit_cast<float>(0x7F7FC99Eu), std::bit_cast<float>(0x7F7FC99Eu),
                                           std::bit_cast<float>(0x00000001u), std::bit_cast<float>(0x00000001u)};
inline constexpr TFloatRect NullFloatRect{0, 0, 0, 0};

// ---- Constructors and conversions -------------------------------------------

inline TFloatPoint FloatPoint(float X, float Y) { return {X, Y}; }
inline TFlatVector FlatVector(float X, float Y) { return {X, Y}; }
inline TFloatSize FloatSize(float cx, float cy) { return {cx, cy}; }
inline T3DPoint _3DPoint(float X, float Y, float Z) { return {X, Y, Z}; }
inline T3DPoint _3DPoint(const TFloatPoint& P, float Z) { return {P.X, P.Y, Z}; }
inline T3DVector _3DVector(float X, float Y, float Z) { return {X, Y, Z}; }
inline T3DVector _3DVector(const TFlatVector& V, float Z) { return {V.X, V.Y, Z}; }
inline TFloatRect FloatRect_(float L, float T, float R, float B) { return {L, T, R, B}; }
inline TFloatRect FloatBounds(float X, float Y, float W, float H) { return {X, Y, X + W, Y + H}; }
TFloatRect RectToFloatRect(const TRect& R);
TFloatRect SizeToFloatRect(const TSize& S);
TFloatSize SizeToFloatSize(const TSize& S);
// Centre of an integer rectangle; the sums are taken in 64 bits.
TFloatPoint RectCenter(const TRect& R);

// ---- Rectangles ----------------------------------------------------------------

inline float FloatRectWidth(const TFloatRect& R) { return R.Right - R.Left; }
inline float FloatRectHeight(const TFloatRect& R) { return R.Bottom - R.Top; }
inline bool IsFloatRectEmpty(const TFloatRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }
inline bool PtInFloatRect(const TFloatRect& R, const TFloatPoint& P) {
  return R.Left <= P.X && P.X < R.Right && R.Top <= P.Y && P.Y < R.Bottom;
}
// Both work in double precision and store Singles; they always return true.
bool InflateFloatRect(TFloatRect& R, double DX, double DY);
bool OffsetFloatRect(TFloatRect& R, double DX, double DY);
// Dst may be A or B. Empty result: Dst = EmptyFloatRect and false.
bool IntersectFloatRect(TFloatRect& Dst, const TFloatRect& A, const TFloatRect& B);
inline bool IntersectFloatRects(TFloatRect& Dst, const TFloatRect& A, const TFloatRect& B) {
  return IntersectFloatRect(Dst, A, B);
}
bool IsEqualFloatRects(const TFloatRect& A, const TFloatRect& B);
// Every edge differs by less than Eps (strictly), so Eps = 0 never matches.
bool IsEqualFloatRectsEx(const TFloatRect& A, const TFloatRect& B, float Eps);

// ---- Points, sizes and distances ---------------------------------------------------

inline TFloatPoint FloatPointOffs(const TFloatPoint& P, float DX, float DY) { return {P.X + DX, P.Y + DY}; }
inline T3DPoint _3DPointOffs(const T3DPoint& P, float DX, float DY, float DZ) {
  return {P.X + DX, P.Y + DY, P.Z + DZ};
}
inline TFloatPoint FloatPointMove(const TFloatPoint& P, const TFlatVector& V) { return {P.X + V.X, P.Y + V.Y}; }
inline T3DPoint _3DPointMove(const T3DPoint& P, const T3DVector& V) { return {P.X + V.X, P.Y + V.Y, P.Z + V.Z}; }
inline TFloatPoint FloatPointSum(const TFloatPoint& A, const TFloatPoint& B) { return {A.X + B.X, A.Y + B.Y}; }
inline TFloatPoint FloatPointScale(const TFloatPoint& P, float K) { return {P.X * K, P.Y * K}; }
inline TFloatPoint MiddlePoint(const TFloatPoint& A, const TFloatPoint& B) {
  return {(A.X + B.X) * 0.5f, (A.Y + B.Y) * 0.5f};
}
inline T3DPoint MiddlePoint3D(const T3DPoint& A, const T3DPoint& B) {
  return {(A.X + B.X) * 0.5f, (A.Y + B.Y) * 0.5f, (A.Z + B.Z) * 0.5f};
}
inline bool IsEqualFloatPoints(const TFloatPoint& A, const TFloatPoint& B) { return A.X == B.X && A.Y == B.Y; }
inline bool IsEqual3DPoints(const T3DPoint& A, const T3DPoint& B) { return A.X == B.X && A.Y == B.Y && A.Z == B.Z; }
inline bool IsEqualFloatSizes(const TFloatSize& A, const TFloatSize& B) { return A.cx == B.cx && A.cy == B.cy; }
// Some two of the three corners are exactly equal.
bool IsEmptyTriangle(const TFloatPoint& A, const TFloatPoint& B, const TFloatPoint& C);
float GetDistance(const TFloatPoint& A, const TFloatPoint& B);
float Get3DDistance(const T3DPoint& A, const T3DPoint& B);
// B on a tie or when either is NaN.
inline float FloatMin(float A, float B) { return B > A ? A : B; }
inline float FloatMax(float A, float B) { return B < A ? A : B; }
// The lower bound is tested first, so it wins when the bounds are crossed.
inline float MinMaxF(float X, float Lo, float Hi) {
  if (Lo > X) return Lo;
  if (Hi < X) return Hi;
  return X;
}
// No fractional part; false for NaN and infinities.
bool IsWholeValue(double X);
inline bool IsWholePoint(const TFloatPoint& P) { return IsWholeValue(P.X) && IsWholeValue(P.Y); }

// ---- Vectors -------------------------------------------------------------------------

// From the first point to the second.
inline TFlatVector GetFlatVector(const TFloatPoint& A, const TFloatPoint& B) { return {B.X - A.X, B.Y - A.Y}; }
inline T3DVector Get3DVector(const T3DPoint& A, const T3DPoint& B) { return {B.X - A.X, B.Y - A.Y, B.Z - A.Z}; }
inline TFlatVector VectorSum(const TFlatVector& A, const TFlatVector& B) { return {A.X + B.X, A.Y + B.Y}; }
inline T3DVector _3DVectorSum(const T3DVector& A, const T3DVector& B) { return {A.X + B.X, A.Y + B.Y, A.Z + B.Z}; }
inline TFlatVector VectorScale(const TFlatVector& V, float K) { return {V.X * K, V.Y * K}; }
inline T3DVector _3DVectorScale(const T3DVector& V, float K) { return {V.X * K, V.Y * K, V.Z * K}; }
inline TFlatVector VectorScaleEx(const TFlatVector& V, float KX, float KY) { return {V.X * KX, V.Y * KY}; }
inline TFlatVector VectorSumEx(const TFlatVector& A, const TFlatVector& B, float KA, float KB) {
  return {A.X * KA + B.X * KB, A.Y * KA + B.Y * KB};
}
inline T3DVector _3DVectorSumEx(const T3DVector& A, const T3DVector& B, float KA, float KB) {
  return {A.X * KA + B.X * KB, A.Y * KA + B.Y * KB, A.Z * KA + B.Z * KB};
}
inline T3DVector _3DVectorSumEx(const T3DVector& A, const T3DVector& B, const T3DVector& C, float KA, float KB,
                                float KC) {
  return {A.X * KA + B.X * KB + C.X * KC, A.Y * KA + B.Y * KB + C.Y * KC, A.Z * KA + B.Z * KB + C.Z * KC};
}
float GetVectorLen(const TFlatVector& V);
float Get3DVectorLen(const T3DVector& V);
inline float Get3DVectorLen2(const T3DVector& V) { return V.X * V.X + V.Y * V.Y + V.Z * V.Z; }
inline float DotProductFlat(const TFlatVector& A, const TFlatVector& B) { return A.X * B.X + A.Y * B.Y; }
inline float DotProduct(const T3DVector& A, const T3DVector& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
inline T3DVector VectorProduct(const T3DVector& A, const T3DVector& B) {
  return {A.Y * B.Z - B.Y * A.Z, A.Z * B.X - B.Z * A.X, A.X * B.Y - B.X * A.Y};
}
inline TFlatVector GetPerpendicularLeft(const TFlatVector& V) { return {V.Y, -V.X}; }
inline TFlatVector GetPerpendicularRight(const TFlatVector& V) { return {-V.Y, V.X}; }
// The shorter vector; B on a tie.
TFlatVector MinVector(const TFlatVector& A, const TFlatVector& B);
// Unit length by two Newton steps of the fast reciprocal square root (relative
// error up to about 5e-6); unchanged when the squared length is not reversible.
TFlatVector NormalizeFlatVector(const TFlatVector& V);
T3DVector Normalize3DVector(const T3DVector& V);
TFlatVector NormalizeFlatVectorEx(const TFlatVector& V, float Len);
// V / Len, unchanged when Len is not reversible.
TFlatVector NormalizeFlatVectorBy(const TFlatVector& V, float Len);
// The larger of |X| and |Y| (|X| on a tie) becomes +-1; unchanged when it is
// not reversible.
TFlatVector NormalizeMaxCatet(const TFlatVector& V);
// RotateVectorZ turns by A about z (right-handed); X and Y turn by -A.
T3DVector RotateVectorX(const T3DVector& V, float A);
T3DVector RotateVectorY(const T3DVector& V, float A);
T3DVector RotateVectorZ(const T3DVector& V, float A);
// X < -c or X > c with c = 1 / 3.4e38, compared in extended precision; false
// for 0, denormals and NaN.
bool IsReversible(double X);
// Fast reciprocal square root: one (RevSqrt) or two (RevSqrt2) Newton steps
// from the magic-constant estimate. No guard against zero or negatives.
float RevSqrt(float X);
float RevSqrt2(float X);

// ---- Bases ---------------------------------------------------------------------------

// False (InvDet = 0) when the axes are parallel.
bool InitBasis(TBasis& B, const TFloatPoint& Origin, const TFlatVector& XAxis, const TFlatVector& YAxis);
// False for coplanar axes; InvDet then keeps the determinant itself.
bool _3DInitBasis(T3DBasis& B, const T3DPoint& Origin, const T3DVector& XAxis, const T3DVector& YAxis,
                  const T3DVector& ZAxis);
// InvDet is not compared.
bool IsEqualBasises(const TBasis& A, const TBasis& B);
bool IsEqual3DBasises(const T3DBasis& A, const T3DBasis& B);
// Basis coordinates to world.
TFlatVector VectorAtBasis(const TBasis& B, const TFlatVector& V);
TFloatPoint PointAtBasis(const TBasis& B, const TFloatPoint& P);
T3DVector _3DVectorAtBasis(const T3DBasis& B, const T3DVector& V);
T3DPoint _3DPointAtBasis(const T3DBasis& B, const T3DPoint& P);
// World to basis coordinates (Cramer's rule); a failed basis maps to zero.
TFlatVector VectorToNewBasis(const TBasis& B, const TFlatVector& V);
TFloatPoint PointToNewBasis(const TBasis& B, const TFloatPoint& P);
T3DVector _3DVectorToNewBasis(const T3DBasis& B, const T3DVector& V);
T3DPoint _3DPointToNewBasis(const T3DBasis& B, const T3DPoint& P);
// The basis coordinates of (P.X, P.Y, P.Z / K) without dividing P.Z; K != 0.
T3DPoint _3DPointToNewBasisEx(const T3DBasis& B, const T3DPoint& P, double K);
