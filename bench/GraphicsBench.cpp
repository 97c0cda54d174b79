// Pixel work on a 4000 x 3000 32-bit picture, side by side with the peers:
// bilinear resizing to 1280 x 720 and 2000 x 1500 and BGRA <-> BGR
// conversions against libswscale (SWS_BILINEAR, packed formats), and
// 32-over-32 compositing against pixman's OVER. The peers are optional
// (libswscale-dev, libpixman-1-dev) and their cases are left out when absent.
// Compare the real times of each pair.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "graphics/core/SysBitmap.h"
#include "graphics/ops/BilinearResize.h"
#include "graphics/ops/BitmapOps.h"

#ifdef VC_HAVE_SWSCALE
extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}
#endif
#ifdef VC_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int32_t PicW = 4000, PicH = 3000;

// A smooth picture with some grain and an alpha that varies over it, made
// once per run.
TSysBitmap* Picture() {
  static TSysBitmap* P = [] {
    TSysBitmap* B = AllocSysBitmap(PicW, PicH, PF_BGRA8);
    uint32_t Seed = 12345;
    for (int32_t Y = 0; Y < PicH; ++Y) {
      TFColorA* Row = B->Pixels32(Y);
      for (int32_t X = 0; X < PicW; ++X) {
        Seed = Seed * 1664525u + 1013904223u;
        const int32_t Grain = int32_t(Seed >> 28);
        Row[X] = {uint8_t((X / 16 + Grain) & 255), uint8_t((Y / 12 + Grain) & 255), uint8_t(((X + Y) / 28) & 255),
                  uint8_t((X * 255) / PicW)};
      }
    }
    return B;
  }();
  return P;
}

TSysBitmap* Picture24() {
  static TSysBitmap* P = static_cast<TSysBitmap*>(ConvertBitmap(Picture(), PF_BGR8, TSysBitmap::Class()));
  return P;
}

void BM_BilinearResizeAuto(benchmark::State& State) {
  TSysBitmap* Src = Picture();
  TRef<TSysBitmap> Dst = TRef<TSysBitmap>::Adopt(AllocSysBitmap(int32_t(State.range(0)), int32_t(State.range(1)), PF_BGRA8));
  for (auto _ : State) benchmark::DoNotOptimize(BilinearResizeAuto(Dst.Get(), Src));
}
BENCHMARK(BM_BilinearResizeAuto)->Args({1280, 720})->Args({2000, 1500})->Unit(benchmark::kMillisecond)->UseRealTime();

// Converts a whole picture row by row through the cached converter.
void ConvertRows(TSysBitmap* Dst, TSysBitmap* Src) {
  TPixelConverter* C = GetConverter(Dst->PixelFormat, Src->PixelFormat);
  const size_t DstRow = size_t(Dst->Width) * size_t(Dst->PixelSize());
  const size_t SrcRow = size_t(Src->Width) * size_t(Src->PixelSize());
  for (int32_t Y = 0; Y < Src->Height; ++Y)
    benchmark::DoNotOptimize(C->Convert({Dst->Pixels8(Y), DstRow}, {Src->Pixels8(Y), SrcRow}, 0, 0, Src->Width));
}

void BM_ConvertBGRAToBGR(benchmark::State& State) {
  auto Dst = TRef<TSysBitmap>::Adopt(AllocSysBitmap(PicW, PicH, PF_BGR8));
  for (auto _ : State) ConvertRows(Dst.Get(), Picture());
}
BENCHMARK(BM_ConvertBGRAToBGR)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertBGRToBGRA(benchmark::State& State) {
  auto Dst = TRef<TSysBitmap>::Adopt(AllocSysBitmap(PicW, PicH, PF_BGRA8));
  for (auto _ : State) ConvertRows(Dst.Get(), Picture24());
}
BENCHMARK(BM_ConvertBGRToBGRA)->Unit(benchmark::kMillisecond)->UseRealTime();

// 32-over-32 "over": the straight-alpha blend and the blend-table form, each
// onto a freshly filled half-transparent target.
template <class F>
void CompositeLoop(benchmark::State& State, F Draw) {
  auto Dst = TRef<TSysBitmap>::Adopt(AllocSysBitmap(PicW, PicH, PF_BGRA8));
  for (auto _ : State) {
    State.PauseTiming();
    Dst->FillRect(Rect(0, 0, PicW, PicH), FColorA(40, 80, 120, 160));
    State.ResumeTiming();
    Draw(Dst.Get());
  }
}

