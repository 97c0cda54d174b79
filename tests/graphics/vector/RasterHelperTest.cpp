// Anti-aliased path drawing: fills, strokes, lines, gradients and SVG drawing,
// probed pixel by pixel.
#include "graphics/vector/RasterHelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "graphics/core/Bitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "graphics/vector/LinearGradient.h"
#include "graphics/vector/SvgDraw.h"

namespace {

TEST(RasterHelperFill, BeginPaintAndSquare) {
  TRef<TRasterHelper> H = MakeRef<TRasterHelper>();
  H->Color = FColorA(255, 0, 0, 255);
  H->BeginPaint(4, 4);
  ASSERT_NE(H->Bitmap, nullptr);
  const TFColorA P0 = H->Bitmap->Row32(2)[2];
  EXPECT_EQ(P0.R, 255);
  EXPECT_EQ(P0.A, 0);
  TPath Sq;
  AddRect(Sq, 0, 0, 4, 4);
  EXPECT_TRUE(H->AddPath(Sq, false));
  TRef<TDirectBitmap> B = TRef<TDirectBitmap>::Adopt(H->EndPaint());
  EXPECT_EQ(H->Bitmap, nullptr);
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 4; ++X) {
      const TFColorA P = B->Row32(Y)[X];
      EXPECT_EQ(P.R, 255);
      EXPECT_EQ(P.A, 255);
    }
}

TEST(RasterHelperFill, RefusesBadPathsAndMissingTarget) {
  TRef<TRasterHelper> H = MakeRef<TRasterHelper>();
  TPath Line;
  AddPathItem(Line, 0, 0, pk_Line);
  AddPathItem(Line, 4, 4, pk_Line);
  TPath Sq;
  AddRect(Sq, 0, 0, 4, 4);
  EXPECT_FALSE(H->AddPath(Sq, false));  // no target
  H->BeginPaintEx(4, 4, CLA_TRANSPARENT);
  EXPECT_FALSE(H->AddPath(Line, false));
  TPath AfterClose;
  AddRect(AfterClose, 0, 0, 4, 4);
  AddPathItem(AfterClose, 0, 0, pk_Close);
  AddPathItem(AfterClose, 1, 1, pk_Line);
  EXPECT_FALSE(H->AddPath(AfterClose, false));
  TPath ShortCurve;
  AddPathItem(ShortCurve, 0, 0, pk_Move);
  AddPathItem(ShortCurve, 4, 0, pk_Cubic);
  AddPathItem(ShortCurve, 4, 4, pk_Cubic);
  EXPECT_FALSE(H->AddPath(ShortCurve, false));
  TRef<TDirectBitmap> B = TRef<TDirectBitmap>::Adopt(H->EndPaint());
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 4; ++X) EXPECT_EQ(B->Row32(Y)[X].A, 0);
  // A 24-bit target is refused rather than written as 32-bit pixels.
  TRef<TDirectBitmap> B24 = MakeRef<TDirectBitmap>(4, 4, PF_BGR8);
  H->BeginPaintTo(B24.Get());
  EXPECT_EQ(H->Bitmap, nullptr);
}

TEST(RasterHelperFill, CircleCoverageSumsToItsArea) {
  TRef<TRasterHelper> H = MakeRef<TRasterHelper>();
  H->Color = CLA_WHITE;
  H->BeginPaint(64, 64);
  H->AddCircle(FloatRect_(10.3f, 12.1f, 50.3f, 52.1f));
  TRef<TDirectBitmap> B = TRef<TDirectBitmap>::Adopt(H->EndPaint());
  double Sum = 0;
  for (int32_t Y = 0; Y < 64; ++Y)
    for (int32_t X = 0; X < 64; ++X) Sum += B->Row32(Y)[X].A / 255.0;
  const double Area = 3.14159265358979 * 20 * 20;
  EXPECT_NEAR(Sum, Area, Area * 0.01);
  EXPECT_EQ(B->Row32(32)[30].A, 255);
  EXPECT_EQ(B->Row32(2)[2].A, 0);
}

