#pragma once
// Small single-precision value types for 3-D maths: TVec2, TVec3, TVec4 and
// the 4 x 4 matrix TMat4.
//
// TMat4 holds sixteen floats as four column vectors V0..V3: element 4a + b is
// component b of column a (row r, column c is element 4c + r), so the
// translation of a transform lives in elements 12, 13 and 14 and a GPU
// program reading the floats as a column-major matrix applies it as built
// here. The plain projections give depth 0..1, the GL variants -1..1; both are
// right-handed with the viewer looking down -Z.

#include <string>

struct TVec2 {
  float X = 0, Y = 0;

  float GetComponent(int Index) const { return (&X)[Index]; }
  void SetComponent(int Index, float Value) { (&X)[Index] = Value; }
  float& operator[](int Index) { return (&X)[Index]; }
  float operator[](int Index) const { return (&X)[Index]; }
  TVec2& operator=(float V) {
    X = Y = V;
    return *this;
  }

  float SquaredLength() const;
  float Length() const;
  TVec2 Normalize() const;
  TVec2 Negate() const { return {-X, -Y}; }
  float Dot(const TVec2& B) const { return X * B.X + Y * B.Y; }
  // (A.Y B.X - A.X B.Y, A.X B.Y - A.Y B.X).
  TVec2 Cross(const TVec2& B) const { return {Y * B.X - X * B.Y, X * B.Y - Y * B.X}; }
  std::string Str() const;
  void Show() const;
};

struct TVec3 {
  float X = 0, Y = 0, Z = 0;

  float GetComponent(int Index) const { return (&X)[Index]; }
  void SetComponent(int Index, float Value) { (&X)[Index] = Value; }
  float& operator[](int Index) { return (&X)[Index]; }
  float operator[](int Index) const { return (&X)[Index]; }
  TVec3& operator=(float V) {
    X = Y = Z = V;
    return *this;
  }

  float SquaredLength() const;
  float Length() const;
  TVec3 Normalize() const;
  TVec3 Negate() const { return {-X, -Y, -Z}; }
  float Dot(const TVec3& B) const { return X * B.X + Y * B.Y + Z * B.Z; }
  TVec3 Cross(const TVec3& B) const { return {Y * B.Z - Z * B.Y, Z * B.X - X * B.Z, X * B.Y - Y * B.X}; }
  TVec2 XY() const { return {X, Y}; }
  static TVec3 Up() { return {0, 1, 0}; }
  std::string Str() const;
  void Show() const;
};

struct TVec4 {
  float X = 0, Y = 0, Z = 0, W = 0;

  float GetComponent(int Index) const { return (&X)[Index]; }
  void SetComponent(int Index, float Value) { (&X)[Index] = Value; }
  float& operator[](int Index) { return (&X)[Index]; }
  float operator[](int Index) const { return (&X)[Index]; }
  TVec4& operator=(float V) {
    X = Y = Z = W = V;
    return *this;
  }

  float SquaredLength() const;
  float Length() const;
  TVec4 Normalize() const;
  TVec4 Negate() const { return {-X, -Y, -Z, -W}; }
  float Dot(const TVec4& B) const { return X * B.X + Y * B.Y + Z * B.Z + W * B.W; }
  // The 3-D cross product of X, Y, Z; W is always 1.
  TVec4 Cross(const TVec4& B) const { return {Y * B.Z - Z * B.Y, Z * B.X - X * B.Z, X * B.Y - Y * B.X, 1}; }
  TVec2 XY() const { return {X, Y}; }
  TVec3 XYZ() const { return {X, Y, Z}; }
  std::string Str() const;
  void Show() const;
};

inline TVec2 Vec2(float X, float Y) { return {X, Y}; }
inline TVec2 V2(float X, float Y) { return {X, Y}; }
inline TVec3 Vec3(float X, float Y, float Z) { return {X, Y, Z}; }
inline TVec3 Vec3(const TVec2& V, float Z) { return {V.X, V.Y, Z}; }
inline TVec3 V3(float X, float Y, float Z) { return {X, Y, Z}; }
inline TVec3 V3(const TVec2& V, float Z) { return {V.X, V.Y, Z}; }
inline TVec4 Vec4(float X, float Y, float Z, float W) { return {X, Y, Z, W}; }
inline TVec4 Vec4(const TVec3& V, float W) { return {V.X, V.Y, V.Z, W}; }
inline TVec4 Vec4(const TVec2& V, float Z, float W) { return {V.X, V.Y, Z, W}; }
inline TVec4 V4(float X, float Y, float Z, float W) { return {X, Y, Z, W}; }
inline TVec4 V4(const TVec3& V, float W) { return {V.X, V.Y, V.Z, W}; }
inline TVec4 V4(const TVec2& V, float Z, float W) { return {V.X, V.Y, Z, W}; }

