// Paths, their capacity rule and bounding box, matrices and the shape builders.
#include "graphics/vector/Path.h"

#include <gtest/gtest.h>

namespace {

// Count is compared rather than the array's size, because the array grows in blocks and holds
// spare items past Count. A mismatch leaves the helper before any item is indexed, but the calling
// test carries on.
void ExpectPathItemsEq(const TPath& P, std::initializer_list<TPathItem> Want) {
  ASSERT_EQ(P.Count, int32_t(Want.size()));
  int32_t I = 0;
  for (const TPathItem& W : Want) {
    EXPECT_FLOAT_EQ(P.Items[size_t(I)].Pt.X, W.Pt.X) << "item " << I;
    EXPECT_FLOAT_EQ(P.Items[size_t(I)].Pt.Y, W.Pt.Y) << "item " << I;
    EXPECT_EQ(P.Items[size_t(I)].Kind, W.Kind) << "item " << I;
    ++I;
  }
}

TEST(PathItems, CapacityRule) {
  TPath P;
  P.Count = 5;  // no array yet: index 0 whatever Count held
  EXPECT_EQ(AddPathItem(P, 1, 2, pk_Move), 0);
  EXPECT_EQ(P.Count, 1);
  EXPECT_EQ(P.Items.size(), 16u);
  for (int32_t I = 1; I < 16; ++I) EXPECT_EQ(AddPathItem(P, float(I), 0, pk_Line), I);
  EXPECT_EQ(P.Items.size(), 16u);
  // The seventeenth item finds all 16 slots taken, so the array doubles; the 33rd does the same
  // below, from 32 to 64.
  EXPECT_EQ(AddPathItem(P, 16, 0, pk_Line), 16);
  EXPECT_EQ(P.Items.size(), 32u);
  while (P.Count < 32) AddPathItem(P, 0, 0, pk_Line);
  AddPathItem(P, 0, 0, pk_Line);
  EXPECT_EQ(P.Items.size(), 64u);

  // Count 0 over old items: the array is re-created with 16 zeroed items.
  P.Count = 0;
  EXPECT_EQ(AddPathItem(P, 7, 8, pk_Line), 0);
  EXPECT_EQ(P.Items.size(), 16u);
  // Slot 1 held X = 1 and pk_Line from the loop above, so zeros here prove that the old items were
  // dropped, not reused.
  EXPECT_EQ(P.Items[1].Pt.X, 0);
  EXPECT_EQ(P.Items[1].Kind, 0);
}

TEST(PathItems, AroundBox) {
  TPath P;
  EXPECT_TRUE(IsEqualFloatRects(GetPathAroundBox(P), NullFloatRect));
  AddPathItem(P, 5, 5, pk_Close);
  AddPathItem(P, 6, 6, pk_Close);
  EXPECT_TRUE(IsEqualFloatRects(GetPathAroundBox(P), NullFloatRect));
  TPath C;
  AddCircle(C, 0, 0, 10, 10);
  const TFloatRect B = GetPathAroundBox(C);
  // The curves' control points lie at 0.552 of the radius, inside the extremes, so the box equals
  // the centre plus or minus the radii.
  EXPECT_FLOAT_EQ(B.Left, -10);
  EXPECT_FLOAT_EQ(B.Top, -10);
  EXPECT_FLOAT_EQ(B.Right, 10);
  EXPECT_FLOAT_EQ(B.Bottom, 10);
  // Leading closes skipped; the box stops at the first close after the start.
  TPath F;
  AddPathItem(F, 0, 0, pk_Close);
  AddPathItem(F, 1, 2, pk_Move);
  AddPathItem(F, 3, -1, pk_Line);
  AddPathItem(F, 0, 0, pk_Close);
  AddPathItem(F, 100, 100, pk_Move);
  const TFloatRect FB = GetPathAroundBox(F);
  EXPECT_FLOAT_EQ(FB.Left, 1);
  EXPECT_FLOAT_EQ(FB.Top, -1);
  EXPECT_FLOAT_EQ(FB.Right, 3);
  EXPECT_FLOAT_EQ(FB.Bottom, 2);
}

TEST(PathMatrices, ProductsAndMapping) {
  // The left operand is applied first: the origin moves to (1, 2), then doubles to (2, 4).
  // Swapped, as for B, scaling leaves the origin in place and only the move shows.
  const TFloatPoint A = MatrixPt(MulMatrix(Translate(1, 2), Scale(2, 2)), 0, 0);
  EXPECT_FLOAT_EQ(A.X, 2);
  EXPECT_FLOAT_EQ(A.Y, 4);
  const TFloatPoint B = MatrixPt(MulMatrix(Scale(2, 2), Translate(1, 2)), 0, 0);
  EXPECT_FLOAT_EQ(B.X, 1);
  EXPECT_FLOAT_EQ(B.Y, 2);
  const TMatrix Q{{0, 1, 0, -1, 0, 0, 0, 0, 1}};
  const TFloatPoint C = MatrixPt(Q, 1, 0);
  EXPECT_FLOAT_EQ(C.X, 0);
  EXPECT_FLOAT_EQ(C.Y, 1);
  const TMatrix M = Matrix(1, 2, 3, 4, 5, 6);
  // The six arguments fill the first two columns row by row, and the bottom row holds the
  // translation.
  const float Want[9] = {1, 2, 0, 3, 4, 0, 5, 6, 1};
  for (int32_t I = 0; I < 9; ++I) EXPECT_EQ(M[I], Want[I]);
  // The full 3x3 product against a hand-computed one.
  const TMatrix P = MulMatrix(M, Matrix(0, 1, -1, 0, 7, 8));
  // Bottom row: 5*0 + 6*(-1) + 7 = 1 and 5*1 + 6*0 + 8 = 13.
  const float WantP[9] = {-2, 1, 0, -4, 3, 0, 1, 13, 1};
  for (int32_t I = 0; I < 9; ++I) EXPECT_FLOAT_EQ(P[I], WantP[I]) << I;
  // Mapping through a product equals mapping through each in turn.
  const TFloatPoint S1 = MatrixPt(P, 2.5f, -1);
  // M takes (2.5, -1) to (4.5, 7), and the second matrix takes that to (0, 12.5).
  const TFloatPoint T1 = MatrixPt(M, 2.5f, -1);
  const TFloatPoint T2 = MatrixPt(Matrix(0, 1, -1, 0, 7, 8), T1.X, T1.Y);
  EXPECT_FLOAT_EQ(S1.X, T2.X);
  EXPECT_FLOAT_EQ(S1.Y, T2.Y);
}

TEST(PathShapes, BuildersWriteTheirItems) {
  TPath R;
  AddRectEx(R, FloatRect_(1, 2, 4, 6));
  ExpectPathItemsEq(R, {{{1, 2}, 0}, {{4, 2}, 1}, {{4, 6}, 1}, {{1, 6}, 1}, {{1, 2}, 1}});
  TPath F;
  AddFrame(F, 0, 0, 10, 10, 1);
  // The inner rectangle runs the opposite way round to the outer one, so it stays a hole under the
  // non-zero rule too.
  ExpectPathItemsEq(F, {{{-1, -1}, 0}, {{11, -1}, 1}, {{11, 11}, 1}, {{-1, 11}, 1}, {{-1, -1}, 1},
                        {{1, 1}, 0}, {{1, 9}, 1}, {{9, 9}, 1}, {{9, 1}, 1}, {{1, 1}, 1}});
  TPath C;
  AddCircle(C, 10, 20, 4, 2);
  ASSERT_EQ(C.Count, 13);
  EXPECT_EQ(C.Items[0].Kind, 0);
  EXPECT_FLOAT_EQ(C.Items[1].Pt.Y, 20 + 0.552f * 2);
  // One start plus four cubics of three items; the kind counts down 3, 2, 1 within each cubic.
  for (int32_t I = 1; I < 13; ++I) EXPECT_EQ(C.Items[size_t(I)].Kind, 3 - (I - 1) % 3);
  EXPECT_FLOAT_EQ(C.Items[12].Pt.X, 14);
  TPath Q;
  AddRoundedBox(Q, 0, 0, 10, 8, 2);
  // Each rounded corner is two items of kind 2: the box's own corner as control point, then the
  // curve's end, such as (10, 0) and (10, 2).
  ExpectPathItemsEq(Q, {{{2, 0}, 0}, {{8, 0}, 1}, {{10, 0}, 2}, {{10, 2}, 2}, {{10, 6}, 1}, {{10, 8}, 2},
                        {{8, 8}, 2}, {{2, 8}, 1}, {{0, 8}, 2}, {{0, 6}, 2}, {{0, 2}, 1}, {{0, 0}, 2},
                        {{2, 0}, 2}});
  TPath K;
  AddRoundedBox2(K, 0, 0, 10, 8, 2);
  // One start, then a line and a three-item cubic for each of four corners: 1 + 4 * 4.
  ASSERT_EQ(K.Count, 17);
  EXPECT_FLOAT_EQ(K.Items[2].Pt.X, 10 - 0.448f * 2);
  EXPECT_EQ(K.Items[2].Kind, 3);
  EXPECT_EQ(K.Items[4].Kind, 3);
  EXPECT_FLOAT_EQ(K.Items[16].Pt.X, 2);
}

}  // namespace
