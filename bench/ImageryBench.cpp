// Generated imagery: the drop shadow's blur of a 1080p alpha mask at three
// sizes (its cost must not grow with the size) beside libswscale reducing
// and enlarging the same grey mask with its spline filter (reported as a
// ratio when libswscale is there), a shadow picture of a 4000 x 3000
// picture through the file accessor, and the 1080p plasma and lens masks.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/imagery/DropShadow.h"
#include "slideshow/imagery/MaskGenerator.h"
#include "slideshow/imagery/ShadowGenerator.h"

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

}  // namespace
