// Generated imagery: the drop shadow's blur of a 1080p alpha mask at three
// sizes (its cost must not grow with the size) beside libswscale reducing
// and enlarging the same grey mask with its spline filter (reported as a
// ratio when libswscale is there), a shadow picture of a 4000 x 3000
// picture through the file accessor, the 1080p plasma and lens masks, a
// generated button (beside cairo filling and stroking the same path with the
// same gradient) and a bitmap preset widened to 300 and 1920 pixels (beside
// pixman compositing the same nine pieces); the peers' rows are reported as
// ratios when the peers are there.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "graphics/core/Bitmap.h"
#include "ini/IniFile.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/imagery/ButtonGenerator.h"
#include "slideshow/imagery/ButtonProducer.h"
#include "slideshow/imagery/DropShadow.h"
#include "slideshow/imagery/MaskGenerator.h"
#include "slideshow/imagery/ShadowGenerator.h"

#ifdef VC_HAVE_CAIRO
#include "CairoButton.h"
#endif
#ifdef VC_HAVE_PIXMAN
#include <pixman.h>
#endif
#ifdef VC_HAVE_SWSCALE
extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}
#endif

namespace {

// A 1920 x 1080 alpha mask: a rounded shape with a hole and some text-like
// strokes, made once.
TSysBitmap* Mask1080() {
  static TSysBitmap* M = [] {
    TSysBitmap* B = AllocSysBitmap(1920, 1080, PF_ALPHA8);
    for (int32_t Y = 0; Y < 1080; ++Y) {
      uint8_t* Row = B->Pixels8(Y);
      for (int32_t X = 0; X < 1920; ++X) {
        const double DX = (X - 960) / 700.0, DY = (Y - 540) / 380.0, R = DX * DX + DY * DY;
        const bool Stroke = (X / 24) % 5 == 0 && Y > 200 && Y < 880;
        Row[X] = R < 1 && (R > 0.15 || Stroke) ? 255 : 0;
      }
    }
    return B;
  }();
  return M;
}

#ifdef VC_HAVE_SWSCALE
// Reduces the mask by Factor and enlarges it back with swscale's spline;
// the time of one round in ms.
double SwscaleRoundMs(double Factor) {
  TSysBitmap* M = Mask1080();
  const int SW = int(std::lround(1920 / Factor)) + 1, SH = int(std::lround(1080 / Factor)) + 1;
  SwsContext* Down = sws_getContext(1920, 1080, AV_PIX_FMT_GRAY8, SW, SH, AV_PIX_FMT_GRAY8, SWS_SPLINE, nullptr,
                                    nullptr, nullptr);
  SwsContext* Up = sws_getContext(SW, SH, AV_PIX_FMT_GRAY8, 1920, 1080, AV_PIX_FMT_GRAY8, SWS_SPLINE, nullptr,
                                  nullptr, nullptr);
  if (!Down || !Up) return 0;
  std::vector<uint8_t> Small(size_t(SW) * size_t(SH)), Big(1920 * 1080);
  const int SrcStride[1] = {int(M->Pixels8(1) - M->Pixels8(0))};
  const uint8_t* Src[1] = {M->Pixels8(0)};
  uint8_t* SmallP[1] = {Small.data()};
  const int SmallStride[1] = {SW};
  const uint8_t* SmallC[1] = {Small.data()};
  uint8_t* BigP[1] = {Big.data()};
  const int BigStride[1] = {1920};
  const int Rounds = 5;
  const auto T0 = std::chrono::steady_clock::now();
  for (int I = 0; I < Rounds; ++I) {
    sws_scale(Down, Src, SrcStride, 0, 1080, SmallP, SmallStride);
    sws_scale(Up, SmallC, SmallStride, 0, SH, BigP, BigStride);
  }
  const double Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count() / Rounds;
  sws_freeContext(Down);
  sws_freeContext(Up);
  return Ms;
}
#endif

void BM_DropShadowBlur1080(benchmark::State& State) {
  TRef<TDropShadow> D = MakeRef<TDropShadow>();
  D->SetSize(double(State.range(0)));
  for (auto _ : State) benchmark::DoNotOptimize(D->Draw(Mask1080()));
#ifdef VC_HAVE_SWSCALE
  const auto T0 = std::chrono::steady_clock::now();
  D->Draw(Mask1080());
  const double Own = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count();
  const double Peer = SwscaleRoundMs(State.range(0) + 1.0);
  State.counters["swscale_ms"] = Peer;
  State.counters["own_per_swscale"] = Peer > 0 ? Own / Peer : 0;
#endif
}
BENCHMARK(BM_DropShadowBlur1080)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 4000 x 3000 picture with alpha, answered by a load callback.
class TBenchPictureSource : public TFileSource {
public:
  TBenchPictureSource() {
    Handle = RegisterLoadCallback([](TRefObject*, const String& Name) -> TImage* {
      if (Name != u"big.png") return nullptr;
      TSysBitmap* B = AllocSysBitmap(4000, 3000, PF_BGRA8);
      B->FillRect({0, 0, 4000, 3000}, TFColorA{0, 0, 0, 0});
      B->FillRect({400, 300, 3600, 2700}, TFColorA{255, 255, 255, 255});
      return ALLOCIMAGEFROMBITMAP(B, true, Name);
    });
  }

protected:
  TStream* GetStreamInt(const String&) override { return nullptr; }
  void Dispose() override {
    TRefObject::Free(std::exchange(Handle, nullptr));
    TFileSource::Dispose();
  }

private:
  TCallbackHandle* Handle = nullptr;
};

void BM_CreateShadow4000x3000(benchmark::State& State) {
  TRef<TBenchPictureSource> Source = MakeRef<TBenchPictureSource>();
  TRef<TFileAccessor> Accessor = MakeRef<TFileAccessor>(Source.Get());
  TRef<TImage> Keep = TRef<TImage>::Adopt(Accessor->GetImage(u"big.png"));  // loaded once, cached
  TRef<TShadowGenerator> G = MakeRef<TShadowGenerator>();
  TShadowParams P;
  P.CropRect = {0, 0, 4000, 3000};
  P.ImageName = u"big.png";
  P.Size = 16 * std::sqrt(4000.0 * 3000.0) / 400;
  for (auto _ : State) {
    TImage* I = G->CreateShadow(P, Accessor.Get());
    benchmark::DoNotOptimize(I);
    TRefObject::Free(I);
  }
}
BENCHMARK(BM_CreateShadow4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PresetMask1080(benchmark::State& State) {
  TMaskParams P;
  StringToMaskParams(State.range(0) == 5 ? u"PresetedMask:1920:1080:5:20:40:3" : u"PresetedMask:1920:1080:2:50", P);
  TRef<TMaskGenerator> G = MakeRef<TMaskGenerator>();
  for (auto _ : State) {
    TImage* I = G->CreateMask(P);
    benchmark::DoNotOptimize(I);
    TRefObject::Free(I);
  }
  State.SetLabel(State.range(0) == 5 ? "plasma" : "lens");
}
BENCHMARK(BM_PresetMask1080)->Arg(5)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Generated buttons ----------------------------------------------------------------------------

// The default rounded style (corner radius 20, border 5) with a three-stop
// vertical gradient.
TButtonDescription BenchButtonStyle() {
  TButtonDescription D;
  D.Radius = 0.1;
  D.BorderWidth = 0.05;
  D.BorderColor = FColorA(20, 20, 160, 255);
  D.FillType = fctY3Gradient;
  D.Color1 = FColorA(250, 240, 200, 255);
  D.Color2 = FColorA(40, 60, 20, 255);
  D.Color3 = FColorA(120, 180, 250, 255);
  return D;
}

#ifdef VC_HAVE_CAIRO
// cairo drawing the same rounded box, gradient and stroke into a 1202 x 402
// surface; ms per picture.
double CairoButtonMs(const TButtonDescription& D, int Rounds) {
  const auto T0 = std::chrono::steady_clock::now();
  for (int I = 0; I < Rounds; ++I) {
    cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1202, 402);
    cairo_t* Cr = cairo_create(S);
    CairoDrawButton(Cr, D);
    cairo_destroy(Cr);
    cairo_surface_flush(S);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(S));
    cairo_surface_destroy(S);
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count() / Rounds;
}
#endif

// Release build, Dec 2026 (load about 10): 5.5 ms (14.4x cairo) with the
// gradient looked up per pixel; 2.39 ms (7.8x cairo's 0.31 ms) with a row's
// colours computed at once and one colour per row for a vertical gradient.
// Pinned to one core, load about 1: 1.75 ms (5.2x cairo's 0.34 ms) before
// the rasterizer handed a shape's inside over as spans; 0.25 ms (0.84x
// cairo's 0.30 ms) with spans filled or blended a run at a time and rows
// crossed only by vertical edges swept once. What is left is writing the
// pixels: the transparent start, the body's rows and the border's.
void BM_GenerateButtonBitmap(benchmark::State& State) {
  const TButtonDescription D = BenchButtonStyle();
  for (auto _ : State) {
    TImage* I = TButtonGenerator::GenerateButtonBitmap(D);
    benchmark::DoNotOptimize(I);
    TRefObject::Free(I);
  }
#ifdef VC_HAVE_CAIRO
  const int Rounds = 10;
  const auto T0 = std::chrono::steady_clock::now();
  for (int I = 0; I < Rounds; ++I) TRefObject::Free(TButtonGenerator::GenerateButtonBitmap(D));
  const double Own = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count() / Rounds;
  const double Peer = CairoButtonMs(D, Rounds);
  State.counters["cairo_ms"] = Peer;
  State.counters["own_per_cairo"] = Peer > 0 ? Own / Peer : 0;
#endif
}
BENCHMARK(BM_GenerateButtonBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();

// A bitmap preset of a 240 x 64 source: sides 40 and 48 wide, top 16 and
// bottom 20 high, nine pieces of nine colours.
constexpr int32_t BenchBtnW = 240, BenchBtnH = 64, BenchBtnL = 40, BenchBtnR = 192, BenchBtnT = 16,
                  BenchBtnB = 44;

TImage* BenchButtonSource() {
  auto* B = new TDirectBitmap(BenchBtnW, BenchBtnH, PF_BGRA8);
  for (int32_t Y = 0; Y < BenchBtnH; ++Y)
    for (int32_t X = 0; X < BenchBtnW; ++X) {
      const int32_t C = (X < BenchBtnL ? 0 : X < BenchBtnR ? 1 : 2) + 3 * (Y < BenchBtnT ? 0 : Y < BenchBtnB ? 1 : 2);
      B->Row32(Y)[X] = FColorA(uint8_t(25 * C), uint8_t(255 - 20 * C), uint8_t(X), uint8_t(200 + Y % 50));
    }
  return ALLOCIMAGEFROMBITMAP(B, true, u"preset");
}

std::string BenchButtonIni() {
  const int32_t L = BenchBtnL, R = BenchBtnR, T = BenchBtnT, B = BenchBtnB, W = BenchBtnW, H = BenchBtnH;
  auto Piece = [](const char* Key, int32_t A, int32_t Bv, int32_t C, int32_t D) {
    return std::string(Key) + "=p.bmp," + std::to_string(A) + "," + std::to_string(Bv) + "," + std::to_string(C) +
           "," + std::to_string(D) + "\n";
  };
  std::string S = "[NormalState]\n";
  S += Piece("LeftTop", 0, 0, L, T) + Piece("Top", L, 0, R, T) + Piece("RightTop", R, 0, W, T) +
       Piece("Right", R, T, W, B) + Piece("RightBottom", R, B, W, H) + Piece("Bottom", L, B, R, H) +
       Piece("LeftBottom", 0, B, L, H) + Piece("Left", 0, T, L, B) + Piece("Center", L, T, R, B);
  return S;
}

#ifdef VC_HAVE_PIXMAN
// pixman copying the same nine pieces into a Width x 64 bitmap, as three
// strips: the left and right pieces one to one, and the middle column (the
// column the centre and the top and bottom edges repeat) across the rest;
// ms per picture.
double PixmanButtonMs(TDirectBitmap* Src, int32_t Width, int Rounds) {
  std::vector<uint32_t> Dst(size_t(Width) * BenchBtnH);
  const int SrcStride = int(Src->Row(1) - Src->Row(0));
  pixman_image_t* S = pixman_image_create_bits(PIXMAN_a8r8g8b8, BenchBtnW, BenchBtnH,
                                               reinterpret_cast<uint32_t*>(Src->Row(0)), SrcStride);
  // One column of the source as an image that repeats sideways.
  pixman_image_t* Col = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1, BenchBtnH,
                                                 reinterpret_cast<uint32_t*>(Src->Row(0)) + BenchBtnL, SrcStride);
  pixman_image_set_repeat(Col, PIXMAN_REPEAT_NORMAL);
  const int32_t RW = BenchBtnW - BenchBtnR, RX = Width - RW;
  const auto T0 = std::chrono::steady_clock::now();
  for (int I = 0; I < Rounds; ++I) {
    pixman_image_t* D = pixman_image_create_bits(PIXMAN_a8r8g8b8, Width, BenchBtnH, Dst.data(), Width * 4);
    pixman_image_composite32(PIXMAN_OP_SRC, Col, nullptr, D, 0, 0, 0, 0, BenchBtnL, 0, RX - BenchBtnL, BenchBtnH);
    pixman_image_composite32(PIXMAN_OP_SRC, S, nullptr, D, 0, 0, 0, 0, 0, 0, BenchBtnL, BenchBtnH);
    pixman_image_composite32(PIXMAN_OP_SRC, S, nullptr, D, BenchBtnR, 0, 0, 0, RX, 0, RW, BenchBtnH);
    benchmark::DoNotOptimize(Dst.data());
    pixman_image_unref(D);
  }
  const double Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count() / Rounds;
  pixman_image_unref(Col);
  pixman_image_unref(S);
  return Ms;
}
#endif

void BM_CreateBtnBitmap(benchmark::State& State) {
  const int32_t Width = int32_t(State.range(0));
  StartBtnBitmapCache();
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString(BenchButtonIni()));
  TRef<TButtonProducer> P = MakeRef<TButtonProducer>();
  P->Name = u"BenchPreset";
  P->ReadIni(Ini.Get());
  P->OnLoadImage = [](const String&) { return BenchButtonSource(); };
  for (auto _ : State) {
    TImage* I = P->CreateBtnBitmap(bsNone, false, Width, 0, 0, 0);
    benchmark::DoNotOptimize(I);
    TRefObject::Free(I);
  }
#ifdef VC_HAVE_PIXMAN
  const int Rounds = 200;
  const auto T0 = std::chrono::steady_clock::now();
  for (int I = 0; I < Rounds; ++I) TRefObject::Free(P->CreateBtnBitmap(bsNone, false, Width, 0, 0, 0));
  const double Own = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count() / Rounds;
  TRef<TImage> Src = TRef<TImage>::Adopt(BenchButtonSource());
  const double Peer = PixmanButtonMs(GetDirectBitmap(Src.Get()), Width, Rounds);
  State.counters["pixman_ms"] = Peer;
  State.counters["own_per_pixman"] = Peer > 0 ? Own / Peer : 0;
#endif
}
BENCHMARK(BM_CreateBtnBitmap)->Arg(300)->Arg(1920)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
