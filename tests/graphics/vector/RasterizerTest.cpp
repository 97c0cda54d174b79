// The scanline rasterizer: coverage of runs under both fill rules, clipping,
// implicit closing, and exact probes against an independent sub-sample count.
#include "graphics/vector/Rasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "graphics/vector/Outline.h"

namespace {

struct TRasterRun {
  int32_t Y, X1, X2;
};

// Rasterizes figures (each a list of points) into a W x H coverage grid and
// records the runs handed to the callback.
class TRasterProbe {
public:
  TRasterProbe(int32_t W, int32_t H) : Width(W), Height(H), Cov(size_t(W * H), 0) {}

  int32_t Width, Height;
  std::vector<int32_t> Cov;
  std::vector<TRasterRun> Runs;
  bool ZeroInRun = false;

  void Run(const std::vector<std::vector<TFloatPoint>>& Figures, bool EvenOdd, bool WithCallback = true) {
    TRef<TOutline> O = MakeRef<TOutline>();
    O->EvenOdd = EvenOdd;
    if (WithCallback)
      O->OnScanLine = [this](TOutline*, int32_t Y, int32_t X1, int32_t X2, const uint16_t* C) {
        Runs.push_back({Y, X1, X2});
        for (int32_t X = X1; X <= X2; ++X) {
          if (C[X] == 0) ZeroInRun = true;
          Cov[size_t(Y * Width + X)] += C[X];
        }
      };
    for (const auto& F : Figures) {
      O->StartPoint(F[0]);
      for (size_t I = 1; I < F.size(); ++I) O->AddPoint(F[I]);
    }
    TRef<TRasterizer> R = MakeRef<TRasterizer>();
    R->RasterizeOutline(O.Get(), Width, Height);
  }
  int32_t At(int32_t X, int32_t Y) const { return Cov[size_t(Y * Width + X)]; }
};

std::vector<TFloatPoint> RasterSquare(float L, float T, float R, float B) { return {{L, T}, {R, T}, {R, B}, {L, B}}; }

TEST(Rasterizer, PixelAlignedSquareIsExact) {
  TRasterProbe P(4, 4);
  P.Run({RasterSquare(0, 0, 2, 2)}, false);
  ASSERT_EQ(P.Runs.size(), 2u);
  EXPECT_EQ(P.Runs[0].Y, 0);
  EXPECT_EQ(P.Runs[1].Y, 1);
  for (const TRasterRun& R : P.Runs) {
    EXPECT_EQ(R.X1, 0);
    EXPECT_EQ(R.X2, 1);
  }
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 4; ++X) EXPECT_EQ(P.At(X, Y), X < 2 && Y < 2 ? 256 : 0) << X << "," << Y;
  EXPECT_FALSE(P.ZeroInRun);
}

TEST(Rasterizer, HalfPixelSquareSplitsCoverage) {
  TRasterProbe P(4, 4);
  P.Run({RasterSquare(0.5f, 0, 1.5f, 1)}, true);
  EXPECT_EQ(P.At(0, 0), 128);
  EXPECT_EQ(P.At(1, 0), 128);
  EXPECT_EQ(P.At(2, 0), 0);
}

TEST(Rasterizer, FillRulesOnOverlap) {
  // Two squares drawn the same way round overlap on (2,2)-(4,4).
  const std::vector<std::vector<TFloatPoint>> Figs = {RasterSquare(0, 0, 4, 4), RasterSquare(2, 2, 6, 6)};
  TRasterProbe NonZero(8, 8);
  NonZero.Run(Figs, false);
  TRasterProbe EvenOdd(8, 8);
  EvenOdd.Run(Figs, true);
  EXPECT_EQ(NonZero.At(3, 3), 256);
  EXPECT_EQ(EvenOdd.At(3, 3), 0);
  EXPECT_EQ(NonZero.At(1, 1), 256);
  EXPECT_EQ(EvenOdd.At(1, 1), 256);
  EXPECT_EQ(EvenOdd.At(5, 5), 256);
  for (int32_t V : NonZero.Cov) EXPECT_LE(V, 256);
  // A square inside another drawn the other way round is a hole under both.
  std::vector<TFloatPoint> Inner = RasterSquare(2, 2, 4, 4);
  std::reverse(Inner.begin(), Inner.end());
  TRasterProbe Ring(8, 8);
  Ring.Run({RasterSquare(0, 0, 6, 6), Inner}, false);
  EXPECT_EQ(Ring.At(3, 3), 0);
  EXPECT_EQ(Ring.At(1, 3), 256);
}

