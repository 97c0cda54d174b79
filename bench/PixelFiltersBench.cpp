// Pixelization of a 1920 x 1080 frame on the GL back end (llvmpipe in CI),
// recorded beside ffmpeg's boxblur of the same box length (9 pixels:
// radius 4) on frames of the same size; the ffmpeg pair (with and without
// the filter) gives the filter's own time per frame by difference. The
// ratio is recorded, with no bound.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "gpu/CustomTexture.h"
#include "gpu/DrawDevice.h"
#include "gpu/Engine3D.h"
#include "gpu/Renderer3D.h"
#include "gpu/Screen3D.h"
#include "gpu/Texture3D.h"
#include "gpu/filters/PixelizationFilter.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"

namespace {

constexpr int32_t PixW = 1920, PixH = 1080, PixBlock = 9;

class TPixBenchPicture : public TCustomTexture {
public:
  explicit TPixBenchPicture(T3DScreen* S) : TCustomTexture(S) {
    SetSize({PixW, PixH});
    SetPremultipled(true);
  }
  void DoUpdateTexture(TSysBitmap* B) override {
    for (int32_t Y = 0; Y < Size.cy; ++Y)
      for (int32_t X = 0; X < Size.cx; ++X) B->Pixels32(Y)[X] = {uint8_t(X), uint8_t(Y), uint8_t(X ^ Y), 255};
  }
};

void BM_Pixelization1080(benchmark::State& State) {
  TRendererDevice* Dev = _3DEngine()->AllocOffscreenDevice(PixW, PixH);
  auto* Screen = new T3DScreen;
  Screen->AssignDevice(Dev);
  T3DTexture* Target = Screen->Renderer->CreateTexture(tt_AlphaRenderTargetTransparent, {PixW, PixH}, {PixW, PixH}, false);
  TSysBitmap* Out = AllocDirectSysBitmap(PixW, PixH, PF_PREMULBGRA8);
  TScreenState St;
  St.ViewRect = {0, 0, PixW, PixH};
  St.SceneRect = {0, 0, float(PixW), float(PixH)};
  St.SceneSize = {float(PixW), float(PixH)};
  auto* Pic = new TPixBenchPicture(Screen);
  auto* F = new TPixelizationFilter(Screen);
  auto Frame1 = [&] {
    Screen->BeginScene();
    Screen->SetRenderTarget(Target, 0, 0, false);
    Screen->SetScreenState(St);
    F->SetParams(PixBlock, {0, 0, PixW, PixH}, {0, 0, float(PixW), float(PixH)});
    F->Draw(Pic, St);
    Screen->SetRenderTarget(nullptr, 0, 0, true);
    Screen->EndScene(false);
    Target->GetSurface(0)->GetData(Out);
    benchmark::DoNotOptimize(Out->Pixels8(0)[0]);
  };
  Screen->BeginScene();
  Screen->SetRenderTarget(Target, 0, 0, false);
  Screen->SetScreenState(St);
  F->Init();
  Screen->SetRenderTarget(nullptr, 0, 0, true);
  Screen->EndScene(false);
  Frame1();  // first use compiles the programs and makes the targets
  for (auto _ : State) Frame1();
  for (TRefObject* O : std::initializer_list<TRefObject*>{F, Pic, Out, Target, Screen, Dev}) TRefObject::Free(O);
}
BENCHMARK(BM_Pixelization1080)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

// ffmpeg over 50 generated frames, with or without the box blur; the time
// per frame.
void FFmpegFrames(benchmark::State& State, bool Blur) {
  const std::string Cmd = std::string("ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v 50 ") +
                          (Blur ? "-vf format=bgra,boxblur=4:1 " : "-vf format=bgra ") + "-f null - >/dev/null 2>&1";
  for (auto _ : State) {
    const auto T0 = std::chrono::steady_clock::now();
    if (std::system(Cmd.c_str()) != 0) return State.SkipWithError("no ffmpeg");
    State.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count() / 50);
  }
}
void BM_FFmpegBoxblur1080PerFrame(benchmark::State& State) { FFmpegFrames(State, true); }
void BM_FFmpegSourceOnly1080PerFrame(benchmark::State& State) { FFmpegFrames(State, false); }
BENCHMARK(BM_FFmpegBoxblur1080PerFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(5);
BENCHMARK(BM_FFmpegSourceOnly1080PerFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(5);

}  // namespace