TEST(RasterHelperFill, HugeAndNaNPointsStayInsideTheClip) {
  TRef<TDirectBitmap> B = MakeRef<TDirectBitmap>(12, 12, PF_BGRA8);
  TRef<TRasterHelper> H = MakeRef<TRasterHelper>();
  H->ClipRect = Rect(2, 3, 9, 10);
  H->BeginPaintTo(B.Get());
  TPath P;
  const float Nan = std::numeric_limits<float>::quiet_NaN();
  AddPathItem(P, -1e30f, -1e30f, pk_Move);
  AddPathItem(P, 3e38f, -5, pk_Line);
  AddPathItem(P, 1e9f, 1e9f, pk_Cubic);
  AddPathItem(P, Nan, 4, pk_Cubic);
  AddPathItem(P, -1e20f, 1e20f, pk_Line);
  AddPathItem(P, 5, Nan, pk_Quad);
  AddPathItem(P, -4e9f, 6, pk_Line);
  EXPECT_TRUE(H->AddPath(P, false));
  EXPECT_TRUE(H->AddContour(P, 3, true));
  H->EndPaint();
  int32_t Inside = 0;
  for (int32_t Y = 0; Y < 12; ++Y)
    for (int32_t X = 0; X < 12; ++X) {
      if (PtInRect(H->ClipRect, X, Y)) {
        Inside += B->Row32(Y)[X].A > 0;
        continue;
      }
      EXPECT_EQ(B->Row32(Y)[X].A, 0) << X << "," << Y;
    }
  EXPECT_GT(Inside, 0);
}

TEST(RasterHelperStroke, ClosedRectangleGivesTheOctagonBand) {
  TRef<TRasterHelper> H = MakeRef<TRasterHelper>();
  H->Color = CLA_BLACK;
  H->BeginPaintEx(20, 20, CLA_TRANSPARENT);
  TPath R;
  AddRect(R, 5, 5, 10, 10);
  EXPECT_TRUE(H->AddContour(R, 0, true));
  EXPECT_EQ(H->StrokeMode, 0);
  EXPECT_EQ(H->Bitmap->Row32(5)[5].A, 0);
  EXPECT_TRUE(H->AddContour(R, 2, true));
  EXPECT_EQ(H->StrokeMode, 0);
  TRef<TDirectBitmap> B = TRef<TDirectBitmap>::Adopt(H->EndPaint());
  auto A = [&](int32_t X, int32_t Y) { return int32_t(B->Row32(Y)[X].A); };
  // The band from 4 to 6 along each edge; the outer corners cut diagonally.
  EXPECT_EQ(A(4, 10), 255);
  EXPECT_EQ(A(5, 10), 255);
  EXPECT_EQ(A(6, 10), 0);
  EXPECT_EQ(A(3, 10), 0);
  EXPECT_EQ(A(15, 10), 255);
  EXPECT_EQ(A(16, 10), 0);
  EXPECT_EQ(A(10, 4), 255);
  EXPECT_EQ(A(10, 15), 255);
  EXPECT_EQ(A(10, 10), 0);
  EXPECT_NEAR(A(4, 4), 127, 2);
  EXPECT_NEAR(A(15, 15), 127, 2);
  EXPECT_EQ(A(3, 3), 0);
  // Open: one band around the polyline, cut square at its ends.
  TRef<TRasterHelper> O = MakeRef<TRasterHelper>();
  O->BeginPaintEx(12, 6, CLA_TRANSPARENT);
  TPath L;
  AddPathItem(L, 2, 3, pk_Move);
  AddPathItem(L, 10, 3, pk_Line);
  EXPECT_TRUE(O->AddContour(L, 2, false));
  TRef<TDirectBitmap> OB = TRef<TDirectBitmap>::Adopt(O->EndPaint());
  EXPECT_EQ(OB->Row32(2)[5].A, 255);
  EXPECT_EQ(OB->Row32(3)[9].A, 255);
  EXPECT_EQ(OB->Row32(1)[5].A, 0);
  EXPECT_EQ(OB->Row32(3)[1].A, 0);
  EXPECT_EQ(OB->Row32(3)[10].A, 0);
}