TEST(Rasterizer, ClipsOnAllSides) {
  TRasterProbe P(4, 4);
  P.Run({RasterSquare(-3, -2.5f, 1, 1)}, false);  // left of and above the target
  EXPECT_EQ(P.At(0, 0), 256);
  EXPECT_EQ(P.At(1, 0), 0);
  EXPECT_EQ(P.At(0, 1), 0);
  TRasterProbe Right(4, 4);
  Right.Run({RasterSquare(5, 0, 7, 2)}, false);
  EXPECT_TRUE(Right.Runs.empty());
  TRasterProbe Big(4, 3);
  Big.Run({RasterSquare(-1e6f, -1e6f, 1e6f, 1e6f)}, false);
  for (int32_t V : Big.Cov) EXPECT_EQ(V, 256);
  EXPECT_EQ(Big.Runs.size(), 3u);
}

TEST(Rasterizer, DegenerateOutlines) {
  TRasterProbe Flat(4, 4);
  Flat.Run({{{0, 1}, {3, 1}, {1, 1}}}, false);  // horizontal edges only
  EXPECT_TRUE(Flat.Runs.empty());
  // Not closed by the caller: the last point goes back to the start.
  TRasterProbe Open(4, 4);
  Open.Run({{{0, 0}, {2, 0}, {2, 2}, {0, 2}}}, false);
  EXPECT_EQ(Open.At(1, 1), 256);
  // No callback, or no edges: returns at once.
  TRasterProbe NoCb(4, 4);
  NoCb.Run({RasterSquare(0, 0, 2, 2)}, false, false);
  TRef<TOutline> Empty = MakeRef<TOutline>();
  int32_t Calls = 0;
  Empty->OnScanLine = [&](TOutline*, int32_t, int32_t, int32_t, const uint16_t*) { ++Calls; };
  TRef<TRasterizer> R = MakeRef<TRasterizer>();
  R->RasterizeOutline(Empty.Get(), 4, 4);
  EXPECT_EQ(Calls, 0);
  // NaN and huge points stay inside the fixed-point range.
  TRasterProbe Odd(4, 4);
  Odd.Run({{{std::nanf(""), 0}, {4e9f, 2}, {-4e9f, 3}}}, true);
  for (int32_t V : Odd.Cov) EXPECT_LE(V, 256);
}

// Reference: the sub-sample rule counted directly. At sub-row j (centre
// (j + 0.5) / 16) the triangle spans from x = 2y to 8 pixels; with end points
// on the 1/16 grid and slope 2 the crossing is exactly 2j + 1 sixteenths.
TEST(Rasterizer, SlopedEdgeMatchesSubSampleCount) {
  TRasterProbe P(10, 6);
  P.Run({{{0, 0}, {8, 4}, {8, 0}}}, false);
  for (int32_t Y = 0; Y < 6; ++Y)
    for (int32_t X = 0; X < 10; ++X) {
      int64_t Want = 0;
      for (int32_t J = 0; J < 16; ++J) {
        const int64_t SubRow = int64_t(Y) * 16 + J;
        if (SubRow >= 64) continue;
        const int64_t From = 2 * SubRow + 1, To = 128;
        const int64_t L = std::max<int64_t>(From, X * 16), R = std::min<int64_t>(To, X * 16 + 16);
        if (R > L) Want += R - L;
      }
      EXPECT_EQ(P.At(X, Y), Want) << X << "," << Y;
    }
  // A vertical edge between sub-pixel columns rounds to the nearest
  // sixteenth: 2.3 px is 36.8 -> 37, so pixel 2 keeps 11 of 16 columns.
  TRasterProbe V(4, 2);
  V.Run({RasterSquare(2.3f, 0, 4, 2)}, false);
  EXPECT_EQ(V.At(2, 0), 11 * 16);
  EXPECT_EQ(V.At(3, 1), 256);
}

