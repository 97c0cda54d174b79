/*
 * Implements arithmetic, text output and transforms for float vectors of two to four components
 * and 4 x 4 matrices. Matrices are stored by columns: row R of column C is M[4 * C + R], so a
 * translation sits in M[12] to M[14]. Vectors multiplied from the right are columns, hence in A *
 * B the matrix B acts first. The builders write only the entries that matter and count on a new
 * TMat4 being all zero. View and projection builders share one convention: the viewer looks down
 * the negative Z axis.
 */
#include "gpu/VectorMath.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// Without a precision, to_chars writes the shortest text that reads back as the same float,
// whatever the locale: 0.1f gives 0.1. The buffer is far larger than such a text needs.
std::string FloatText(float V) {
  char Buf[64];
  auto R = std::to_chars(Buf, Buf + sizeof(Buf), V, std::chars_format::general);
  return std::string(Buf, R.ptr);
}

// Separates components with bare commas, as in 1.5,-2,0, and cuts the result at 255 characters.
std::string JoinComponents(const float* C, int N) {
  std::string S;
  for (int I = 0; I < N; ++I) {
    if (I) S += ',';
    S += FloatText(C[I]);
  }
  if (S.size() > 255) S.resize(255);
  return S;
}

// Squares as powers in extended precision, the sum rounded to Single.
float SquaredSum(const float* C, int N) {
  long double S = 0;
  for (int I = 0; I < N; ++I) S += std::pow(static_cast<long double>(C[I]), 2.0L);
  return static_cast<float>(S);
}

// Sums in plain float, unlike SquaredSum, so the length used here can differ from Length() in the
// last digits. (3, 4) gives Len 5, K 0.2 and (0.6, 0.8). A zero vector returns R as it was made,
// and so does one so small that its squares vanish in float.
template <class T, int N>
T NormalizeVec(const T& V) {
  const float* C = &V.X;
  float S = 0;
  for (int I = 0; I < N; ++I) S += C[I] * C[I];
  const float Len = std::sqrt(S);
  T R{};
  if (Len == 0) return R;
  const float K = 1 / Len;
  for (int I = 0; I < N; ++I) R[I] = C[I] * K;
  return R;
}

// Combines the components pairwise; the vector operators below all rest on it.
template <class T, int N, class F>
T Zip(const T& A, const T& B, F Op) {
  T R{};
  for (int I = 0; I < N; ++I) R[I] = Op(A[I], B[I]);
  return R;
}

// Exact comparison without tolerance: a NaN component makes vectors unequal, even to themselves,
// while 0 and -0 are equal.
template <class T, int N>
bool AllEqual(const T& A, const T& B) {
  for (int I = 0; I < N; ++I)
    if (!(A[I] == B[I])) return false;
  return true;
}

}  // namespace

// Defines the shared members and operators of one vector type. N must be the number of floats
// stored in a row from X on, since &X is read as an array. Products and quotients go component by
// component, not as a dot product: (1, 2) * (3, 4) is (3, 8). The scalar forms first assign S to a
// whole vector and then use the vector operator.
#define VC_VEC_IMPL(T, N)                                                                          \
  float T::SquaredLength() const { return SquaredSum(&X, N); }                                     \
  float T::Length() const { return std::sqrt(SquaredLength()); }                                   \
  T T::Normalize() const { return NormalizeVec<T, N>(*this); }                                     \
  std::string T::Str() const { return JoinComponents(&X, N); }                                     \
  void T::Show() const { std::printf("%s\n", Str().c_str()); }                                     \
  T operator+(const T& A, const T& B) { return Zip<T, N>(A, B, [](float a, float b) { return a + b; }); } \
  T operator-(const T& A, const T& B) { return Zip<T, N>(A, B, [](float a, float b) { return a - b; }); } \
  T operator*(const T& A, const T& B) { return Zip<T, N>(A, B, [](float a, float b) { return a * b; }); } \
  T operator/(const T& A, const T& B) { return Zip<T, N>(A, B, [](float a, float b) { return a / b; }); } \
  T operator+(const T& A, float S) {                                                               \
    T B;                                                                                           \
    B = S;                                                                                         \
    return A + B;                                                                                  \
  }                                                                                                \
  T operator-(const T& A, float S) {                                                               \
    T B;                                                                                           \
    B = S;                                                                                         \
    return A - B;                                                                                  \
  }                                                                                                \
  T operator*(const T& A, float S) {                                                               \
    T B;                                                                                           \
    B = S;                                                                                         \
    return A * B;                                                                                  \
  }                                                                                                \
  T operator/(const T& A, float S) {                                                               \
    T B;                                                                                           \
    B = S;                                                                                         \
    return A / B;                                                                                  \
  }                                                                                                \
  bool operator==(const T& A, const T& B) { return AllEqual<T, N>(A, B); }
