/*
 * Checks the float rectangle, point, vector and basis helpers against small cases worked out by
 * hand. Results with an exact binary value are mostly compared exactly, while square root
 * estimates, trigonometry and round trips get a tolerance. The basis tests map points out and back
 * through one basis, so a mistake in either direction shows. The cases share no changing state and
 * can run in any order.
 */
#include "graphics/geometry/FloatTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {
const float NaN = std::numeric_limits<float>::quiet_NaN();

bool SameRect(const TFloatRect& A, const TFloatRect& B) { return IsEqualFloatRects(A, B); }
}  // namespace

TEST(FloatTypes, EmptyFloatRectHasItsBitPatterns) {
  // Compared as bits because the values sit at the edges of the float range: bit pattern 1 is the
  // smallest positive denormal, which a tolerant comparison would take for 0. Left and Top lie far
  // above Right and Bottom, so the rectangle is inverted and counts as empty.
  EXPECT_EQ(std::bit_cast<uint32_t>(EmptyFloatRect.Left), 0x7F7FC99Eu);
  EXPECT_EQ(std::bit_cast<uint32_t>(EmptyFloatRect.Top), 0x7F7FC99Eu);
  EXPECT_EQ(std::bit_cast<uint32_t>(EmptyFloatRect.Right), 1u);
  EXPECT_EQ(std::bit_cast<uint32_t>(EmptyFloatRect.Bottom), 1u);
  EXPECT_TRUE(IsFloatRectEmpty(EmptyFloatRect));
  EXPECT_TRUE(IsFloatRectEmpty(NullFloatRect));
}

TEST(FloatTypes, IntersectFloatRect) {
  const TFloatRect A{0, 0, 10, 10}, Touch{10, 0, 20, 10}, B{5, -5, 15, 5};
  TFloatRect R;
  // A ends at X = 10 where Touch begins, so the overlap runs from 10 to 10 and has no width. The
  // destination is still written, with EmptyFloatRect.
  EXPECT_FALSE(IntersectFloatRect(R, A, Touch));
  EXPECT_TRUE(SameRect(R, EmptyFloatRect));
  EXPECT_TRUE(IntersectFloatRect(R, A, A));
  EXPECT_TRUE(SameRect(R, A));
  // Larger of the lefts and tops, smaller of the rights and bottoms: max(0, 5) = 5, max(0, -5) =
  // 0, min(10, 15) = 10, min(10, 5) = 5.
  EXPECT_TRUE(IntersectFloatRects(R, A, B));
  EXPECT_TRUE(SameRect(R, FloatRect_(5, 0, 10, 5)));
  // The destination may alias an argument.
  TFloatRect C = A;
  EXPECT_TRUE(IntersectFloatRect(C, C, B));
  EXPECT_TRUE(SameRect(C, FloatRect_(5, 0, 10, 5)));
  TFloatRect E = NullFloatRect;
  EXPECT_FALSE(IntersectFloatRect(E, E, E));
}

TEST(FloatTypes, RectanglesAreHalfOpen) {
  const TFloatRect R{0, 0, 4, 3};
  // Left and top edges belong to the rectangle, right and bottom edges do not, so two rectangles
  // sharing an edge never both contain a point on it.
  EXPECT_TRUE(PtInFloatRect(R, {0, 0}));
  EXPECT_FALSE(PtInFloatRect(R, {4, 0}));
  EXPECT_FALSE(PtInFloatRect(R, {0, 3}));
  EXPECT_TRUE(PtInFloatRect(R, {3.999f, 2.999f}));
  // The width is signed, 2 - 5 = -3, and is not clamped to 0.
  EXPECT_FLOAT_EQ(FloatRectWidth(FloatRect_(5, 0, 2, 1)), -3);
  EXPECT_FLOAT_EQ(R.GetW(), 4);
  EXPECT_FLOAT_EQ(R.GetH(), 3);
  TFloatRect M = R;
  // Each side moves outwards by the given amount, so the width grows by twice that: 4 + 2 × 1 = 6.
  EXPECT_TRUE(InflateFloatRect(M, 1, 0.5));
  EXPECT_TRUE(SameRect(M, FloatRect_(-1, -0.5f, 5, 3.5f)));
  EXPECT_TRUE(OffsetFloatRect(M, 1, 0.5));
  EXPECT_TRUE(SameRect(M, FloatRect_(0, 0, 6, 4)));
  // The last two arguments are a size, not a corner: 1 + 3 = 4 and 2 + 4 = 6.
  EXPECT_TRUE(SameRect(FloatBounds(1, 2, 3, 4), FloatRect_(1, 2, 4, 6)));
  // The tolerance is a strict bound: a difference of 0 is not below 0, so even a rectangle and
  // itself differ here.
  EXPECT_FALSE(IsEqualFloatRectsEx(R, R, 0));
  EXPECT_TRUE(IsEqualFloatRectsEx(R, FloatRect_(0.05f, 0, 4, 3), 0.1f));
  EXPECT_FALSE(IsEqualFloatRectsEx(R, FloatRect_(0.2f, 0, 4, 3), 0.1f));
}

