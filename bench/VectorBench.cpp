// Vector drawing speed: the anti-aliased fill of a 64-segment curved star
// into a 512 x 512 32-bit bitmap beside cairo filling the same path into the
// same size (cairo, libcairo2-dev, is an optional peer and is left out when
// absent), a line of 72-pixel text outlines (DejaVu Sans read with FreeType,
// the same quadratic outlines handed to both) filled the same two ways, and the bilinear affine draw of a 256 x 256 picture at 33 degrees
// into 512 x 512 beside a plain per-pixel bilinear loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/core/Bitmap.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/vector/AffineBilinear.h"
#include "graphics/vector/AffineParams.h"
#include "graphics/vector/Path.h"
#include "graphics/vector/RasterHelper.h"

#ifdef VC_HAVE_CAIRO
#include <cairo.h>
#endif
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <vector>

namespace {

constexpr int32_t VectorBenchSide = 512;
constexpr double VectorBenchPi = 3.14159265358979;

// 32 tips: each of the 64 segments (tip to notch, notch to tip) a cubic
// curve bulging outwards.
template <class TMove, class TCurve>
void VectorBenchStar(TMove Move, TCurve Curve) {
  const double C = VectorBenchSide / 2.0, Outer = 240, Inner = 120;
  auto At = [&](int32_t K, double R, double& X, double& Y) {
    const double A = K * VectorBenchPi / 32;
    X = C + R * std::cos(A);
    Y = C + R * std::sin(A);
  };
  double X0, Y0;
  At(0, Outer, X0, Y0);
  Move(X0, Y0);
  for (int32_t K = 0; K < 64; ++K) {
    double X1, Y1, X2, Y2, X3, Y3;
    const double R0 = K % 2 ? Inner : Outer, R1 = K % 2 ? Outer : Inner;
    At(K, R0 * 1.05, X1, Y1);
    At(K + 1, R1 * 1.05, X2, Y2);
    At(K + 1, R1, X3, Y3);
    Curve(X1, Y1, X2, Y2, X3, Y3);
  }
}

void BM_VectorFillStar(benchmark::State& State) {
  TPath Path;
  VectorBenchStar([&](double X, double Y) { AddPathItem(Path, float(X), float(Y), pk_Move); },
                  [&](double X1, double Y1, double X2, double Y2, double X3, double Y3) {
                    AddPathItem(Path, float(X1), float(Y1), pk_Cubic);
                    AddPathItem(Path, float(X2), float(Y2), pk_Quad);
                    AddPathItem(Path, float(X3), float(Y3), pk_Line);
                  });
  TRef<TDirectBitmap> B = MakeRef<TDirectBitmap>(VectorBenchSide, VectorBenchSide, PF_BGRA8);
  TRef<TRasterHelper> H = MakeRef<TRasterHelper>();
  H->Color = FColorA(30, 90, 200, 255);
  H->BeginPaintTo(B.Get());
  for (auto _ : State) {
    H->AddPath(Path, false);
    benchmark::DoNotOptimize(B->Row32(256));
  }
  H->EndPaint();
}
BENCHMARK(BM_VectorFillStar)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

#ifdef VC_HAVE_CAIRO
void BM_Cairo_FillStar(benchmark::State& State) {
  cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, VectorBenchSide, VectorBenchSide);
  cairo_t* Cr = cairo_create(S);
  cairo_set_source_rgba(Cr, 200 / 255.0, 90 / 255.0, 30 / 255.0, 1);
  cairo_set_fill_rule(Cr, CAIRO_FILL_RULE_WINDING);
  for (auto _ : State) {
    cairo_new_path(Cr);
    VectorBenchStar([&](double X, double Y) { cairo_move_to(Cr, X, Y); },
                    [&](double X1, double Y1, double X2, double Y2, double X3, double Y3) {
                      cairo_curve_to(Cr, X1, Y1, X2, Y2, X3, Y3);
                    });
    cairo_fill(Cr);
    cairo_surface_flush(S);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(S));
  }
  cairo_destroy(Cr);
  cairo_surface_destroy(S);
}
BENCHMARK(BM_Cairo_FillStar)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
#endif

// The outlines of one line of text as move, line and quadratic steps, in
// pixels with Y down, read once with FreeType (unhinted, 72 pixels per em).
struct TTextOutlineStep {
  char Kind;  // 'M', 'L', 'Q' (control point, then the end)
  double X1, Y1, X2, Y2;
};
constexpr int32_t TextOutlineWidth = 1500, TextOutlineHeight = 100;