VC_VEC_IMPL(TVec2, 2)
VC_VEC_IMPL(TVec3, 3)
VC_VEC_IMPL(TVec4, 4)
#undef VC_VEC_IMPL

TMat4 TMat4::Identity() {
  // Diagonal entries are five apart in the array; the others stay as the new matrix has them.
  TMat4 R;
  R.M[0] = R.M[5] = R.M[10] = R.M[15] = 1;
  return R;
}

// Fills the fourth column, which is added to a point whose fourth component is 1.
TMat4 TMat4::Translate(float X, float Y, float Z) {
  TMat4 R = Identity();
  R.M[12] = X;
  R.M[13] = Y;
  R.M[14] = Z;
  return R;
}

TMat4 TMat4::Translate(float X, float Y, float Z, float W) {
  TMat4 R = Translate(X, Y, Z);
  // W shows only in products with a TVec4; the TVec3 product does not read the bottom row.
  R.M[15] = W;
  return R;
}

TMat4 TMat4::Scale(float X, float Y, float Z) {
  TMat4 R;
  R.M[0] = X;
  R.M[5] = Y;
  R.M[10] = Z;
  R.M[15] = 1;
  return R;
}

// Angles of all the rotations are in radians. A positive one here turns +Y towards +Z; RotateY
// turns +Z towards +X, and RotateZ +X towards +Y.
TMat4 TMat4::RotateX(float Angle) {
  const float C = std::cos(Angle), S = std::sin(Angle);
  TMat4 R;
  R.M[0] = 1;
  R.M[5] = C;
  R.M[6] = S;
  R.M[9] = -S;
  R.M[10] = C;
  R.M[15] = 1;
  return R;
}

TMat4 TMat4::RotateY(float Angle) {
  const float C = std::cos(Angle), S = std::sin(Angle);
  TMat4 R;
  R.M[0] = C;
  R.M[2] = -S;
  R.M[5] = 1;
  R.M[8] = S;
  R.M[10] = C;
  R.M[15] = 1;
  return R;
}

TMat4 TMat4::RotateZ(float Angle) {
  const float C = std::cos(Angle), S = std::sin(Angle);
  TMat4 R;
  R.M[0] = C;
  R.M[1] = S;
  R.M[4] = -S;
  R.M[5] = C;
  R.M[10] = 1;
  R.M[15] = 1;
  return R;
}

// Axis must have length 1, as it is not normalised here; another length would distort as well as
// turn. The axis (0, 0, 1) gives the same matrix as RotateZ.
TMat4 TMat4::Rotate(float Angle, const TVec3& Axis) {
  const float C = std::cos(Angle), S = std::sin(Angle), T = 1 - C;
  const float X = Axis.X, Y = Axis.Y, Z = Axis.Z;
  TMat4 R;
  R.M[0] = X * X * T + C;
  R.M[1] = X * Y * T + Z * S;
  R.M[2] = X * Z * T - Y * S;
  R.M[4] = X * Y * T - Z * S;
  R.M[5] = Y * Y * T + C;
  R.M[6] = Y * Z * T + X * S;
  R.M[8] = X * Z * T + Y * S;
  R.M[9] = Y * Z * T - X * S;
  R.M[10] = Z * Z * T + C;
  R.M[15] = 1;
  return R;
}

// Keeps the upper left 3 x 3 part and drops translation and projection. Any scaling in Src stays,
// as the columns are not normalised.
TMat4 TMat4::Rotate(const TMat4& Src) {
  TMat4 R;
  for (int A = 0; A < 3; ++A)
    for (int B = 0; B < 3; ++B) R.M[4 * A + B] = Src.M[4 * A + B];
  R.M[15] = 1;
  return R;
}

// Maps the box to -1..1 in X and Y and to 0..1 in depth, where Z = -Near gives 0 and Z = -Far
// gives 1. Left 0 and Right 200 give a factor of 0.01 and an offset of -1, so X 200 becomes 1. The
// two limits of each pair must differ.
TMat4 TMat4::Ortho(float Left, float Right, float Bottom, float Top, float Near, float Far) {
  TMat4 R;
  R.M[0] = 2 / (Right - Left);
  R.M[5] = 2 / (Top - Bottom);
  R.M[10] = -1 / (Far - Near);
  R.M[12] = -(Right + Left) / (Right - Left);
  R.M[13] = -(Top + Bottom) / (Top - Bottom);
  R.M[14] = -Near / (Far - Near);
  R.M[15] = 1;
  return R;
}