TEST(FloatTypes, Conversions) {
  EXPECT_TRUE(SameRect(RectToFloatRect(Rect(-1, 2, 3, 4)), FloatRect_(-1, 2, 3, 4)));
  EXPECT_TRUE(SameRect(SizeToFloatRect(Size(7, 8)), FloatRect_(0, 0, 7, 8)));
  EXPECT_TRUE(IsEqualFloatSizes(SizeToFloatSize(Size(7, 8)), FloatSize(7, 8)));
  // The sums must not overflow 32 bits.
  const TFloatPoint C = RectCenter(Rect(2147483647, 1, 2147483647, 4));
  // 2147483647 + 2147483647 wraps to -2 in 32 bits, which would put the centre at -1.
  EXPECT_FLOAT_EQ(C.X, 2147483647.0f);
  EXPECT_FLOAT_EQ(C.Y, 2.5f);
}

TEST(FloatTypes, MinMaxAndNaN) {
  // With the bounds reversed the lower bound wins: 5 is under 10, so 10 comes back although the
  // upper bound is 0.
  EXPECT_FLOAT_EQ(MinMaxF(5, 10, 0), 10);
  EXPECT_FLOAT_EQ(MinMaxF(-1, 0, 10), 0);
  EXPECT_FLOAT_EQ(MinMaxF(11, 0, 10), 10);
  // Argument order matters with NaN: a comparison with NaN is false and the second argument is
  // then returned, so NaN survives only in second place.
  EXPECT_TRUE(std::isnan(FloatMin(1, NaN)));
  EXPECT_FLOAT_EQ(FloatMin(NaN, 1), 1);
  EXPECT_FLOAT_EQ(FloatMin(1, 2), 1);
  EXPECT_FLOAT_EQ(FloatMax(1, 2), 2);
  EXPECT_TRUE(std::isnan(FloatMax(1, NaN)));
  EXPECT_TRUE(IsWholeValue(2.0));
  EXPECT_FALSE(IsWholeValue(2.5));
  EXPECT_TRUE(IsWholeValue(-3.0));
  EXPECT_FALSE(IsWholeValue(NaN));
  // Infinity needs its own refusal, since truncating it gives infinity again and a plain
  // comparison would call it whole.
  EXPECT_FALSE(IsWholeValue(std::numeric_limits<double>::infinity()));
  EXPECT_TRUE(IsWholePoint({1, -7}));
  EXPECT_FALSE(IsWholePoint({1, 0.5f}));
}

TEST(FloatTypes, IsReversibleThreshold) {
  EXPECT_FALSE(IsReversible(0));
  EXPECT_FALSE(IsReversible(NaN));
  EXPECT_FALSE(IsReversible(std::numeric_limits<float>::denorm_min()));
  // The limit is where 1 / x still fits a float, whose maximum is about 3.403e38: 1 / 2.9e-39 is
  // about 3.45e38 and overflows, 1 / 3.0e-39 is about 3.33e38 and fits.
  EXPECT_FALSE(IsReversible(2.9e-39));
  EXPECT_TRUE(IsReversible(3.0e-39));
  EXPECT_TRUE(IsReversible(-3.0e-39));
  EXPECT_TRUE(IsReversible(1));
}

