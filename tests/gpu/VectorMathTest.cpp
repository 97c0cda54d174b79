/*
 * Checks the vector and matrix arithmetic against hand-worked values and, for matrix products,
 * against a slower reference multiplication in double precision. The expectations fix the
 * conventions that callers depend on: elements are stored column by column, vectors stand to the
 * right of the matrix, and the viewer looks down negative Z. Exact comparison is used where floats
 * hold the result exactly, a small absolute tolerance where trigonometry or division rounds.
 */
#include "gpu/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

void ExpectVec(const TVec3& V, float X, float Y, float Z, float Eps = 1e-6f) {
  EXPECT_NEAR(V.X, X, Eps);
  EXPECT_NEAR(V.Y, Y, Eps);
  EXPECT_NEAR(V.Z, Z, Eps);
}

// Reference product in double precision by the textbook row/column rule.
TMat4 RefProduct(const TMat4& A, const TMat4& B) {
  TMat4 R;
  for (int Row = 0; Row < 4; ++Row)
    for (int Col = 0; Col < 4; ++Col) {
      double S = 0;
      // Element (Row, Col) lives at 4 * Col + Row, so A is walked along a row and B down a column.
      // Row 0 of column 3, the X translation, is therefore index 12.
      for (int K = 0; K < 4; ++K) S += double(A[4 * K + Row]) * B[4 * Col + K];
      R[4 * Col + Row] = float(S);
    }
  return R;
}

}  // namespace

TEST(VectorMath, NormalizeKeepsZeroAndScalesToUnit) {
  // A zero vector has no direction; dividing by its length would give NaN, which fails this
  // comparison because NaN equals nothing.
  EXPECT_EQ(TVec2{}.Normalize(), TVec2{});
  EXPECT_EQ(TVec3{}.Normalize(), TVec3{});
  EXPECT_EQ(TVec4{}.Normalize(), TVec4{});
  const TVec3 N = Vec3(3, 4, 0).Normalize();
  ExpectVec(N, 0.6f, 0.8f, 0);
  EXPECT_FLOAT_EQ(Vec4(1, 2, 2, 4).Length(), 5);
  EXPECT_FLOAT_EQ(Vec2(3, 4).SquaredLength(), 25);
}

TEST(VectorMath, CrossProducts) {
  EXPECT_EQ(Vec2(1, 0).Cross(Vec2(0, 1)), Vec2(-1, 1));
  EXPECT_EQ(Vec3(1, 0, 0).Cross(Vec3(0, 1, 0)), Vec3(0, 0, 1));
  // W of both operands is ignored; the result's W is always 1.
  EXPECT_EQ(Vec4(1, 0, 0, 7).Cross(Vec4(0, 1, 0, -3)), Vec4(0, 0, 1, 1));
}

TEST(VectorMath, ComponentwiseOperatorsAndEquality) {
  const TVec4 A = Vec4(1, 2, 3, 4), B = Vec4(2, 2, 2, 2);
  EXPECT_EQ(A + B, Vec4(3, 4, 5, 6));
  EXPECT_EQ(A - B, Vec4(-1, 0, 1, 2));
  EXPECT_EQ(A * B, Vec4(2, 4, 6, 8));
  EXPECT_EQ(A / B, Vec4(0.5f, 1, 1.5f, 2));
  EXPECT_EQ(A * 2.0f, Vec4(2, 4, 6, 8));
  EXPECT_EQ(A.Dot(B), 20);
  TVec3 S;
  S = 5;
  EXPECT_EQ(S, Vec3(5, 5, 5));
  const TVec2 NaNs = Vec2(NAN, 0);
  // Equality follows float rules, so a vector holding NaN differs even from itself; a bytewise
  // comparison would break this.
  EXPECT_FALSE(NaNs == NaNs);
  EXPECT_EQ(Vec4(1, 2, 3, 4).XYZ(), Vec3(1, 2, 3));
  EXPECT_EQ(Vec3(1, 2, 3).XY(), Vec2(1, 2));
}

TEST(VectorMath, TextUsesShortestForms) {
  EXPECT_EQ(Vec3(1, 0.5f, -2).Str(), "1,0.5,-2");
  EXPECT_EQ(TMat4::Identity().ShowText(), "[1,0,0,0]\n[0,1,0,0]\n[0,0,1,0]\n[0,0,0,1]\n");
  // Translation shows in the last column of the printed rows.
  EXPECT_EQ(TMat4::Translate(7, 8, 9).ShowText(), "[1,0,0,7]\n[0,1,0,8]\n[0,0,1,9]\n[0,0,0,1]\n");
}