// Differs from Ortho in depth alone, which runs from -1 at Near to 1 at Far.
TMat4 TMat4::OrthoGL(float Left, float Right, float Bottom, float Top, float Near, float Far) {
  TMat4 R = Ortho(Left, Right, Bottom, Top, Near, Far);
  R.M[10] = -2 / (Far - Near);
  R.M[14] = -(Far + Near) / (Far - Near);
  return R;
}

namespace {

// Sets what both perspective forms share, leaving M[10] and M[14] to the caller. FovY is the full
// vertical angle in degrees, unlike the rotations' radians: 90 gives F = 1, and with Aspect 2 M[0]
// is 0.5. R becomes the identity before the checks, so impossible arguments yield an identity
// matrix.
bool PerspectiveBase(TMat4& R, float FovY, float Aspect, float Near, float Far) {
  const double H = FovY * 0.5 * M_PI / 180;
  const double S = std::sin(H);
  R = TMat4::Identity();
  if (Far - Near == 0 || S == 0 || Aspect == 0) return false;
  const float F = static_cast<float>(std::cos(H) / S);
  R.M[0] = F / Aspect;
  R.M[5] = F;
  // Puts -Z into the fourth component, so the later division by it shrinks things with distance.
  R.M[11] = -1;
  R.M[15] = 0;
  return true;
}

}  // namespace

// Depth after the division runs from 0 to 1. Near 1 and Far 3 make both entries -1.5: Z = -1 gives
// 0 / 1 = 0, and Z = -3 gives 3 / 3 = 1.
TMat4 TMat4::Perspective(float FovY, float Aspect, float Near, float Far) {
  TMat4 R;
  if (!PerspectiveBase(R, FovY, Aspect, Near, Far)) return R;
  R.M[10] = -Far / (Far - Near);
  R.M[14] = -Near * Far / (Far - Near);
  return R;
}

// Depth after the division runs from -1 to 1. Near 1 and Far 3 give -2 and -3: Z = -1 gives -1 /
// 1, and Z = -3 gives 3 / 3.
TMat4 TMat4::PerspectiveGL(float FovY, float Aspect, float Near, float Far) {
  TMat4 R;
  if (!PerspectiveBase(R, FovY, Aspect, Near, Far)) return R;
  R.M[10] = -(Far + Near) / (Far - Near);
  R.M[14] = -2 * Near * Far / (Far - Near);
  return R;
}

// Z points from Target back to Eye, which puts the target on the negative Z axis. The axes form
// the rows, and the last column moves Eye to the origin: Eye (0, 0, 5) looking at the origin with
// Up (0, 1, 0) sees it at (0, 0, -5). Eye must differ from Target and Up must not lie along the
// view direction, or an axis collapses to zero.
TMat4 TMat4::LookAt(const TVec3& Eye, const TVec3& Target, const TVec3& Up) {
  const TVec3 Z = (Eye - Target).Normalize();
  const TVec3 X = Up.Cross(Z).Normalize();
  const TVec3 Y = Z.Cross(X).Normalize();
  TMat4 R;
  R.M[0] = X.X;
  R.M[4] = X.Y;
  R.M[8] = X.Z;
  R.M[1] = Y.X;
  R.M[5] = Y.Y;
  R.M[9] = Y.Z;
  R.M[2] = Z.X;
  R.M[6] = Z.Y;
  R.M[10] = Z.Z;
  R.M[12] = -X.Dot(Eye);
  R.M[13] = -Y.Dot(Eye);
  R.M[14] = -Z.Dot(Eye);
  R.M[15] = 1;
  return R;
}

// Builds the transposed cofactors and divides them by the determinant. Storage by columns needs no
// special care, as inverting and transposing can be swapped.
TMat4 TMat4::Inverse() const {
  const float* m = M;
  float Inv[16];
  Inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  Inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  Inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  Inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  Inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  Inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  Inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  Inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  Inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  Inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  Inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  Inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  Inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  Inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  Inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  Inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  // Reuses four cofactors already worked out, expanding along M[0] to M[3].
  const float Det = m[0] * Inv[0] + m[1] * Inv[4] + m[2] * Inv[8] + m[3] * Inv[12];
  // A singular matrix answers the identity instead of an error, so callers cannot tell it from a
  // true identity. The test is exact; a nearly singular matrix is still divided.
  if (Det == 0) return Identity();
  TMat4 R;
  for (int I = 0; I < 16; ++I) R.M[I] = Inv[I] / Det;
  return R;
}

TMat4 TMat4::Transpose() const {
  TMat4 R;
  for (int A = 0; A < 4; ++A)
    for (int B = 0; B < 4; ++B) R.M[4 * A + B] = M[4 * B + A];
  return R;
}

