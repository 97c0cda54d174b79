// The draw filter base: the phase, the eased band of the distance front and
// the placement of its triangles.
#include <gtest/gtest.h>

#include <vector>

#include "RecordingTiles.h"
#include "slideshow/transitions/CommonFilter.h"

namespace {

struct TPart {
  float D0, D1, A0, A1;
  int32_t Index;
};

// Records its bands instead of drawing them.
class TRecFront : public TCommonFilter {
public:
  using TCommonFilter::TCommonFilter;
  std::vector<TPart> Parts;
  void DrawPart(float D0, float D1, float A0, float A1, int32_t Index) override {
    Parts.push_back({D0, D1, A0, A1, Index});
  }
};

TEST(DrawFilter, PhaseRange) {
  TRecFront F(0.5f, 0.5f);
  F.Init({0, 0, 100, 50}, 2000, 10);
  EXPECT_DOUBLE_EQ(F.InvMaxPhase, 1.0 / 2000);
  F.SetPhaseOffs(-5);
  EXPECT_EQ(F.PhaseOffs, 0);
  F.SetPhaseOffs(2500);
  EXPECT_EQ(F.PhaseOffs, 2000);
  EXPECT_DOUBLE_EQ(F.RelPhase(), 1);
  // No length: every frame is the start.
  F.Init({0, 0, 100, 50}, 0, 10);
  EXPECT_EQ(F.InvMaxPhase, 0);
  F.SetPhaseOffs(300);
  EXPECT_EQ(F.RelPhase(), 0);
  // Soft widths that would invert the band count as 0.
  for (float S : {-4.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    F.Init({0, 0, 100, 50}, 10, S);
    EXPECT_EQ(F.SoftWidth, 0) << S;
  }
  TRecFront N(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity());
  N.Init({10, 20, 110, 70}, 10, 0);
  EXPECT_EQ(N.Center.X, 10);
  EXPECT_EQ(N.Center.Y, 20);
}

TEST(DrawFilter, StepsAndSmoothLevel) {
  for (int32_t I = 0; I <= 14; ++I) EXPECT_EQ(TCommonFilter::StepX(I), float(I) * 18.214284896850586f) << I;
  EXPECT_EQ(double(TCommonFilter::StepX(1)), 18.214284896850586);
  // The two branches meet with a step of about one level.
  EXPECT_NEAR(TCommonFilter::SmoothLevel(std::nextafter(127.5f, 0.0f)), 127.0f, 0.01);
  EXPECT_NEAR(TCommonFilter::SmoothLevel(127.5f), 128.0f, 0.01);
  EXPECT_EQ(TCommonFilter::SmoothLevel(0), 0);
  EXPECT_EQ(TCommonFilter::SmoothLevel(255), 255);
  EXPECT_EQ(TCommonFilter::SmoothLevel(64), 32);
}

TEST(DrawFilter, NarrowStepsMerge) {
  TRecFront F(0.5f, 0.5f);
  F.Init({0, 0, 100, 100}, 1, 10);
  F.Generate(10, 20);  // 14 steps of 0.71 px: merged into steps over 2 px
  ASSERT_EQ(F.Parts.size(), 6u);
  EXPECT_EQ(F.Parts[0].Index, -1);
  EXPECT_EQ(F.Parts[0].D1, 10);
  EXPECT_EQ(F.Parts[0].A0, 255);
  float D = 10, A = 255;
  for (size_t I = 1; I < F.Parts.size(); ++I) {
    EXPECT_EQ(F.Parts[I].Index, int32_t(I - 1));
    EXPECT_EQ(F.Parts[I].D0, D);
    EXPECT_EQ(F.Parts[I].A0, A);
    EXPECT_GT(F.Parts[I].D1 - F.Parts[I].D0, I + 1 < F.Parts.size() ? 2.0f : 0.0f);
    D = F.Parts[I].D1;
    A = F.Parts[I].A1;
  }
  EXPECT_FLOAT_EQ(D, 20);
  EXPECT_EQ(A, 0);
}

TEST(DrawFilter, HardEdgeDrawsTheInsideOnly) {
  TRecFront F(0.5f, 0.5f);
  F.Init({0, 0, 100, 100}, 1, 0);
  F.Generate(30, 30);
  ASSERT_EQ(F.Parts.size(), 2u);
  EXPECT_EQ(F.Parts[0].Index, -1);
  EXPECT_EQ(F.Parts[1].D0, F.Parts[1].D1);  // the last step, of no width
  F.Parts.clear();
  F.Generate(0, 0);
  EXPECT_TRUE(F.Parts.empty());
}

TEST(DrawFilter, BandBeforeTheCentreStartsWithItsLevel) {
  TRecFront F(0.5f, 0.5f);
  F.Init({0, 0, 100, 100}, 1, 40);
  F.Generate(-20, 20);  // the centre lies half-way through the band
  ASSERT_FALSE(F.Parts.empty());
  EXPECT_EQ(F.Parts[0].Index, 0);
  EXPECT_EQ(F.Parts[0].D0, 0);
  EXPECT_FLOAT_EQ(F.Parts[0].A0, 255 - TCommonFilter::SmoothLevel(127.5f));
}

TEST(DrawFilter, TrianglesArePlacedAboutTheCentre) {
  TRecFront F(0.25f, 0.5f);
  TRef<TRecController> C = MakeRef<TRecController>();
  C->Init({0, 1000}, {0, 1000});
  TRecTile Sink(C.Get(), {}, {});
  Sink.Log = &C->Log;
  Sink.Tris = &C->Tris;
  F.AddTriangle = &Sink;
  F.Init({0, 0, 200, 100}, 1, 0);
  const TPointInfo T[3] = {FloatPointEx(10, 20, 7), FloatPointEx(200, 0, 8), FloatPointEx(50, 100, 9)};
  F.FonTriangle(T);
  ASSERT_EQ(C->Tris.size(), 1u);
  for (int I = 0; I < 3; ++I) {
    EXPECT_EQ(C->Tris[0].P[I].Point.X, T[I].Point.X);
    EXPECT_EQ(C->Tris[0].P[I].Point.Y, T[I].Point.Y);
    EXPECT_EQ(C->Tris[0].P[I].Value, T[I].Value);
  }
  // Twice the size, moved: scaled about the centre's new place.
  F.PlaceRect = {100, 100, 500, 300};
  F.FonTriangle(T);
  EXPECT_EQ(C->Tris[1].P[0].Point.X, 100 + (10 - 50) * 2 + 100);
  EXPECT_EQ(C->Tris[1].P[0].Point.Y, 100 + (20 - 50) * 2 + 100);
}

}  // namespace