TEST(VectorMath, TransformsApplyRightToLeft) {
  ExpectVec(TMat4::Translate(4, 5, 6) * Vec3(0, 0, 0), 4, 5, 6);
  // B applies first: scale then translate.
  const TMat4 M = TMat4::Translate(1, 0, 0) * TMat4::Scale(2, 2, 2);
  // (1,1,1) is scaled to (2,2,2), then moved to (3,2,2). The opposite order would give (4,2,2).
  ExpectVec(M * Vec3(1, 1, 1), 3, 2, 2);
  const TMat4 A = TMat4::RotateZ(0.3f) * TMat4::Translate(1, 2, 3);
  const TMat4 B = TMat4::Perspective(60, 1.5f, 0.1f, 100);
  const TMat4 P = A * B, Ref = RefProduct(A, B);
  for (int K = 0; K < 16; ++K) EXPECT_NEAR(P[K], Ref[K], 1e-5f) << K;
  // M * V and V * M are each other's transposes.
  const TVec4 V = Vec4(1, -2, 3, 1);
  const TVec4 L = A * V, R = V * A.Transpose();
  for (int K = 0; K < 4; ++K) EXPECT_NEAR(L[K], R[K], 1e-5f);
}

TEST(VectorMath, RotationsAndAxis) {
  const float H = std::numbers::pi_v<float> / 2;
  // Angles are in radians, and positive quarter turns carry X to Y, Y to Z and Z to X.
  ExpectVec(TMat4::RotateZ(H) * Vec3(1, 0, 0), 0, 1, 0);
  ExpectVec(TMat4::RotateX(H) * Vec3(0, 1, 0), 0, 0, 1);
  ExpectVec(TMat4::RotateY(H) * Vec3(0, 0, 1), 1, 0, 0);
  const TMat4 Axis = TMat4::Rotate(0.7f, Vec3(0, 0, 1)), Z = TMat4::RotateZ(0.7f);
  for (int K = 0; K < 16; ++K) EXPECT_NEAR(Axis[K], Z[K], 1e-6f);
  // Building from a matrix keeps its rotation but drops the translation: index 12 held 1 and must
  // become 0.
  const TMat4 Block = TMat4::Rotate(TMat4::Translate(1, 2, 3) * Z);
  EXPECT_EQ(Block[12], 0);
  EXPECT_EQ(Block[15], 1);
  EXPECT_NEAR(Block[1], Z[1], 1e-6f);
}

TEST(VectorMath, ProjectionsMapDepthRanges) {
  // Metal-style 0..1 against GL-style -1..1 at the near and far planes.
  const TMat4 P = TMat4::Perspective(90, 1, 1, 10), G = TMat4::PerspectiveGL(90, 1, 1, 10);
  for (const auto& [Z, DepthZ01, DepthGL] : {std::tuple{-1.0f, 0.0f, -1.0f}, std::tuple{-10.0f, 1.0f, 1.0f}}) {
    const TVec4 A = P * Vec4(0, 0, Z, 1), B = G * Vec4(0, 0, Z, 1);
    // Depth is meaningful only after the divide by W.
    EXPECT_NEAR(A.Z / A.W, DepthZ01, 1e-5f);
    EXPECT_NEAR(B.Z / B.W, DepthGL, 1e-5f);
  }
  const TMat4 O = TMat4::Ortho(0, 10, 0, 20, 0, 5), OG = TMat4::OrthoGL(0, 10, 0, 20, 0, 5);
  const TVec4 C = O * Vec4(10, 20, -5, 1), CG = OG * Vec4(10, 20, 0, 1);
  EXPECT_NEAR(C.X, 1, 1e-6f);
  EXPECT_NEAR(C.Y, 1, 1e-6f);
  EXPECT_NEAR(C.Z, 1, 1e-6f);
  EXPECT_NEAR(CG.Z, -1, 1e-6f);
  // A zero aspect ratio yields identity instead of a division by zero.
  EXPECT_EQ(TMat4::Perspective(60, 0, 1, 10), TMat4::Identity());
}

TEST(VectorMath, LookAtAndInverse) {
  const TMat4 V = TMat4::LookAt(Vec3(0, 0, 5), Vec3(0, 0, 0), TVec3::Up());
  // The eye sits at Z = 5, so the origin lies 5 units ahead, at -5 in view space.
  ExpectVec(V * Vec3(0, 0, 0), 0, 0, -5);
  // The uneven scale matters: transposing the rotation part would not invert this matrix.
  const TMat4 M = TMat4::Translate(1, 2, 3) * TMat4::RotateY(0.4f) * TMat4::Scale(2, 3, 4);
  const TMat4 I = M * M.Inverse();
  for (int K = 0; K < 16; ++K) EXPECT_NEAR(I[K], TMat4::Identity()[K], 1e-5f) << K;
  const TMat4 D = M / M;
  for (int K = 0; K < 16; ++K) EXPECT_NEAR(D[K], TMat4::Identity()[K], 1e-5f) << K;
  TMat4 Zero;
  EXPECT_EQ(Zero.Inverse(), TMat4::Identity());
  EXPECT_EQ((1.0f - TMat4::Identity())[0], 0);
  EXPECT_EQ((2.0f / TMat4::Scale(4, 1, 1))[0], 0.5f);
}