TEST(RasterHelperShapes, LinesPolygonsAndTransforms) {
  TRef<TRasterHelper> H = MakeRef<TRasterHelper>();
  H->BeginPaintEx(10, 6, CLA_TRANSPARENT);
  H->AddLine({1, 2}, {7, 2}, 2, false);
  TRef<TDirectBitmap> B = TRef<TDirectBitmap>::Adopt(H->EndPaint());
  EXPECT_EQ(B->Row32(1)[1].A, 255);
  EXPECT_EQ(B->Row32(2)[6].A, 255);
  EXPECT_EQ(B->Row32(0)[3].A, 0);
  EXPECT_EQ(B->Row32(1)[0].A, 0);
  EXPECT_EQ(B->Row32(1)[7].A, 0);
  H->BeginPaintEx(10, 6, CLA_TRANSPARENT);
  H->AddLine({1, 2}, {7, 2}, 2, true);
  B = TRef<TDirectBitmap>::Adopt(H->EndPaint());
  EXPECT_EQ(B->Row32(1)[0].A, 255);
  EXPECT_EQ(B->Row32(1)[7].A, 255);
  EXPECT_EQ(B->Row32(1)[8].A, 0);

  // Scale by 2 and then move by (1, 1): the unit square lands on (1,1)-(3,3).
  H->BeginPaintEx(6, 6, CLA_TRANSPARENT);
  H->SetMatrixTransform(Scale(2, 2));
  H->AddMatrixTransform(Translate(1, 1));
  const TFloatPoint Tri[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  H->AddPoligon(Tri, 4, false);
  H->ResetTransform();
  B = TRef<TDirectBitmap>::Adopt(H->EndPaint());
  for (int32_t Y = 0; Y < 6; ++Y)
    for (int32_t X = 0; X < 6; ++X)
      EXPECT_EQ(B->Row32(Y)[X].A, X >= 1 && X < 3 && Y >= 1 && Y < 3 ? 255 : 0) << X << "," << Y;
}

TEST(RasterHelperGradient, TableAndProjection) {
  TRef<TLinearGradient> G = MakeRef<TLinearGradient>();
  EXPECT_EQ(G->AddColor(1, CLA_WHITE), 0);
  EXPECT_EQ(G->AddColor(0, CLA_BLACK), 0);
  EXPECT_EQ(G->AddColor(1, FColorA(1, 2, 3, 255)), 2);  // after the equal one
  G->Clear();
  G->AddColor(0, CLA_BLACK);
  G->AddColor(1, CLA_WHITE);
  G->UpdateColors(1);
  G->SetPoints({0, 0}, {1024, 0});
  for (int32_t X : {0, 1, 2, 3, 100, 513, 1023, 1024}) {
    const TFColorA Want = MixFColorsExA(CLA_BLACK, CLA_WHITE, int32_t(std::nearbyint(X * 0.25)));
    const TFColorA Got = G->GetColor({float(X), 7});
    EXPECT_EQ(Got.R, Want.R) << X;
    EXPECT_EQ(Got.A, 255);
  }
  EXPECT_EQ(G->GetColor({-50, 0}).R, 0);
  EXPECT_EQ(G->GetColor({5000, 0}).R, 255);
  // Half alpha factor; one stop fills the table; coinciding points give entry 0.
  G->UpdateColors(0.5f);
  EXPECT_EQ(G->Colors[0].A, 128);  // round(127.5) to even
  G->Clear();
  G->AddColor(0.3f, FColorA(9, 8, 7, 200));
  G->UpdateColors(1);
  EXPECT_EQ(G->Colors[1024].R, 9);
  G->SetColorInterval(0.5f, 0.5f, CLA_BLACK, CLA_WHITE);
  EXPECT_EQ(G->Colors[512].R, 255);
  G->SetColorInterval(-2, 3, CLA_BLACK, CLA_WHITE);  // outside the table: clipped
  G->SetPoints({5, 5}, {5, 5});
  EXPECT_EQ(G->GetColor({100, 100}).R, G->Colors[0].R);

  // Drawn through a gradient, each covered pixel takes the colour of its point.
  G->Clear();
  G->AddColor(0, FColorA(0, 0, 0, 255));
  G->AddColor(1, FColorA(255, 0, 0, 255));
  G->UpdateColors(1);
  G->SetPoints({0, 0}, {8, 0});
  TRef<TRasterHelper> H = MakeRef<TRasterHelper>();
  H->Gradient = G.Get();
  H->BeginPaintEx(8, 2, CLA_TRANSPARENT);
  TPath Sq;
  AddRect(Sq, 0, 0, 8, 2);
  H->AddPath(Sq, false);
  TRef<TDirectBitmap> B = TRef<TDirectBitmap>::Adopt(H->EndPaint());
  for (int32_t X = 0; X < 8; ++X) EXPECT_EQ(B->Row32(1)[X].R, G->GetColor({float(X), 1}).R);
}

// The fast paths for runs of one coverage against the pixel-by-pixel blend:
// the same bytes for every paint (opaque, translucent, invisible, gradients
// along Y, along X and slanted, opaque and not), over backgrounds of every
// kind of alpha, for shapes inside the bitmap, across its edges and under a
// clip rectangle, filled and stroked.
namespace {
// Pixels of every kind of alpha: 0, 255 and in between, in runs and mixed
// within groups of four.
void PaintRasterBackground(TDirectBitmap* B, int32_t Kind) {
  for (int32_t Y = 0; Y < B->Height; ++Y)
    for (int32_t X = 0; X < B->Width; ++X) {
      const uint8_t A = Kind == 0   ? 0
                        : Kind == 1 ? 255
                        : Kind == 2 ? 97
                                    : uint8_t((X / 3 + Y) % 5 == 0 ? 0 : (X * 13 + Y * 7) % 4 == 0 ? 200 : 255);
      B->Row32(Y)[X] = FColorA(uint8_t(X * 5), uint8_t(Y * 3), uint8_t(X ^ Y), A);
    }
}

TRef<TLinearGradient> RasterTestGradient(const TFloatPoint& P2, uint8_t MidAlpha) {
  TRef<TLinearGradient> G = MakeRef<TLinearGradient>();
  G->AddColor(0, FColorA(250, 240, 200, 255));
  G->AddColor(0.5f, FColorA(120, 180, 250, MidAlpha));
  G->AddColor(1, FColorA(40, 60, 20, 255));
  G->SetPoints({3, 2}, P2);
  G->UpdateColors(1);
  return G;
}
}  // namespace

TEST(RasterHelperSpans, WholeSpansGiveTheSameBytes) {
  constexpr int32_t W = 157, H = 61;
  const TRef<TLinearGradient> Grads[] = {
      RasterTestGradient({3, 60}, 255), RasterTestGradient({3, 60}, 90), RasterTestGradient({150, 2}, 255),
      RasterTestGradient({140, 50}, 255), RasterTestGradient({140, 50}, 0)};
  struct TPaint {
    TFColorA Color;
    int32_t Gradient;  // -1: Color
  };
  const TPaint Paints[] = {{FColorA(200, 30, 90, 255), -1}, {FColorA(200, 30, 90, 131), -1},
                           {FColorA(5, 250, 0, 1), -1},     {FColorA(200, 30, 90, 0), -1},
                           {CLA_BLACK, 0}, {CLA_BLACK, 1}, {CLA_BLACK, 2}, {CLA_BLACK, 3}, {CLA_BLACK, 4}};
  std::vector<TPath> Shapes(4);
  AddRoundedBox(Shapes[0], 2.5f, 1.25f, 150.0f, 57.5f, 20.0f);
  AddRect(Shapes[1], -20.3f, -7.6f, 200.0f, 30.2f);  // across the left, top and right edges
  for (int32_t K = 0; K < 40; ++K) {
    const float A = float(K) * 3.14159265f / 20, R = (K & 1) ? 15.0f : 70.0f;
    AddPathItem(Shapes[2], 80 + R * std::cos(A), 35 + R * std::sin(A), K == 0 ? pk_Move : pk_Line);
  }
  AddCircle(Shapes[3], 140, 50, 40, 30);  // across the right and bottom edges
  const TRect Clips[] = {{0, 0, 2147483647, 2147483647}, {9, 4, 131, 49}, {-5, -5, 60, 70}};
  int32_t Cases = 0;
  for (const TPaint& Paint : Paints)
    for (int32_t Bg = 0; Bg < 4; ++Bg)
      for (size_t S = 0; S < Shapes.size(); ++S)
        for (const TRect& Clip : Clips) {
          TRef<TDirectBitmap> Out[2];
          for (const bool Whole : {false, true}) {
            TRef<TRasterHelper> R = MakeRef<TRasterHelper>();
            R->WholeSpans = Whole;
            R->BeginPaintEx(W, H, CLA_TRANSPARENT);
            PaintRasterBackground(R->Bitmap, Bg);
            R->ClipRect = Clip;
            R->Color = Paint.Color;
            if (Paint.Gradient >= 0) R->Gradient = Grads[Paint.Gradient].Get();
            R->AddPath(Shapes[S], S == 2);
            R->AddContour(Shapes[S], 4.5f, true);
            Out[Whole] = TRef<TDirectBitmap>::Adopt(R->EndPaint());
          }
          ++Cases;
          for (int32_t Y = 0; Y < H; ++Y)
            ASSERT_EQ(std::memcmp(Out[0]->Row(Y), Out[1]->Row(Y), size_t(W) * 4), 0)
                << "paint " << (&Paint - Paints) << " background " << Bg << " shape " << S << " clip "
                << (&Clip - Clips) << " row " << Y;
        }
  EXPECT_EQ(Cases, 9 * 4 * 4 * 3);
}

// BlendSpan against BlendRun with the same coverage in every pixel, for
// each coverage that has its own path (0, partial, 255, 256) and runs of
// lengths around the four-pixel groups, at odd starts.
TEST(RasterHelperSpans, BlendSpanMatchesBlendRun) {
  constexpr int32_t W = 41;
  const TRef<TLinearGradient> G = RasterTestGradient({40, 9}, 77);
  for (const uint32_t Cov : {0u, 1u, 100u, 255u, 256u})
    for (const uint8_t A : {uint8_t(0), uint8_t(1), uint8_t(128), uint8_t(254), uint8_t(255)})
      for (const bool Grad : {false, true})
        for (const int32_t Len : {1, 3, 4, 5, 8, 9, 35}) {
          TRef<TDirectBitmap> Out[2];
          for (const bool Span : {false, true}) {
            TRef<TRasterHelper> R = MakeRef<TRasterHelper>();
            R->BeginPaintEx(W, 4, CLA_TRANSPARENT);
            PaintRasterBackground(R->Bitmap, 3);
            R->Color = FColorA(17, 230, 101, A);
            if (Grad) R->Gradient = G.Get();
            const std::vector<uint16_t> Row(size_t(Len), static_cast<uint16_t>(Cov));
            for (int32_t Y = 0; Y < 4; ++Y) {
              if (Span)
                R->BlendSpan(Y, 3 + Y, 2 + Y + Len, Cov);
              else
                R->BlendRun(Y, 3 + Y, 2 + Y + Len, Row.data());
            }
            Out[Span] = TRef<TDirectBitmap>::Adopt(R->EndPaint());
          }
          for (int32_t Y = 0; Y < 4; ++Y)
            ASSERT_EQ(std::memcmp(Out[0]->Row(Y), Out[1]->Row(Y), size_t(W) * 4), 0)
                << "coverage " << Cov << " alpha " << int(A) << " gradient " << Grad << " length " << Len;
        }
}

// The row blend against the pixel blend it replaces: every coverage over
// every destination alpha, for opaque and translucent colours, with rows
// whose lengths leave blocks and single pixels, full blocks filled, blocks
// of no coverage left alone, and coverages above 256 (not from the
// rasterizer) taken one by one as before.
TEST(RasterHelperBlend, RowBlendIsThePixelBlendForEveryCoverageAndAlpha) {
  const TFColorA Colours[] = {FColorA(255, 255, 255, 255), FColorA(200, 30, 90, 255), FColorA(10, 250, 128, 77),
                              FColorA(255, 0, 0, 1), FColorA(3, 4, 5, 254)};
  const TFColorA Below[] = {TFColorA{0, 0, 0, 0}, TFColorA{40, 180, 255, 0}, TFColorA{255, 255, 255, 0}};
  for (const TFColorA& Solid : Colours)
    for (int32_t Len : {256 * 257, 7, 8, 13}) {
      std::vector<uint16_t> Cov(static_cast<size_t>(Len));
      std::vector<TFColorA> Row(static_cast<size_t>(Len)), Want(static_cast<size_t>(Len));
      for (int32_t I = 0; I < Len; ++I) {
        // Every coverage 0..256 with every destination alpha 0..255.
        const int32_t C = (I / 256) % 257, DA = I % 256;
        Cov[size_t(I)] = uint16_t(C);
        const TFColorA& B = Below[size_t(I / 7) % 3];
        Row[size_t(I)] = TFColorA{uint8_t(B.B + I), uint8_t(B.G ^ I), uint8_t(B.R - I), uint8_t(DA)};
      }
      if (Len == 256 * 257) {
        // A block of full coverage, one of none and one above 256.
        for (int32_t I = 64; I < 80; ++I) Cov[size_t(I)] = 256;
        for (int32_t I = 96; I < 104; ++I) Cov[size_t(I)] = 0;
        Cov[200] = 300;
        Cov[201] = 65535;
      }
      for (int32_t I = 0; I < Len; ++I) {
        Want[size_t(I)] = Row[size_t(I)];
        const uint32_t C = Cov[size_t(I)];
        if (C == 0) continue;
        TFColorA Src = Solid;
        if (Solid.A == 255 && C >= 256) {
          Want[size_t(I)] = Solid;
          continue;
        }
        if (C != 256) Src.A = uint8_t((Src.A * C) >> 8);
        DrawFColorAToFColorA(Want[size_t(I)], Src);
      }
      TRasterHelper::BlendSolidRow(Row.data(), Cov.data(), Len, Solid);
      int32_t Differ = 0;
      for (int32_t I = 0; I < Len; ++I)
        if (std::memcmp(&Row[size_t(I)], &Want[size_t(I)], 4) != 0 && Differ++ < 5)
          ADD_FAILURE() << "pixel " << I << " coverage " << Cov[size_t(I)] << " alpha " << int(Solid.A);
      EXPECT_EQ(Differ, 0) << "length " << Len;
    }
}

TEST(RasterHelperSvg, DrawSvgPathRefusals) {
  TRef<TDirectBitmap> B = MakeRef<TDirectBitmap>(8, 8, PF_BGRA8);
  EXPECT_FALSE(DrawSvgPath(B.Get(), u"m 1,1 1,-1 -2,0", Rect(0, 0, 16, 16), CLA_WHITE, 1));
  EXPECT_FALSE(DrawSvgPath(B.Get(), u"m 1,1 x", Rect(0, 0, 8, 8), CLA_WHITE, 1));
  EXPECT_FALSE(DrawSvgPath(B.Get(), u"M 0 1 L 5 1", Rect(0, 0, 8, 8), CLA_WHITE, 1));
  EXPECT_FALSE(DrawSvgPath(B.Get(), u"m 1,1 1,-1 -2,0", Rect(-1, 0, 8, 8), CLA_WHITE, 1));
  // A number that overflows the float range leaves no box to stretch.
  EXPECT_FALSE(DrawSvgPath(B.Get(), u"M 0 0 L 1 5e41 L 2 0", Rect(0, 0, 8, 8), CLA_WHITE, 0));
  EXPECT_FALSE(DrawSvgPath(nullptr, u"m 1,1 1,-1 -2,0", Rect(0, 0, 8, 8), CLA_WHITE, 1));
  EXPECT_TRUE(DrawSvgPath(B.Get(), u"m 1,1 1,-1 -2,0", Rect(2, 2, 8, 8), CLA_WHITE, 1));
  EXPECT_EQ(B->Row32(1)[4].A, 0);
  EXPECT_EQ(B->Row32(2)[4].A, 255);
}

TEST(RasterHelperSvg, TriangleImageSpansTheWholeImage) {
  TImage* I = SvgPath2Image(u"m 1,1 1,-1 -2,0", 9, 5, FColorA(0, 0, 255, 255), 1);
  ASSERT_NE(I, nullptr);
  EXPECT_EQ(I->Width(), 9);
  EXPECT_EQ(I->Height(), 5);
  TDirectBitmap* B = GetDirectBitmap(I);
  ASSERT_NE(B, nullptr);
  auto A = [&](int32_t X, int32_t Y) { return int32_t(B->Row32(Y)[X].A); };
  // Points down: the top row is covered across, the bottom only in the middle.
  for (int32_t X = 0; X < 9; ++X) EXPECT_GT(A(X, 0), 100) << X;
  EXPECT_EQ(A(0, 4), 0);
  EXPECT_EQ(A(8, 4), 0);
  EXPECT_GT(A(4, 4), 0);
  EXPECT_EQ(B->Row32(0)[4].B, 255);
  // A failed drawing still gives a (transparent) image.
  TImage* E = SvgPath2Image(u"L 1 1", 4, 4, CLA_WHITE, 0);
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(GetDirectBitmap(E)->Row32(1)[1].A, 0);
  FreeImage(I);
  FreeImage(E);
  EXPECT_EQ(SvgPath2Image(u"m 1,1 1,-1 -2,0", 0, 5, CLA_WHITE, 1), nullptr);
}

}  // namespace