TEST(Rasterizer, ReusedAcrossShapesOfDifferentWidths) {
  TRef<TRasterizer> R = MakeRef<TRasterizer>();
  for (int32_t W : {3, 40, 5, 100}) {
    TRef<TOutline> O = MakeRef<TOutline>();
    int32_t Sum = 0;
    O->OnScanLine = [&](TOutline*, int32_t, int32_t X1, int32_t X2, const uint16_t* C) {
      for (int32_t X = X1; X <= X2; ++X) Sum += C[X];
    };
    for (const TFloatPoint& Pt : RasterSquare(0.25f, 0.25f, float(W) - 0.25f, 2.25f)) {
      if (O->IsClosed())
        O->StartPoint(Pt);
      else
        O->AddPoint(Pt);
    }
    R->RasterizeOutline(O.Get(), W, 4);
    EXPECT_EQ(Sum, (W * 16 - 8) * 32) << W;
  }
}

// Property: random self-crossing polygons under both rules against the
// sub-sample rule counted point by point. At each sub-row an edge crosses at
// its upper end's X plus the slope times the distance to the sub-row's centre,
// rounded; a sub-pixel column is inside when the windings of the crossings at
// or left of it satisfy the rule. Each pixel's coverage is its count of inside
// sub-samples (rows crossed only by vertical edges are counted once and
// weighted). With OnSpan set the same coverage arrives part as spans of one
// value: each at least MinSpan long, runs and spans of a row in order and
// apart, no zero handed over.
TEST(Rasterizer, RandomPolygonsMatchTheSubSampleRule) {
  uint32_t Seed = 12345;
  auto Next = [&Seed](float Lo, float Hi) {
    Seed = Seed * 1664525u + 1013904223u;
    return Lo + (Hi - Lo) * float(Seed >> 8) / float(1u << 24);
  };
  constexpr int32_t W = 37, H = 23;
  TRef<TRasterizer> Shared = MakeRef<TRasterizer>();
  int32_t SpanCount = 0;
  for (int32_t Round = 0; Round < 180; ++Round) {
    const bool EvenOdd = Round % 2 == 1;
    std::vector<TFloatPoint> Pts(size_t(3 + Round % 9));
    for (TFloatPoint& Pt : Pts) Pt = {Next(-6, W + 6), Next(-6, H + 6)};
    // From round 120 on, figures of vertical and horizontal edges (all but
    // the closing one), ending anywhere within pixel rows.
    if (Round >= 120)
      for (size_t I = 1; I < Pts.size(); ++I) (I % 2 == 1 ? Pts[I].Y : Pts[I].X) = I % 2 == 1 ? Pts[I - 1].Y : Pts[I - 1].X;
    TRef<TOutline> O = MakeRef<TOutline>();
    O->EvenOdd = EvenOdd;
    O->StartPoint(Pts[0]);
    for (size_t I = 1; I < Pts.size(); ++I) O->AddPoint(Pts[I]);
    O->SortItems();

    std::vector<int32_t> Want(size_t(W * H), 0);
    for (int32_t Sub = 0; Sub < H * 16; ++Sub) {
      std::vector<std::pair<int64_t, int32_t>> Cross;
      for (int32_t I = 0; I < O->Count; ++I) {
        const TOutlineItem& E = O->Items[size_t(I)];
        const int64_t Dy = int64_t(Sub) - E.Pt.Y;
        if (Dy < 0 || Dy >= std::abs(int64_t(E.DY))) continue;
        Cross.push_back({int64_t(E.Pt.X) + int64_t(std::nearbyint((double(Dy) + 0.5) * double(E.Slope))),
                         E.DY < 0 ? -1 : 1});
      }
      for (int32_t S = 0; S < W * 16; ++S) {
        int32_t Wind = 0;
        for (const auto& [X, Dir] : Cross)
          if (X <= S) Wind += Dir;
        if (EvenOdd ? (Wind & 1) != 0 : Wind != 0) ++Want[size_t((Sub / 16) * W + S / 16)];
      }
    }

    for (const bool Spans : {false, true}) {
      std::vector<int32_t> Got(size_t(W * H), 0);
      int32_t LastY = -1, LastX = -1;
      bool Ordered = true, Zero = false;
      auto Seen = [&](int32_t Y, int32_t X1, int32_t X2) {
        if (Y < LastY || (Y == LastY && X1 <= LastX)) Ordered = false;
        LastY = Y;
        LastX = X2;
      };
      O->OnScanLine = [&](TOutline*, int32_t Y, int32_t X1, int32_t X2, const uint16_t* C) {
        Seen(Y, X1, X2);
        for (int32_t X = X1; X <= X2; ++X) {
          Got[size_t(Y * W + X)] += C[X];
          if (C[X] == 0) Zero = true;
        }
      };
      O->OnSpan = nullptr;
      if (Spans)
        O->OnSpan = [&](TOutline*, int32_t Y, int32_t X1, int32_t X2, uint32_t C) {
          Seen(Y, X1, X2);
          ++SpanCount;
          EXPECT_GE(X2 - X1 + 1, TRasterizer::MinSpan);
          EXPECT_GE(C, 1u);
          EXPECT_LE(C, 256u);
          for (int32_t X = X1; X <= X2; ++X) Got[size_t(Y * W + X)] += int32_t(C);
        };
      // The same rasterizer across rounds: what one outline leaves must not
      // reach the next.
      Shared->RasterizeOutline(O.Get(), W, H);
      EXPECT_TRUE(Ordered) << "round " << Round;
      EXPECT_FALSE(Zero) << "round " << Round;
      for (int32_t I = 0; I < W * H; ++I)
        ASSERT_EQ(Got[size_t(I)], Want[size_t(I)]) << "round " << Round << " spans " << Spans << " pixel " << I;
    }
  }
  EXPECT_GT(SpanCount, 100);
}