TEST(FloatTypes, NormalizeUsesTwoNewtonSteps) {
  const TFlatVector Z = NormalizeFlatVector({0, 0});
  EXPECT_EQ(Z.X, 0);
  EXPECT_EQ(Z.Y, 0);
  const TFlatVector N = NormalizeFlatVector({3, 4});
  EXPECT_NEAR(N.X, 0.6f, 5e-6);
  EXPECT_NEAR(N.Y, 0.8f, 5e-6);
  // Same arithmetic as the estimate spelled out.
  const float S = 25;
  // Shifting the bits right halves the exponent and the subtraction negates it, which gives a
  // first guess near 1 / sqrt(25) = 0.2. Each line of the form (1.5 - 0.5·S·Y·Y)·Y is one Newton
  // step: RevSqrt takes one, RevSqrt2 two.
  float Y = std::bit_cast<float>(0x5F375A86u - (std::bit_cast<uint32_t>(S) >> 1));
  Y = (1.5f - 0.5f * S * Y * Y) * Y;
  EXPECT_EQ(RevSqrt(S), Y);
  Y = (1.5f - 0.5f * S * Y * Y) * Y;
  EXPECT_EQ(RevSqrt2(S), Y);
  // 3 × 3 + 4 × 4 is the S above, so exact equality ties NormalizeFlatVector to RevSqrt2. Another
  // step or a true square root would fail here.
  EXPECT_EQ(N.X, 3 * Y);
  const TFlatVector L = NormalizeFlatVectorEx({3, 4}, 10);
  EXPECT_NEAR(L.X, 6, 1e-4);
  const T3DVector V = Normalize3DVector({0, 0, 2});
  EXPECT_NEAR(V.Z, 1, 1e-5);
  // A length of 0 leaves the vector as it is instead of dividing; a length of 2 gives 4 / 2 = 2.
  const TFlatVector B = NormalizeFlatVectorBy({3, 4}, 0);
  EXPECT_EQ(B.X, 3);
  EXPECT_FLOAT_EQ(NormalizeFlatVectorBy({3, 4}, 2).Y, 2);
  // Divides by the larger absolute component, so signs survive: {1, -8} is divided by 8 and Y
  // becomes -1.
  const TFlatVector M = NormalizeMaxCatet({-4, 4});
  EXPECT_FLOAT_EQ(M.X, -1);
  EXPECT_FLOAT_EQ(M.Y, 1);
  EXPECT_FLOAT_EQ(NormalizeMaxCatet({1, -8}).Y, -1);
  EXPECT_EQ(NormalizeMaxCatet({0, 0}).X, 0);
}