const std::vector<TTextOutlineStep>& TextOutlineSteps() {
  static const std::vector<TTextOutlineStep> Steps = [] {
    std::vector<TTextOutlineStep> R;
    FT_Library Lib = nullptr;
    FT_Face Face = nullptr;
    if (FT_Init_FreeType(&Lib) != 0) return R;
    if (FT_New_Face(Lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &Face) != 0) {
      FT_Done_FreeType(Lib);
      return R;
    }
    FT_Set_Pixel_Sizes(Face, 0, 72);
    struct TWalk {
      std::vector<TTextOutlineStep>* Out;
      double PenX, Base;
      double X(const FT_Vector* V) const { return PenX + V->x / 64.0; }
      double Y(const FT_Vector* V) const { return Base - V->y / 64.0; }
    } Walk{&R, 10, 80};
    FT_Outline_Funcs F{};
    F.move_to = [](const FT_Vector* To, void* U) {
      TWalk* W = static_cast<TWalk*>(U);
      W->Out->push_back({'M', W->X(To), W->Y(To), 0, 0});
      return 0;
    };
    F.line_to = [](const FT_Vector* To, void* U) {
      TWalk* W = static_cast<TWalk*>(U);
      W->Out->push_back({'L', W->X(To), W->Y(To), 0, 0});
      return 0;
    };
    F.conic_to = [](const FT_Vector* C, const FT_Vector* To, void* U) {
      TWalk* W = static_cast<TWalk*>(U);
      W->Out->push_back({'Q', W->X(C), W->Y(C), W->X(To), W->Y(To)});
      return 0;
    };
    // TrueType outlines hold no cubic steps.
    F.cubic_to = [](const FT_Vector*, const FT_Vector*, const FT_Vector* To, void* U) {
      TWalk* W = static_cast<TWalk*>(U);
      W->Out->push_back({'L', W->X(To), W->Y(To), 0, 0});
      return 0;
    };
    for (const char* P = "Sphinx of black quartz, judge my vow"; *P; ++P) {
      if (FT_Load_Char(Face, FT_ULong(*P), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
      FT_Outline_Decompose(&Face->glyph->outline, &F, &Walk);
      Walk.PenX += Face->glyph->advance.x / 64.0;
    }
    FT_Done_Face(Face);
    FT_Done_FreeType(Lib);
    return R;
  }();
  return Steps;
}

void BM_VectorFillTextLine(benchmark::State& State) {
  TPath Path;
  for (const TTextOutlineStep& S : TextOutlineSteps()) {
    if (S.Kind == 'M') {
      if (Path.Count > 0) AddPathItem(Path, 0, 0, pk_Close);
      AddPathItem(Path, float(S.X1), float(S.Y1), pk_Move);
    } else if (S.Kind == 'L') {
      AddPathItem(Path, float(S.X1), float(S.Y1), pk_Line);
    } else {
      AddPathItem(Path, float(S.X1), float(S.Y1), pk_Quad);
      AddPathItem(Path, float(S.X2), float(S.Y2), pk_Line);
    }
  }
  if (Path.Count == 0) {
    State.SkipWithError("DejaVu Sans could not be read");
    return;
  }
  AddPathItem(Path, 0, 0, pk_Close);
  TRef<TDirectBitmap> B = MakeRef<TDirectBitmap>(TextOutlineWidth, TextOutlineHeight, PF_BGRA8);
  TRef<TRasterHelper> H = MakeRef<TRasterHelper>();
  H->Color = FColorA(30, 90, 200, 255);
  H->BeginPaintTo(B.Get());
  for (auto _ : State) {
    H->AddPath(Path, false);
    benchmark::DoNotOptimize(B->Row32(50));
  }
  H->EndPaint();
  // The pixels touched, to be compared with cairo's row: both fill one shape.
  int64_t Touched = 0;
  for (int32_t Y = 0; Y < TextOutlineHeight; ++Y)
    for (int32_t X = 0; X < TextOutlineWidth; ++X) Touched += B->Row32(Y)[X].A != 0;
  State.counters["pixels"] = double(Touched);
}
BENCHMARK(BM_VectorFillTextLine)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

#ifdef VC_HAVE_CAIRO
void BM_Cairo_FillTextLine(benchmark::State& State) {
  if (TextOutlineSteps().empty()) {
    State.SkipWithError("DejaVu Sans could not be read");
    return;
  }
  cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, TextOutlineWidth, TextOutlineHeight);
  cairo_t* Cr = cairo_create(S);
  cairo_set_source_rgba(Cr, 200 / 255.0, 90 / 255.0, 30 / 255.0, 1);
  cairo_set_fill_rule(Cr, CAIRO_FILL_RULE_WINDING);
  for (auto _ : State) {
    cairo_new_path(Cr);
    double PX = 0, PY = 0;
    for (const TTextOutlineStep& St : TextOutlineSteps()) {
      if (St.Kind == 'M') {
        cairo_close_path(Cr);
        cairo_move_to(Cr, St.X1, St.Y1);
      } else if (St.Kind == 'L') {
        cairo_line_to(Cr, St.X1, St.Y1);
      } else {
        // The quadratic as the cubic cairo draws.
        cairo_curve_to(Cr, PX + 2.0 / 3 * (St.X1 - PX), PY + 2.0 / 3 * (St.Y1 - PY),
                       St.X2 + 2.0 / 3 * (St.X1 - St.X2), St.Y2 + 2.0 / 3 * (St.Y1 - St.Y2), St.X2, St.Y2);
      }
      PX = St.Kind == 'Q' ? St.X2 : St.X1;
      PY = St.Kind == 'Q' ? St.Y2 : St.Y1;
    }
    cairo_close_path(Cr);
    cairo_fill(Cr);
    cairo_surface_flush(S);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(S));
  }
  int64_t Touched = 0;
  const unsigned char* Data = cairo_image_surface_get_data(S);
  const int32_t Stride = cairo_image_surface_get_stride(S);
  for (int32_t Y = 0; Y < TextOutlineHeight; ++Y)
    for (int32_t X = 0; X < TextOutlineWidth; ++X) Touched += Data[Y * Stride + X * 4 + 3] != 0;
  State.counters["pixels"] = double(Touched);
  cairo_destroy(Cr);
  cairo_surface_destroy(S);
}
BENCHMARK(BM_Cairo_FillTextLine)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
#endif