// A shape as wide as several words of the touched-cell marks, its edges
// on and beside the word boundaries: spans and runs together give the
// coverage of runs alone.
TEST(Rasterizer, SpansAcrossWideRows) {
  constexpr int32_t W = 300, H = 6;
  for (const float L : {0.0f, 63.5f, 64.0f, 127.25f}) {
    for (const float Len : {64.0f, 100.75f, 128.5f, 172.0f, 400.0f}) {
      const float R = L + Len;
      const std::vector<std::vector<TFloatPoint>> Figs = {
          {{L, 0.5f}, {R, 0.25f}, {R - 3, 5.5f}, {L + 2, 5.0f}}, RasterSquare(L + 70, 2, L + 75.5f, 3)};
      TRasterProbe Runs(W, H);
      Runs.Run(Figs, true);
      TRasterProbe Mixed(W, H);
      int32_t Spans = 0;
      TRef<TOutline> O = MakeRef<TOutline>();
      O->EvenOdd = true;
      O->OnScanLine = [&](TOutline*, int32_t Y, int32_t X1, int32_t X2, const uint16_t* C) {
        for (int32_t X = X1; X <= X2; ++X) Mixed.Cov[size_t(Y * W + X)] += C[X];
      };
      O->OnSpan = [&](TOutline*, int32_t Y, int32_t X1, int32_t X2, uint32_t C) {
        ++Spans;
        for (int32_t X = X1; X <= X2; ++X) Mixed.Cov[size_t(Y * W + X)] += int32_t(C);
      };
      for (const auto& F : Figs) {
        O->StartPoint(F[0]);
        for (size_t I = 1; I < F.size(); ++I) O->AddPoint(F[I]);
      }
      TRef<TRasterizer> R2 = MakeRef<TRasterizer>();
      R2->RasterizeOutline(O.Get(), W, H);
      EXPECT_GT(Spans, 0) << L << " " << R;
      EXPECT_EQ(Mixed.Cov, Runs.Cov) << L << " " << R;
    }
  }
}

}  // namespace
