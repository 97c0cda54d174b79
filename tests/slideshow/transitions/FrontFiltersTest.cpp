// The distance-front filters: where their fronts start and how far they
// travel, and their triangles rasterised against the front's analytic alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "RecordingTiles.h"
#include "slideshow/transitions/FrontFilters.h"

namespace {

// Centres are given as fractions of the rectangle, so 0.5, 0.5 lies at (100, 60). The front must
// reach the furthest corner, about 116.6 away, and then go on by the soft width of 10 until the
// band has left the picture.
TEST(FrontFilters, CircleTravel) {
  TCircleFilter C(0.5f, 0.5f, false);
  C.Init({0, 0, 200, 120}, 1000, 10);
  EXPECT_EQ(C.Segments, 128);
  EXPECT_EQ(C.NearDist, 0);
  EXPECT_FLOAT_EQ(C.MaxOffs, float(std::hypot(100.0, 60.0) + 10));
  // Outside on the left, within the height: the front starts at the left edge.
  TCircleFilter O(-0.25f, 0.5f, false);
  // The centre is at (-50, 60). The travel starts at the left edge, 50 away, and ends at a right
  // corner, about 257.1 away, so MaxOffs is 257.1 - 50 + 10 = 217.1. Twice as many segments are
  // expected as for the centre inside.
  O.Init({0, 0, 200, 120}, 1000, 10);
  EXPECT_EQ(O.Segments, 256);
  EXPECT_FLOAT_EQ(O.NearDist, 50);
  EXPECT_FLOAT_EQ(O.MaxOffs, float(std::hypot(250.0, 60.0) - 50 + 10));
  // Diagonally outside: the nearest corner.
  TCircleFilter D(-0.15f, -0.5f, false);
  D.Init({0, 0, 200, 120}, 1000, 0);
  EXPECT_FLOAT_EQ(D.NearDist, float(std::hypot(30.0, 60.0)));
}

// Each travel is the distance to the furthest point of the shape's own metric, less the distance
// at which it first touches the rectangle, plus the soft width.
TEST(FrontFilters, LinesRhombAndSquareTravel) {
  THLines H(1, 0);
  H.Init({0, 0, 200, 120}, 1000, 5);
  EXPECT_EQ(H.MaxOffs, 205);
  TVLines V(0.5f, 0.25f);
  // The centre line is at a quarter of 120, which is 30. The lower edge is further away, so the
  // travel is 90 + 5.
  V.Init({0, 0, 200, 120}, 1000, 5);
  EXPECT_EQ(V.MaxOffs, 95);
  TRhombFilter R(1.5f, 0.5f);
  // A rhomb adds the horizontal and vertical distances. From the centre at (300, 60) the near side
  // is 100 away and the far corners are 300 + 60.
  R.Init({0, 0, 200, 120}, 1000, 0);
  EXPECT_EQ(R.NearDist, 100);
  EXPECT_EQ(R.MaxOffs, 300 + 60 - 100);
  // 16:9: the fronts are 16:9 rectangles reaching the sides together.
  TSquareFilter S(0.5f, 0.5f);
  S.Init({0, 0, 160, 90}, 1000, 4);
  EXPECT_EQ(S.MaxOffs, 84);
  EXPECT_DOUBLE_EQ(S.Aspect, 90.0 / 160);
  // Diagonally outside: the smaller of the two distances.
  TSquareFilter Q(1.25f, -0.5f);
  Q.Init({0, 0, 160, 90}, 1000, 0);
  EXPECT_FLOAT_EQ(Q.NearDist, float(std::min(45 * 160.0 / 90, 40.0)));
  EXPECT_EQ(Q.MaxOffs, 160);
}

TEST(FrontFilters, DiagonalsDropTheHalfPixel) {
  // CreateEx returns a raw pointer, so the deleter hands it to TRefObject::Free when the test
  // ends, even after a failed check.
  std::unique_ptr<TDiagLines, void (*)(TDiagLines*)> D(TDiagLines::CreateEx(8, 1), [](TDiagLines* P) { TRefObject::Free(P); });
  EXPECT_EQ(D->StartPos, sp_Center);
  EXPECT_TRUE(D->Reverse);
  D->Init({0, 0, 33, 20}, 1000, 2);  // W + H = 53
  // Half of 53 is 26.5 and becomes 26 at the top. The bottom is 20 further left, the height of the
  // rectangle, which keeps the line at 45 degrees. The travel is 26 plus the soft width of 2.
  EXPECT_EQ(D->TopX, 26);
  EXPECT_EQ(D->BottomX, 6);
  EXPECT_EQ(D->MaxOffs, 28);
  std::unique_ptr<TDiagLines, void (*)(TDiagLines*)> P(TDiagLines::CreateEx(10, 4), [](TDiagLines* X) { TRefObject::Free(X); });
  EXPECT_EQ(P->StartPos, sp_Right);
  EXPECT_TRUE(P->Flip);
  EXPECT_FALSE(P->Reverse);
  // From the right the line starts at the corner itself, 33, and leans the other way to 33 + 20 =
  // 53. It has to cross the full 53 plus the soft width, giving 55.
  P->Init({0, 0, 33, 20}, 1000, 2);
  EXPECT_EQ(P->TopX, 33);
  EXPECT_EQ(P->BottomX, 53);
  EXPECT_EQ(P->MaxOffs, 55);
}

TEST(FrontFilters, CircleRingsAndInsideFan) {
  TCircleFilter C(0.5f, 0.5f, false);
  C.Init({0, 0, 200, 120}, 1000, 20);
  TRef<TRecController> G = MakeRef<TRecController>();
  G->Init({0, 200}, {0, 120});
  // This tile belongs to no cell and takes the triangles uncut, so they can be counted. Log and
  // Tris must be set before drawing, since the tile writes through both without testing them.
  TRecTile Sink(G.Get(), {}, {});
  Sink.Log = &G->Log;
  Sink.Tris = &G->Tris;
  C.AddTriangle = &Sink;
  C.DrawPart(0, 30, 255, 255, -1);
  EXPECT_EQ(G->Tris.size(), 64u);  // a fan of Segments / 2
  G->Tris.clear();
  // With an inner radius above zero each of the 64 steps round the circle needs two triangles,
  // giving 128 instead of the fan's 64.
  C.DrawPart(30, 40, 255, 128, 0);
  ASSERT_EQ(G->Tris.size(), 128u);
  // The ring closes on its first vertices.
  EXPECT_EQ(G->Tris.back().P[2].Point.X, G->Tris.front().P[1].Point.X);
  EXPECT_EQ(G->Tris.back().P[2].Point.Y, G->Tris.front().P[1].Point.Y);
}

// The front's distance of a pixel centre for each class.
double FrontDist(TCommonFilter& F, double X, double Y) {
  // Center, NearDist and the slant's end points are read from the filter, so Init must have run
  // with the same rectangle.
  const double Cx = F.Center.X, Cy = F.Center.Y;
  if (auto* C = dynamic_cast<TCircleFilter*>(&F)) return std::hypot(X - Cx, Y - Cy) - C->NearDist;
  if (dynamic_cast<THLines*>(&F)) return std::abs(X - Cx);
  if (dynamic_cast<TVLines*>(&F)) return std::abs(Y - Cy);
  if (auto* R = dynamic_cast<TRhombFilter*>(&F)) return std::abs(X - Cx) + std::abs(Y - Cy) - R->NearDist;
  // Dividing by Aspect puts heights on the scale of widths: at 90 / 160, a point 45 below the
  // centre counts as 80, the same as the side edge.
  if (auto* S = dynamic_cast<TSquareFilter*>(&F)) return std::max(std::abs(X - Cx), std::abs(Y - Cy) / S->Aspect) - S->NearDist;
  // This cast is not tested, so a new filter class needs its own branch above or the lines below
  // dereference null.
  auto* D = dynamic_cast<TDiagLines*>(&F);
  const double H = F.Rect.Bottom - F.Rect.Top;
  // The horizontal distance from the slanted line at this row. With TopX 26, BottomX 6 and a
  // height of 20, the line is at 16 in row 10, so X = 20 gives 4.
  const double Off = X - F.Rect.Left - D->TopX - (Y - F.Rect.Top) * (D->BottomX - D->TopX) / H;
  return D->StartPos == sp_Center ? std::abs(Off) : D->StartPos == sp_Left ? Off : -Off;
}

// The band's level at x in 0..255: the eased curve sampled at the 15 steps
// and joined linearly, as the sub-bands draw it.
double FrontLevel(double X) {
  // Fourteen joined pieces are searched; a position beyond StepX(14) falls through to the full
  // level of 255.
  for (int32_t I = 1; I <= 14; ++I) {
    const double X0 = TCommonFilter::StepX(I - 1), X1 = TCommonFilter::StepX(I);
    if (X <= X1) {
      const double L0 = TCommonFilter::SmoothLevel(float(X0)), L1 = TCommonFilter::SmoothLevel(float(X1));
      return L0 + (L1 - L0) * (X - X0) / (X1 - X0);
    }
  }
  return 255;
}

// Make builds the filter when the test runs and passes ownership to it. Tol is in alpha levels and
// is wider for circles, whose fronts are drawn with straight segments.
struct TFrontCase {
  const char* Name;
  std::function<TCommonFilter*()> Make;
  double Tol;
};

class FrontAlpha : public testing::TestWithParam<TFrontCase> {};

// Draws each shape at three phases, rasterises the recorded triangles and compares the pixels with
// a front computed independently from FrontDist and FrontLevel.
TEST_P(FrontAlpha, MatchesTheAnalyticFront) {
  const int W = 200, H = 120;
  const float Soft = 60;
  TRef<TCommonFilter> F = TRef<TCommonFilter>::Adopt(GetParam().Make());
  F->Init({0, 0, W, H}, 1000, Soft);
  for (double T : {0.2, 0.55, 0.9}) {
    TRef<TRecController> G = MakeRef<TRecController>();
    G->Init({0, 70, 200}, {0, 50, 120});  // the pieces cross cells
    F->SetPhaseOffs(float(T * 1000));
    F->GenPhase(G.Get());
    const std::vector<float> A = RasterAlpha(G->Tris, W, H);
    // R is the outer edge of the band and Inner its opaque edge. For the centred circle MaxOffs is
    // about 176.6, so at 0.55 the band runs from 37.1 to 97.1. A reversed filter measures the same
    // travel from the other end.
    double R = F->MaxOffs * float(T);
    if (F->Reverse) R = F->MaxOffs - R;
    const double Inner = R - Soft;
    int Probed = 0;
    for (int Y = 1; Y < H - 1; ++Y)
      for (int X = 1; X < W - 1; ++X) {
        const double D = FrontDist(*F, X + 0.5, Y + 0.5);
        // Pixels within 1.5 of either band edge or of the line where the front starts are left
        // out, because a small difference in geometry there changes the value abruptly.
        if (std::abs(D - Inner) < 1.5 || std::abs(D - R) < 1.5 || std::abs(D) < 1.5) continue;
        // Opaque up to Inner, uncovered from R on, and eased between them. Uncovered pixels must
        // be exactly -1, so even a fully transparent triangle there fails.
        const double Want = D <= Inner ? 255 : D >= R ? -1 : 255 - FrontLevel((D - Inner) * 255 / Soft);
        const float Got = A[size_t(Y * W + X)];
        if (Want < 0)
          ASSERT_EQ(Got, -1) << GetParam().Name << " t " << T << " at " << X << "," << Y;
        else
          ASSERT_NEAR(Got, Want, GetParam().Tol) << GetParam().Name << " t " << T << " at " << X << "," << Y;
        ++Probed;
      }
    // Guards against the skips above leaving too little to compare: more than 12000 of the 24000
    // pixels must have been checked.
    EXPECT_GT(Probed, W * H / 2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, FrontAlpha,
    testing::Values(TFrontCase{"circle", [] { return new TCircleFilter(0.5f, 0.5f, false); }, 2},
                    TFrontCase{"circle_outside", [] { return new TCircleFilter(-0.3f, 0.4f, false); }, 2},
                    TFrontCase{"circle_reverse", [] { return new TCircleFilter(0.4f, 0.6f, true); }, 2},
                    TFrontCase{"gates_h", [] { return new THLines(0.5f, 0.5f); }, 1},
                    TFrontCase{"page_right", [] { return new THLines(1, 0); }, 1},
                    TFrontCase{"page_up", [] { return new TVLines(0, 1); }, 1},
                    TFrontCase{"rhomb", [] { return new TRhombFilter(0.3f, 0.6f); }, 1},
                    TFrontCase{"square", [] { return new TSquareFilter(0.5f, 0.5f); }, 1},
                    TFrontCase{"diag_gates", [] { return TDiagLines::CreateEx(8, 2); }, 1},
                    TFrontCase{"diag_page", [] { return TDiagLines::CreateEx(10, 3); }, 1},
                    TFrontCase{"diag_page_right", [] { return TDiagLines::CreateEx(10, 2); }, 1}),
    [](const testing::TestParamInfo<TFrontCase>& I) { return std::string(I.param.Name); });

}  // namespace