void BM_CompositeOver_BGRA8AlphaDraw(benchmark::State& State) {
  CompositeLoop(State, [](TSysBitmap* D) { BGRA8_To_BGRA8_AlphaDraw(D, Picture(), Rect(0, 0, PicW, PicH), {0, 0}); });
}
BENCHMARK(BM_CompositeOver_BGRA8AlphaDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CompositeOver_AlphaBmpTo32Bmp(benchmark::State& State) {
  CompositeLoop(State, [](TSysBitmap* D) { AlphaBmpTo32Bmp(D, 0, 0, PicW, PicH, Picture(), 0, 0); });
}
BENCHMARK(BM_CompositeOver_AlphaBmpTo32Bmp)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef VC_HAVE_SWSCALE
void SwsRun(benchmark::State& State, AVPixelFormat SrcFmt, TSysBitmap* Src, int DstW, int DstH, AVPixelFormat DstFmt,
            int DstBpp, int Flags) {
  SwsContext* Ctx = sws_getContext(Src->Width, Src->Height, SrcFmt, DstW, DstH, DstFmt, Flags, nullptr, nullptr, nullptr);
  if (!Ctx) {
    State.SkipWithError("sws_getContext failed");
    return;
  }
  std::vector<uint8_t> Out(size_t(DstW) * size_t(DstH) * size_t(DstBpp));
  const uint8_t* SrcSlice[1] = {Src->Pixels8(0)};
  const int SrcStride[1] = {Src->Stride ? Src->Stride : Src->Width * Src->PixelSize()};
  uint8_t* DstSlice[1] = {Out.data()};
  const int DstStride[1] = {DstW * DstBpp};
  for (auto _ : State) benchmark::DoNotOptimize(sws_scale(Ctx, SrcSlice, SrcStride, 0, Src->Height, DstSlice, DstStride));
  sws_freeContext(Ctx);
}

// The bitmaps' rows lie in one block, so one slice with a fixed stride
// describes them.
int32_t RowStride(TSysBitmap* B) { return B->Height > 1 ? int32_t(B->Pixels8(1) - B->Pixels8(0)) : 0; }

void BM_Swscale_BilinearResize(benchmark::State& State) {
  TSysBitmap* Src = Picture();
  if (RowStride(Src) != Src->Width * 4) {
    State.SkipWithError("rows not contiguous");
    return;
  }
  SwsRun(State, AV_PIX_FMT_BGRA, Src, int(State.range(0)), int(State.range(1)), AV_PIX_FMT_BGRA, 4, SWS_BILINEAR);
}
BENCHMARK(BM_Swscale_BilinearResize)->Args({1280, 720})->Args({2000, 1500})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Swscale_BGRAToBGR(benchmark::State& State) {
  SwsRun(State, AV_PIX_FMT_BGRA, Picture(), PicW, PicH, AV_PIX_FMT_BGR24, 3, SWS_BILINEAR);
}
BENCHMARK(BM_Swscale_BGRAToBGR)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Swscale_BGRToBGRA(benchmark::State& State) {
  SwsRun(State, AV_PIX_FMT_BGR24, Picture24(), PicW, PicH, AV_PIX_FMT_BGRA, 4, SWS_BILINEAR);
}
BENCHMARK(BM_Swscale_BGRToBGRA)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

#ifdef VC_HAVE_PIXMAN
void BM_Pixman_CompositeOver(benchmark::State& State) {
  // pixman works on premultiplied pixels; the source is premultiplied once.
  static TSysBitmap* Premul =
      static_cast<TSysBitmap*>(ConvertBitmap(Picture(), PF_PREMULBGRA8, TSysBitmap::Class()));
  auto Dst = TRef<TSysBitmap>::Adopt(AllocSysBitmap(PicW, PicH, PF_BGRA8));
  pixman_image_t* S = pixman_image_create_bits(PIXMAN_a8r8g8b8, PicW, PicH,
                                               reinterpret_cast<uint32_t*>(Premul->Pixels8(0)), PicW * 4);
  pixman_image_t* D =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, PicW, PicH, reinterpret_cast<uint32_t*>(Dst->Pixels8(0)), PicW * 4);
  for (auto _ : State) {
    State.PauseTiming();
    Dst->FillRect(Rect(0, 0, PicW, PicH), FColorA(40, 80, 120, 160));
    State.ResumeTiming();
    pixman_image_composite32(PIXMAN_OP_OVER, S, nullptr, D, 0, 0, 0, 0, 0, 0, PicW, PicH);
  }
  pixman_image_unref(S);
  pixman_image_unref(D);
}
BENCHMARK(BM_Pixman_CompositeOver)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
