// Dissolve, mosaic, slide and push into a recording grid.
#include <gtest/gtest.h>

#include <cmath>

#include "RecordingTiles.h"
#include "base/Random.h"
#include "slideshow/transitions/PlainFilters.h"

namespace {

TRef<TRecController> PlainGrid(int W, int H) {
  TRef<TRecController> C = MakeRef<TRecController>();
  C->Init({0, float(W)}, {0, float(H)});
  C->Viewport = {0, 0, W, H};
  return C;
}

// The alpha of every pixel of a W x H frame drawn by F at relative phase T.
std::vector<float> PlainAlpha(TDrawFilter& F, double T, int W, int H) {
  TRef<TRecController> C = PlainGrid(W, H);
  F.SetPhaseOffs(float(T * F.MaxPhase));
  F.GenPhase(C.Get());
  return RasterAlpha(C->Tris, W, H);
}

TEST(AlphaFilter, FadesTheWholeRectangle) {
  TAlphaFilter F;
  F.Init({0, 0, 40, 20}, 1000, 0);
  for (double T : {0.0, 0.5, 0.999}) {
    const std::vector<float> A = PlainAlpha(F, T, 40, 20);
    for (float V : A) ASSERT_NEAR(V, 255 * T, 0.01) << T;
    // The one opacity the compositor draws an opaque slide with in place of
    // the triangles: their value as the executor turns it into a byte.
    uint8_t U = 0;
    ASSERT_TRUE(F.UniformAlpha(U));
    EXPECT_EQ(U, uint8_t(255 * T)) << T;
  }
  F.GenPhase(nullptr);  // no controller: nothing
}

TEST(RandomFilter, OffsetsOfASeed) {
  Randomize32(77);
  TRandomFilter F(4, 3, 12345);
  F.Spread = 1;
  F.Init({0, 0, 40, 30}, 1000, 0);
  // Drawn once by a short script from the generator's definition.
  const int32_t Want[3][4] = {{44, 47, 9, 7}, {93, 58, 89, 75}, {20, 12, 40, 82}};
  for (int R = 0; R < 3; ++R)
    for (int C = 0; C < 4; ++C) EXPECT_EQ(F.Cells[size_t(C)][size_t(R)], Want[R][C]) << C << "," << R;
  // The process-wide generator was not touched.
  EXPECT_EQ(Random32(), (77u * 1664525u + 1013904223u));
}

TEST(RandomFilter, CellsFadeInFromTheirOffset) {
  TRandomFilter F(4, 3, 12345);
  F.Spread = 1;
  F.Init({0, 0, 40, 30}, 1000, 0);
  TRef<TRecController> C = PlainGrid(40, 30);
  TEffTile* T = C->GetMultiTile();
  T->BeginDraw(true, false);
  F.DrawPhase(T, 40);  // offsets above 294 hidden, 40 and below opaque
  T->EndDraw();
  const std::vector<float> A = RasterAlpha(C->Tris, 40, 30);
  EXPECT_EQ(A[size_t(5 * 40 + 5)], 255 - (44 - 40));   // cell (0, 0), offset 44
  EXPECT_EQ(A[size_t(5 * 40 + 25)], 255);              // cell (2, 0), offset 9
  EXPECT_EQ(A[size_t(15 * 40 + 5)], 255 - (93 - 40));  // cell (0, 1)
  F.GenPhase(C.Get());  // t = 0: everything hidden
  EXPECT_EQ(C->Log.find('T', C->Log.rfind("B00")), std::string::npos);
}

TEST(RandomFilter, NoSpreadOrOneCellIsADissolve) {
  TAlphaFilter D;
  D.Init({0, 0, 40, 30}, 1000, 0);
  for (auto [Cols, Rows, Spread] : {std::tuple{4, 3, 0.0f}, std::tuple{1, 1, 0.5f}}) {
    TRandomFilter F(Cols, Rows, 99);
    F.Spread = Spread;
    F.Init({0, 0, 40, 30}, 1000, 0);
    for (double T : {0.25, 0.5, 0.75}) {
      const std::vector<float> A = PlainAlpha(F, T, 40, 30), B = PlainAlpha(D, T, 40, 30);
      if (Spread == 0)
        for (size_t I = 0; I < A.size(); ++I) ASSERT_NEAR(A[I], B[I], 1.5) << T;
      else
        for (size_t I = 1; I < A.size(); ++I) ASSERT_EQ(A[I], A[0]) << T;  // the one cell
    }
  }
}

TEST(RandomFilter, ProjectNumbersOutOfRange) {
  TRandomFilter F(0, 100000, 1);
  F.Spread = -5;
  F.Init({0, 0, 40, 30}, 1000, 0);
  EXPECT_EQ(F.Cols, 1);
  EXPECT_EQ(F.Rows, 30);
  EXPECT_EQ(F.Spread, 0);
  // At the end every cell is opaque.
  for (float V : PlainAlpha(F, 1, 40, 30)) ASSERT_EQ(V, 255);
}

TEST(SlideFilter, FromTheRightAtHalfPhase) {
  TSlideFilter F(2);
  EXPECT_TRUE(F.Expand);
  F.Init({0, 0, 64, 32}, 1000, 0);
  TRef<TRecController> C = PlainGrid(64, 32);
  F.SetPhaseOffs(500);
  F.GenPhase(C.Get());
  EXPECT_EQ(C->Log, "B00tMME");
  ASSERT_EQ(C->Tris.size(), 2u);
  for (const TRecTri& T : C->Tris)
    for (int I = 0; I < 3; ++I) {
      EXPECT_EQ(T.Dst[I].Point.X, T.P[I].Point.X + 32);
      EXPECT_EQ(T.Dst[I].Point.Y, T.P[I].Point.Y);
      EXPECT_EQ(T.P[I].Value, 255);
    }
  // Each direction arrives at its place at the end, one size out at the start.
  for (int D : {1, 2, 3, 4}) {
    TSlideFilter S(D);
    S.Init({0, 0, 64, 32}, 1000, 0);
    for (float Phase : {0.0f, 1000.0f}) {
      TRef<TRecController> G = PlainGrid(64, 32);
      S.SetPhaseOffs(Phase);
      S.GenPhase(G.Get());
      const float Dx = G->Tris[0].Dst[0].Point.X - G->Tris[0].P[0].Point.X;
      const float Dy = G->Tris[0].Dst[0].Point.Y - G->Tris[0].P[0].Point.Y;
      const float Want = Phase == 0 ? (D == 1 || D == 3 ? -1.0f : 1.0f) : 0.0f;
      EXPECT_EQ(Dx, D <= 2 ? Want * 64 : 0) << D;
      EXPECT_EQ(Dy, D >= 3 ? Want * 32 : 0) << D;
    }
  }
}

TEST(PushFilter, RunsBackwardsAndBack) {
  TPushSlideFilter F(3);
  EXPECT_TRUE(F.Expand);
  F.Init({0, 0, 64, 32}, 1000, 0);
  F.SetPhaseOffs(300);
  F.RevDirOffs();
  EXPECT_EQ(F.Direction, 4);
  EXPECT_EQ(F.PhaseOffs, 700);
  F.RevDirOffs();
  EXPECT_EQ(F.Direction, 3);
  EXPECT_EQ(F.PhaseOffs, 300);
  F.GenPhase(nullptr);
}

// The offset the compositor moves an opaque slide by in place of the cell is
// the one the phase's triangles move the cell by, for both moving filters,
// every direction, a phase off whole pixels, and the push run backwards.
TEST(SlideFilter, UniformShiftIsTheTrianglesOffset) {
  for (int D : {1, 2, 3, 4})
    for (bool Push : {false, true})
      for (bool Backwards : {false, true}) {
        if (Backwards && !Push) continue;
        TSlideFilter S(D);
        TPushSlideFilter P(D);
        TDrawFilter& F = Push ? static_cast<TDrawFilter&>(P) : S;
        F.Init({0, 0, 96, 54}, 1000, 0);
        F.SetPhaseOffs(333);
        if (Backwards) P.RevDirOffs();
        TRef<TRecController> G = PlainGrid(96, 54);
        F.GenPhase(G.Get());
        ASSERT_EQ(G->Tris.size(), 2u);
        TFloatPoint Offset{-1, -1};
        ASSERT_TRUE(F.UniformShift({0, 0, 96, 54}, Offset));
        for (const TRecTri& T : G->Tris)
          for (int I = 0; I < 3; ++I) {
            EXPECT_NEAR(T.Dst[I].Point.X - T.P[I].Point.X, Offset.X, 1e-4) << D << Push << Backwards;
            EXPECT_NEAR(T.Dst[I].Point.Y - T.P[I].Point.Y, Offset.Y, 1e-4) << D << Push << Backwards;
          }
        EXPECT_NE(Offset.X + Offset.Y, std::round(Offset.X + Offset.Y)) << "a phase off whole pixels";
      }
  // The other filters draw the cell in place: no offset to move a slide by.
  TAlphaFilter A;
  TFloatPoint O;
  EXPECT_FALSE(A.UniformShift({0, 0, 96, 54}, O));
}

}  // namespace