std::string TMat4::ShowText() const {
  std::string S;
  for (int J = 0; J < 4; ++J) {
    // Collects a row across the columns, so the text reads as the matrix is usually written:
    // Translate(1, 2, 3) starts with [1,0,0,1].
    const float Row[4] = {M[J], M[4 + J], M[8 + J], M[12 + J]};
    S += "[" + JoinComponents(Row, 4) + "]\n";
  }
  return S;
}

void TMat4::Show() const { std::fputs(ShowText().c_str(), stdout); }

namespace {

// Passes the index along with the value so that the matrix forms can read the same entry of B; the
// scalar forms ignore it.
template <class F>
TMat4 MapMat(const TMat4& A, F Op) {
  TMat4 R;
  for (int I = 0; I < 16; ++I) R.M[I] = Op(A.M[I], I);
  return R;
}

}  // namespace

bool operator==(const TMat4& A, const TMat4& B) {
  for (int I = 0; I < 16; ++I)
    if (!(A.M[I] == B.M[I])) return false;
  return true;
}
TMat4 operator+(const TMat4& A, const TMat4& B) { return MapMat(A, [&](float V, int I) { return V + B.M[I]; }); }
TMat4 operator-(const TMat4& A, const TMat4& B) { return MapMat(A, [&](float V, int I) { return V - B.M[I]; }); }
// The scalar operators touch all 16 entries, not just the diagonal or the 3 x 3 part.
TMat4 operator+(const TMat4& A, float S) { return MapMat(A, [&](float V, int) { return V + S; }); }
TMat4 operator-(const TMat4& A, float S) { return MapMat(A, [&](float V, int) { return V - S; }); }
TMat4 operator*(const TMat4& A, float S) { return MapMat(A, [&](float V, int) { return V * S; }); }
TMat4 operator/(const TMat4& A, float S) { return MapMat(A, [&](float V, int) { return V / S; }); }
TMat4 operator+(float S, const TMat4& A) { return MapMat(A, [&](float V, int) { return S + V; }); }
TMat4 operator-(float S, const TMat4& A) { return MapMat(A, [&](float V, int) { return S - V; }); }
TMat4 operator*(float S, const TMat4& A) { return MapMat(A, [&](float V, int) { return S * V; }); }
// Divides S by each entry; this is not S times the inverse.
TMat4 operator/(float S, const TMat4& A) { return MapMat(A, [&](float V, int) { return S / V; }); }

// Order matters: Translate(1, 0, 0) * Scale(2, 2, 2) sends (1, 0, 0) to X 3, scaling first, while
// the reverse order gives 4.
TMat4 operator*(const TMat4& A, const TMat4& B) {
  TMat4 R;
  for (int C = 0; C < 4; ++C)
    for (int Row = 0; Row < 4; ++Row) {
      float S = 0;
      for (int K = 0; K < 4; ++K) S += A.M[4 * K + Row] * B.M[4 * C + K];
      R.M[4 * C + Row] = S;
    }
  return R;
}

// With a singular B the inverse is the identity, so the result is A.
TMat4 operator/(const TMat4& A, const TMat4& B) { return A * B.Inverse(); }

TVec4 operator*(const TMat4& M, const TVec4& V) {
  TVec4 R;
  for (int Row = 0; Row < 4; ++Row) {
    float S = 0;
    for (int C = 0; C < 4; ++C) S += M.M[4 * C + Row] * V[C];
    R[Row] = S;
  }
  return R;
}

// Treats V as a row, which equals multiplying the transpose of M by V as a column.
TVec4 operator*(const TVec4& V, const TMat4& M) {
  TVec4 R;
  for (int C = 0; C < 4; ++C) {
    float S = 0;
    for (int Row = 0; Row < 4; ++Row) S += V[Row] * M.M[4 * C + Row];
    R[C] = S;
  }
  return R;
}

// Takes V as a point with a fourth component of 1, so translation applies. The result's fourth
// component is neither computed nor divided by; a perspective matrix needs the TVec4 form.
TVec3 operator*(const TMat4& M, const TVec3& V) {
  TVec3 R;
  for (int Row = 0; Row < 3; ++Row) R[Row] = M.M[Row] * V.X + M.M[4 + Row] * V.Y + M.M[8 + Row] * V.Z + M.M[12 + Row];
  return R;
}

// The constant added is the bottom row, not the last column, so a matrix from Translate does not
// move V in this order.
TVec3 operator*(const TVec3& V, const TMat4& M) {
  TVec3 R;
  for (int C = 0; C < 3; ++C) R[C] = V.X * M.M[4 * C] + V.Y * M.M[4 * C + 1] + V.Z * M.M[4 * C + 2] + M.M[4 * C + 3];
  return R;
}