constexpr int32_t AffineBenchSrc = 256;

TRef<TSysBitmap> AffineBenchPicture() {
  TRef<TSysBitmap> Src = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(AffineBenchSrc, AffineBenchSrc, PF_PREMULBGRA8));
  for (int32_t Y = 0; Y < AffineBenchSrc; ++Y)
    for (int32_t X = 0; X < AffineBenchSrc; ++X)
      Src->Pixels32(Y)[X] = {uint8_t(X), uint8_t(Y), uint8_t(X ^ Y), 255};
  return Src;
}

// The picture scaled by 1.6 and turned by 33 degrees about the target's middle.
void AffineBenchBasis(TFloatPoint& Origin, TFlatVector& XAxis, TFlatVector& YAxis) {
  const double A = 33 * VectorBenchPi / 180, K = 1.6;
  const double C = std::cos(A) * K, S = std::sin(A) * K, H = AffineBenchSrc / 2.0, M = VectorBenchSide / 2.0;
  Origin = {float(M - (C * H - S * H)), float(M - (S * H + C * H))};
  XAxis = {float(C), float(S)};
  YAxis = {float(-S), float(C)};
}

void BM_AffineBilinear33(benchmark::State& State) {
  TRef<TSysBitmap> Src = AffineBenchPicture();
  TRef<TSysBitmap> Dst = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(VectorBenchSide, VectorBenchSide, PF_PREMULBGRA8));
  TFloatPoint O;
  TFlatVector X, Y;
  AffineBenchBasis(O, X, Y);
  TAffineParams P;
  SetAffineParams(P, AffineBenchSrc, AffineBenchSrc, O, X, Y);
  for (auto _ : State) {
    DrawAffineBilinear_BmpToBmp32Premul(P, Dst.Get(), Src.Get(), Rect(0, 0, VectorBenchSide, VectorBenchSide), 255);
    benchmark::DoNotOptimize(Dst->Pixels32(256));
  }
}
BENCHMARK(BM_AffineBilinear33)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The plain loop: every target pixel mapped back in floating point and
// sampled with clamped neighbours, written when its centre lies in the source.
void BM_PlainBilinearLoop33(benchmark::State& State) {
  TRef<TSysBitmap> Src = AffineBenchPicture();
  TRef<TSysBitmap> Dst = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(VectorBenchSide, VectorBenchSide, PF_PREMULBGRA8));
  TFloatPoint O;
  TFlatVector XA, YA;
  AffineBenchBasis(O, XA, YA);
  const float Det = XA.X * YA.Y - YA.X * XA.Y;
  const int32_t Last = AffineBenchSrc - 1;
  for (auto _ : State) {
    for (int32_t Y = 0; Y < VectorBenchSide; ++Y) {
      TFColorA* Row = Dst->Pixels32(Y);
      for (int32_t X = 0; X < VectorBenchSide; ++X) {
        const float DX = X + 0.5f - O.X, DY = Y + 0.5f - O.Y;
        const float U = (DX * YA.Y - DY * YA.X) / Det, V = (DY * XA.X - DX * XA.Y) / Det;
        if (U < 0 || V < 0 || U >= AffineBenchSrc || V >= AffineBenchSrc) continue;
        const float SU = U - 0.5f, SV = V - 0.5f;
        const int32_t I = int32_t(std::floor(SU)), J = int32_t(std::floor(SV));
        const float FX = SU - float(I), FY = SV - float(J);
        const int32_t I0 = std::clamp(I, 0, Last), I1 = std::clamp(I + 1, 0, Last);
        const int32_t J0 = std::clamp(J, 0, Last), J1 = std::clamp(J + 1, 0, Last);
        const TFColorA *R0 = Src->Pixels32(J0), *R1 = Src->Pixels32(J1);
        auto Ch = [&](uint8_t TFColorA::*C) {
          const float Top = R0[I0].*C + (R0[I1].*C - R0[I0].*C) * FX;
          const float Bot = R1[I0].*C + (R1[I1].*C - R1[I0].*C) * FX;
          return uint8_t(Top + (Bot - Top) * FY + 0.5f);
        };
        Row[X] = {Ch(&TFColorA::B), Ch(&TFColorA::G), Ch(&TFColorA::R), Ch(&TFColorA::A)};
      }
    }
    benchmark::DoNotOptimize(Dst->Pixels32(256));
  }
}
BENCHMARK(BM_PlainBilinearLoop33)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