#define VC_VEC_OPS(T)                                                 \
  T operator+(const T& A, const T& B);                                \
  T operator-(const T& A, const T& B);                                \
  T operator*(const T& A, const T& B);                                \
  T operator/(const T& A, const T& B);                                \
  T operator+(const T& A, float S);                                   \
  T operator-(const T& A, float S);                                   \
  T operator*(const T& A, float S);                                   \
  T operator/(const T& A, float S);                                   \
  bool operator==(const T& A, const T& B);                            \
  inline bool operator!=(const T& A, const T& B) { return !(A == B); }
VC_VEC_OPS(TVec2)
VC_VEC_OPS(TVec3)
VC_VEC_OPS(TVec4)
#undef VC_VEC_OPS

struct TMat4 {
  float M[16] = {};

  float GetComponent(int A, int B) const { return M[4 * A + B]; }
  void SetComponent(int A, int B, float Value) { M[4 * A + B] = Value; }
  float& operator[](int K) { return M[K]; }
  float operator[](int K) const { return M[K]; }
  const float* Ptr() const { return M; }
  float* Ptr() { return M; }
  TVec4 Column(int A) const { return {M[4 * A], M[4 * A + 1], M[4 * A + 2], M[4 * A + 3]}; }
  TMat4& operator=(float V) {
    for (float& E : M) E = V;
    return *this;
  }

  static TMat4 Identity();
  static TMat4 Translate(float X, float Y, float Z);
  static TMat4 Translate(const TVec3& V) { return Translate(V.X, V.Y, V.Z); }
  static TMat4 Translate(float X, float Y, float Z, float W);
  static TMat4 Scale(float X, float Y, float Z);
  static TMat4 RotateX(float Angle);
  static TMat4 RotateY(float Angle);
  static TMat4 RotateZ(float Angle);
  // About the axis as passed (not normalised).
  static TMat4 Rotate(float Angle, const TVec3& Axis);
  // The upper-left 3 x 3 block of M.
  static TMat4 Rotate(const TMat4& M);
  static TMat4 Ortho(float Left, float Right, float Bottom, float Top, float Near, float Far);
  static TMat4 OrthoGL(float Left, float Right, float Bottom, float Top, float Near, float Far);
  // FovY in degrees. Degenerate arguments (Far = Near, a zero half angle or
  // Aspect 0) give the identity.
  static TMat4 Perspective(float FovY, float Aspect, float Near, float Far);
  static TMat4 PerspectiveGL(float FovY, float Aspect, float Near, float Far);
  static TMat4 LookAt(const TVec3& Eye, const TVec3& Target, const TVec3& Up);

  // By cofactors; a singular matrix gives the identity.
  TMat4 Inverse() const;
  TMat4 Transpose() const;
  // Four lines "[m[j],m[4+j],m[8+j],m[12+j]]".
  std::string ShowText() const;
  void Show() const;
};

inline TMat4 M4() { return TMat4::Identity(); }

bool operator==(const TMat4& A, const TMat4& B);
inline bool operator!=(const TMat4& A, const TMat4& B) { return !(A == B); }
TMat4 operator+(const TMat4& A, const TMat4& B);
TMat4 operator-(const TMat4& A, const TMat4& B);
TMat4 operator+(const TMat4& A, float S);
TMat4 operator-(const TMat4& A, float S);
TMat4 operator*(const TMat4& A, float S);
TMat4 operator/(const TMat4& A, float S);
TMat4 operator+(float S, const TMat4& A);
TMat4 operator-(float S, const TMat4& A);
TMat4 operator*(float S, const TMat4& A);
TMat4 operator/(float S, const TMat4& A);
// Element 4c + r of the result is the sum over k of A[4k + r] B[4c + k]: B
// applies first.
TMat4 operator*(const TMat4& A, const TMat4& B);
TMat4 operator/(const TMat4& A, const TMat4& B);
TVec4 operator*(const TMat4& M, const TVec4& V);
TVec4 operator*(const TVec4& V, const TMat4& M);
// A point with W = 1; no division by W.
TVec3 operator*(const TMat4& M, const TVec3& V);
TVec3 operator*(const TVec3& V, const TMat4& M);
