// Cutting triangles into the cells of a grid: pieces, shared crossings,
// clipping, and the areas and values of many random triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "slideshow/transitions/Separator.h"

namespace {

using TPoly = std::vector<TPointInfo>;

// The polygons of one cell.
std::vector<TPoly> SepPolys(const TCell& C) {
  // Ends holds cumulative end indexes, each one past a polygon's last point, so P carries the
  // start of the next polygon. Ends {3, 7} gives points 0 to 2 and then 3 to 6. The loop runs to
  // EndCount, not Ends.size(), because the vectors keep their size after Clear and may hold stale
  // entries.
  std::vector<TPoly> R;
  int32_t P = 0;
  for (int32_t K = 0; K < C.EndCount; ++K) {
    R.emplace_back(C.Points.begin() + P, C.Points.begin() + C.Ends[size_t(K)]);
    P = C.Ends[size_t(K)];
  }
  return R;
}

// Shoelace sum over the closed outline, taken in double. The absolute value makes the winding
// irrelevant, and an empty or one-point polygon gives 0.
double SepArea(const TPoly& P) {
  double A = 0;
  for (size_t I = 0; I < P.size(); ++I) {
    const TPointInfo& U = P[I];
    const TPointInfo& V = P[(I + 1) % P.size()];
    A += double(U.Point.X) * V.Point.Y - double(V.Point.X) * U.Point.Y;
  }
  return std::abs(A) / 2;
}

// The polygon clipped to one side of an axis line (an independent clipper).
TPoly SepClip(const TPoly& P, bool ByY, double C, bool KeepAbove) {
  TPoly R;
  const auto In = [&](const TPointInfo& Q) {
    const double V = ByY ? Q.Point.Y : Q.Point.X;
    return KeepAbove ? V >= C : V <= C;
  };
  for (size_t I = 0; I < P.size(); ++I) {
    const TPointInfo& A = P[I];
    const TPointInfo& B = P[(I + 1) % P.size()];
    // A goes in before the crossing that follows it, which keeps the outline in order. Points
    // exactly on the line count as inside whichever side is kept.
    if (In(A)) R.push_back(A);
    if (In(A) != In(B)) {
      const double Ac = ByY ? A.Point.Y : A.Point.X, Bc = ByY ? B.Point.Y : B.Point.X;
      // The division is never by zero, since ends on different sides have different coordinates.
      // An edge from x = -5 to x = 5 cut at 0 gives T = 5 / 10 = 0.5.
      const double T = (C - Ac) / (Bc - Ac);
      // The value is left at 0 because only the area of the clipped polygon is used.
      R.push_back(FloatPointEx(float(A.Point.X + T * (B.Point.X - A.Point.X)),
                               float(A.Point.Y + T * (B.Point.Y - A.Point.Y)), 0));
    }
  }
  return R;
}

// One triangle and the grid it is cut by; N cuts along an axis bound N - 1 columns or rows.
struct TSepCase {
  const char* Name;
  std::vector<float> XCuts, YCuts;
  TPointInfo Tri[3];
  // Per cell (row-major) the number of points, -1 for cells not checked.
  std::vector<int32_t> Counts;
};

class SeparatorCases : public testing::TestWithParam<TSepCase> {};

TEST_P(SeparatorCases, PointsPerCell) {
  const TSepCase& C = GetParam();
  TRef<T2DSeparator> S = MakeRef<T2DSeparator>(C.XCuts, C.YCuts);
  S->Separate(C.Tri, 0, 2);
  // CellCount serves as the number of rows here. With the single x cut of "no cell" the product
  // has to be 0 to match the empty Counts, and the loops check nothing.
  const int32_t Cols = S->ColCount(), Rows = S->CellCount;
  ASSERT_EQ(size_t(Cols * Rows), C.Counts.size());
  for (int32_t R = 0; R < Rows; ++R)
    for (int32_t Col = 0; Col < Cols; ++Col) {
      const TCell& Cell = S->GetCell(Col, R);
      EXPECT_EQ(Cell.Count, C.Counts[size_t(R * Cols + Col)]) << "cell " << Col << "," << R;
      // A single triangle leaves at most one polygon in a cell, even if that polygon is just one
      // point or two.
      EXPECT_EQ(Cell.EndCount, Cell.Count > 0 ? 1 : 0);
      for (int32_t I = 0; I < Cell.Count; ++I) {
        const TFloatPoint P = Cell.Points[size_t(I)].Point;
        // These bounds have no tolerance: a crossing has to lie on its cut exactly, not a rounding
        // error beyond it.
        EXPECT_GE(P.X, C.XCuts[size_t(Col)]);
        EXPECT_LE(P.X, C.XCuts[size_t(Col + 1)]);
        EXPECT_GE(P.Y, C.YCuts[size_t(R)]);
        EXPECT_LE(P.Y, C.YCuts[size_t(R + 1)]);
      }
    }
}

const std::vector<float> SepCuts{0, 10, 20};

// In "clipped" the triangle's edges meet x = 0 at (0, 2) and (0, 5); with (5, 2) and (5, 8) kept,
// that makes the 4 points.
INSTANTIATE_TEST_SUITE_P(
    Grid, SeparatorCases,
    testing::Values(
        TSepCase{"inside", SepCuts, SepCuts, {FloatPointEx(1, 1, 0), FloatPointEx(5, 1, 0), FloatPointEx(1, 5, 0)}, {3, 0, 0, 0}},
        // The vertex on x = 10 is in both cells; the left one gets it alone.
        TSepCase{"vertex on cut", SepCuts, SepCuts,
                 {FloatPointEx(10, 2, 0), FloatPointEx(15, 2, 0), FloatPointEx(15, 8, 0)}, {1, 3, 0, 0}},
        TSepCase{"edge along cut", SepCuts, SepCuts,
                 {FloatPointEx(10, 2, 0), FloatPointEx(10, 8, 0), FloatPointEx(15, 5, 0)}, {2, 3, 0, 0}},
        // Crosses x = 0 twice and y = 0 not: a quadrilateral in the first cell.
        TSepCase{"clipped", SepCuts, SepCuts,
                 {FloatPointEx(-5, 2, 0), FloatPointEx(5, 2, 0), FloatPointEx(5, 8, 0)}, {4, 0, 0, 0}},
        TSepCase{"outside", SepCuts, SepCuts,
                 {FloatPointEx(30, 30, 0), FloatPointEx(40, 30, 0), FloatPointEx(30, 40, 0)}, {0, 0, 0, 0}},
        TSepCase{"one cell", {0, 20}, {0, 20},
                 {FloatPointEx(1, 1, 0), FloatPointEx(15, 1, 0), FloatPointEx(1, 15, 0)}, {3}},
        TSepCase{"no cell", {0}, {0, 20}, {FloatPointEx(1, 1, 0), FloatPointEx(15, 1, 0), FloatPointEx(1, 15, 0)}, {}}),
    [](const testing::TestParamInfo<TSepCase>& I) {
      // GoogleTest accepts only letters, digits and underscores in these names, so "vertex on cut"
      // becomes "vertex_on_cut".
      std::string N = I.param.Name;
      std::replace(N.begin(), N.end(), ' ', '_');
      return N;
    });

// Compares position and value bit for bit, because neighbouring pieces meet without a gap only if
// their common points are identical, not merely close.
bool SepSame(const TPointInfo& A, const TPointInfo& B) { return std::memcmp(&A, &B, sizeof A) == 0; }

TEST(Separator, SharedEdgeGivesIdenticalCrossings) {
  const std::vector<float> Cuts{0, 3.3f, 7.1f, 10, 14.9f, 20};
  const TPointInfo T1[3] = {FloatPointEx(1, 1, 10), FloatPointEx(19.3f, 3.7f, 200), FloatPointEx(4.9f, 18.6f, 90)};
  // The shared edge walked the other way round.
  const TPointInfo T2[3] = {FloatPointEx(4.9f, 18.6f, 90), FloatPointEx(19.3f, 3.7f, 200), FloatPointEx(19, 19, 0)};
  TRef<T2DSeparator> A = MakeRef<T2DSeparator>(Cuts, Cuts);
  TRef<T2DSeparator> B = MakeRef<T2DSeparator>(Cuts, Cuts);
  A->Separate(T1, 0, 2);
  B->Separate(T2, 0, 2);
  const TPointInfo P = T1[1], Q = T1[2];
  int32_t Shared = 0;
  for (int32_t R = 0; R < 5; ++R)
    for (int32_t C = 0; C < 5; ++C) {
      const TCell& CA = A->GetCell(C, R);
      for (int32_t I = 0; I < CA.Count; ++I) {
        const TPointInfo& X = CA.Points[size_t(I)];
        // The cross product is the edge length times the point's distance from the edge. The edge
        // is about 20.7 long, so the limit of 1e-2 keeps points within roughly 0.0005 of it.
        const double Cross = (double(Q.Point.X) - P.Point.X) * (double(X.Point.Y) - P.Point.Y) -
                             (double(Q.Point.Y) - P.Point.Y) * (double(X.Point.X) - P.Point.X);
        if (std::abs(Cross) > 1e-2) continue;
        ++Shared;
        bool Found = false;
        const TCell& CB = B->GetCell(C, R);
        // Searches the whole cell, as the other triangle may store the same point at a different
        // index.
        for (int32_t J = 0; J < CB.Count; ++J) Found = Found || SepSame(X, CB.Points[size_t(J)]);
        EXPECT_TRUE(Found) << X.Point.X << "," << X.Point.Y << " in cell " << C << "," << R;
      }
    }
  // Guards against passing with nothing compared. The edge crosses the cuts 7.1, 10 and 14.9 on
  // both axes, six crossings in all.
  EXPECT_GE(Shared, 8);
}

TEST(Separator, ClearKeepsCapacities) {
  TRef<T2DSeparator> S = MakeRef<T2DSeparator>(SepCuts, SepCuts);
  const TPointInfo T[3] = {FloatPointEx(1, 1, 0), FloatPointEx(19, 1, 0), FloatPointEx(1, 19, 0)};
  // Without a Clear in between, results pile up: each call adds one polygon to cell (0, 0), hence
  // the 20 ends below.
  for (int I = 0; I < 20; ++I) S->Separate(T, 0, 2);
  const size_t Cap = S->GetCell(0, 0).Points.size(), Ends = S->GetCell(0, 0).Ends.size();
  EXPECT_GE(Cap, size_t(S->GetCell(0, 0).Count));
  EXPECT_EQ(S->GetCell(0, 0).EndCount, 20);
  S->Clear();
  for (int32_t R = 0; R < 2; ++R)
    for (int32_t C = 0; C < 2; ++C) {
      EXPECT_EQ(S->GetCell(C, R).Count, 0);
      EXPECT_EQ(S->GetCell(C, R).EndCount, 0);
    }
  // The vector sizes are storage, not fill level; Count and EndCount tell how much of it is in
  // use.
  EXPECT_EQ(S->GetCell(0, 0).Points.size(), Cap);
  EXPECT_EQ(S->GetCell(0, 0).Ends.size(), Ends);
}

// Random triangles: the pieces cover exactly the part inside the grid, and
// every piece keeps the triangle's value plane.
TEST(Separator, RandomTrianglesKeepAreaAndValues) {
  const std::vector<float> XC{0, 3.5f, 7.25f, 12, 20}, YC{0, 5, 6, 13.75f, 20};
  TRef<T2DSeparator> S = MakeRef<T2DSeparator>(XC, YC);
  // A fixed seed repeats the same generator sequence on each run, so a reported triangle number
  // can be found again.
  std::mt19937 Gen(4242);
  // The positions reach 6 beyond the grid's 0 to 20 on each side, so clipping at the border is
  // exercised too.
  std::uniform_real_distribution<float> Pos(-6, 26), Val(0, 255);
  for (int N = 0; N < 1000; ++N) {
    TPointInfo T[3];
    for (TPointInfo& P : T) P = FloatPointEx(Pos(Gen), Pos(Gen), Val(Gen));
    const double Det = (double(T[1].Point.X) - T[0].Point.X) * (double(T[2].Point.Y) - T[0].Point.Y) -
                       (double(T[2].Point.X) - T[0].Point.X) * (double(T[1].Point.Y) - T[0].Point.Y);
    if (std::abs(Det) < 1) continue;  // too thin for a well-defined value plane
    // The separator is reused, and polygons left from the previous triangle would be added to this
    // one's area.
    S->Clear();
    S->Separate(T, 0, 2);
    TPoly Clipped(T, T + 3);
    Clipped = SepClip(Clipped, false, 0, true);
    Clipped = SepClip(Clipped, false, 20, false);
    Clipped = SepClip(Clipped, true, 0, true);
    Clipped = SepClip(Clipped, true, 20, false);
    const double Want = Clipped.size() >= 3 ? SepArea(Clipped) : 0;
    // The value plane v = a x + b y + c through the three vertices.
    const double Ax = double(T[1].Point.X) - T[0].Point.X, Ay = double(T[1].Point.Y) - T[0].Point.Y;
    const double Bx = double(T[2].Point.X) - T[0].Point.X, By = double(T[2].Point.Y) - T[0].Point.Y;
    const double Av = double(T[1].Value) - T[0].Value, Bv = double(T[2].Value) - T[0].Value;
    // Cramer's rule for the two edge equations, with Det as the divisor. Vertices (0, 0), (10, 0),
    // (0, 10) with values 0, 100, 50 give Det = 100, Ga = 10 and Gb = 5.
    const double Ga = (Av * By - Bv * Ay) / Det, Gb = (Bv * Ax - Av * Bx) / Det;
    double Got = 0;
    for (int32_t R = 0; R < 4; ++R)
      for (int32_t C = 0; C < 4; ++C)
        for (const TPoly& P : SepPolys(S->GetCell(C, R))) {
          Got += SepArea(P);
          for (const TPointInfo& Q : P) {
            const double V = T[0].Value + Ga * (Q.Point.X - T[0].Point.X) + Gb * (Q.Point.Y - T[0].Point.Y);
            // The tolerance grows with the slope of the plane, since a small rounding error in
            // position shifts the value by that error times the slope.
            ASSERT_NEAR(Q.Value, V, 1e-2 * std::max(1.0, std::abs(Ga) + std::abs(Gb))) << "triangle " << N;
          }
        }
    // A gap between pieces makes the sum too small and an overlap too large. The tolerance is
    // relative above an area of 1 and stays at 1e-3 below it, so a triangle outside the grid, with
    // Want = 0, still has some slack.
    ASSERT_NEAR(Got, Want, 1e-3 * std::max(1.0, Want)) << "triangle " << N;
  }
}

}  // namespace