TEST(FloatTypes, VectorsAndPoints) {
  const TFlatVector L = GetPerpendicularLeft({1, 2}), R = GetPerpendicularRight({1, 2});
  EXPECT_EQ(L.X, 2);
  EXPECT_EQ(L.Y, -1);
  EXPECT_EQ(R.X, -2);
  EXPECT_EQ(R.Y, 1);
  const T3DVector C = VectorProduct(Unit3DVectorX, Unit3DVectorY);
  EXPECT_EQ(C.Z, 1);
  EXPECT_EQ(C.X, 0);
  EXPECT_FLOAT_EQ(GetDistance({0, 0}, {3, 4}), 5);
  EXPECT_FLOAT_EQ(Get3DDistance({1, 1, 1}, {3, 3, 2}), 3);
  EXPECT_FLOAT_EQ(GetVectorLen({3, 4}), 5);
  EXPECT_FLOAT_EQ(Get3DVectorLen2({1, 2, 2}), 9);
  const TFlatVector V = GetFlatVector({1, 1}, {4, 5});
  EXPECT_EQ(V.X, 3);
  EXPECT_EQ(V.Y, 4);
  const TFlatVector Mn = MinVector({1, 0}, {0, 1});
  EXPECT_EQ(Mn.Y, 1);  // tie goes to the second
  EXPECT_EQ(MinVector({1, 0}, {2, 0}).X, 1);
  EXPECT_TRUE(IsEmptyTriangle({0, 0}, {1, 1}, {0, 0}));
  EXPECT_FALSE(IsEmptyTriangle({0, 0}, {1, 1}, {2, 0}));
  const TFloatPoint Mid = MiddlePoint({0, 0}, {2, 4});
  EXPECT_EQ(Mid.X, 1);
  EXPECT_EQ(Mid.Y, 2);
  const T3DVector S = _3DVectorSumEx({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2, 3, 4);
  EXPECT_EQ(S.X, 2);
  EXPECT_EQ(S.Y, 3);
  EXPECT_EQ(S.Z, 4);
}

TEST(FloatTypes, Rotations) {
  const float H = std::numbers::pi_v<float> / 2;
  // The three turns do not share one sense: Z takes +X to +Y, X takes +Y to -Z and Y takes +X to
  // +Z. The last two run against the right-hand rule.
  const T3DVector Z = RotateVectorZ({1, 0, 0}, H);
  EXPECT_NEAR(Z.X, 0, 1e-6);
  EXPECT_NEAR(Z.Y, 1, 1e-6);
  const T3DVector X = RotateVectorX({0, 1, 0}, H);
  EXPECT_NEAR(X.Y, 0, 1e-6);
  EXPECT_NEAR(X.Z, -1, 1e-6);
  const T3DVector Y = RotateVectorY({1, 0, 0}, H);
  EXPECT_NEAR(Y.X, 0, 1e-6);
  EXPECT_NEAR(Y.Z, 1, 1e-6);
}

TEST(FloatTypes, BasisRoundTrip) {
  TBasis B;
  ASSERT_TRUE(InitBasis(B, {10, 20}, {2, 1}, {-1, 3}));
  // The determinant of the axes (2, 1) and (-1, 3) is 2 × 3 - 1 × (-1) = 7.
  EXPECT_DOUBLE_EQ(B.InvDet, 1.0 / 7.0);
  for (TFloatPoint P : {TFloatPoint{0, 0}, TFloatPoint{1, 0}, TFloatPoint{0.5f, -2}, TFloatPoint{3, 7}}) {
    const TFloatPoint W = PointAtBasis(B, P);
    const TFloatPoint Back = PointToNewBasis(B, W);
    EXPECT_NEAR(Back.X, P.X, 1e-5);
    EXPECT_NEAR(Back.Y, P.Y, 1e-5);
  }
  const TFloatPoint W = PointAtBasis(B, {1, 1});
  EXPECT_EQ(W.X, 11);
  EXPECT_EQ(W.Y, 24);
  TBasis P;
  // The axes (1, 2) and (2, 4) are parallel, so the determinant is 0. PointToNewBasis on such a
  // basis answers the zero point.
  EXPECT_FALSE(InitBasis(P, {1, 1}, {1, 2}, {2, 4}));
  EXPECT_EQ(P.InvDet, 0);
  const TFloatPoint Zero = PointToNewBasis(P, {5, 5});
  EXPECT_EQ(Zero.X, 0);
  EXPECT_EQ(Zero.Y, 0);
  TBasis B2 = B;
  B2.InvDet = 99;
  // InvDet is derived from the axes, so equality leaves it out and looks at the stored vectors.
  EXPECT_TRUE(IsEqualBasises(B, B2));
  B2.YAxis.X = 0;
  EXPECT_FALSE(IsEqualBasises(B, B2));
}

TEST(FloatTypes, Basis3DRoundTrip) {
  T3DBasis B;
  ASSERT_TRUE(_3DInitBasis(B, {1, 2, 3}, {2, 0, 0}, {0.5f, 1, 0}, {0, 1, 4}));
  EXPECT_DOUBLE_EQ(B.InvDet, 1.0 / 8.0);
  const T3DPoint P{0.25f, -1, 2};
  const T3DPoint W = _3DPointAtBasis(B, P);
  const T3DPoint Back = _3DPointToNewBasis(B, W);
  EXPECT_NEAR(Back.X, P.X, 1e-5);
  EXPECT_NEAR(Back.Y, P.Y, 1e-5);
  EXPECT_NEAR(Back.Z, P.Z, 1e-5);
  // The Ex form equals the plain form on (X, Y, Z / K).
  for (double K : {1.0, 2.0, -0.5}) {
    const T3DPoint Q{W.X, W.Y, float(W.Z * K)};
    const T3DPoint E = _3DPointToNewBasisEx(B, Q, K);
    const T3DPoint Ref = _3DPointToNewBasis(B, {Q.X, Q.Y, float(Q.Z / K)});
    EXPECT_NEAR(E.X, Ref.X, 1e-4) << K;
    EXPECT_NEAR(E.Y, Ref.Y, 1e-4) << K;
    EXPECT_NEAR(E.Z, Ref.Z, 1e-4) << K;
  }
  T3DBasis C;
  EXPECT_FALSE(_3DInitBasis(C, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}));
  EXPECT_EQ(C.InvDet, 0);  // keeps the determinant, here 0
  T3DBasis D;
  // The determinant is 1e-20 × 1e-20 = 1e-40, not zero but too small for its inverse to fit a
  // float. After a failure InvDet holds no inverse, so callers must go by the returned value.
  EXPECT_FALSE(_3DInitBasis(D, {0, 0, 0}, {1e-20f, 0, 0}, {0, 1e-20f, 0}, {0, 0, 1}));
  EXPECT_NE(D.InvDet, 0);  // the tiny determinant itself
  T3DBasis B2 = B;
  B2.InvDet = 0;
  EXPECT_TRUE(IsEqual3DBasises(B, B2));
}
