// The encoder's render of the show preview bench's show (ShowBenchTools.h)
// through the draw proxy at 1280 x 720: frame after frame from 4 s on, as
// the conversion draws them, with the process CPU time per frame
// ("cpu_ms_per_frame") to set beside the viewer's (ShowPreviewBench.cpp).
// Kept apart from the window benches: the slide scene's input names and the
// platform's cannot meet in one translation unit.

#include <benchmark/benchmark.h>


#include <memory>

#include "ShowBenchTools.h"
#include "ShowProxyRenderer.h"
#include "gpu/compositor/Drawer3D.h"
#include "media/gpu/VideoFrameFactory3D.h"
#include "slideshow/player/KivEngine.h"
#include "slideshow/player/KivMusicPlayer.h"

double showbench::ShowBenchMusicTime(TKivEngine* Engine, double Otherwise) {
  TKivMusicPlayer* Music = Engine ? Engine->GetMusicPlayer() : nullptr;
  return Music ? Music->GetCurTime() : Otherwise;
}

namespace {

using namespace showbench;

void BM_ShowProxyFrames720p(benchmark::State& State) {
  const std::string& Clip = ShowBenchClip();
  if (Clip.empty() || !ShowBenchMedia()) {
    State.SkipWithError("no FFmpeg or no clip");
    return;
  }
  TRef<TVideoFrameFactory3D> Factory;
  auto Proxy = std::make_unique<TShowProxyRenderer>(
      ShowBenchText(Clip), TSize{ShowBenchW, ShowBenchH}, [&](TShowProxyRenderer& R) -> TVideoFrameFactory* {
        if (!Factory && R.Proxy->Wrapper->Drawer)
          Factory = MakeRef<TVideoFrameFactory3D>(R.Proxy->Wrapper->Drawer->Screen, true);
        return Factory.Get();
      });
  double T = 4000;
  if (!Proxy->Render(T)) {
    State.SkipWithError("the proxy drew nothing");
    return;
  }
  const double Cpu0 = ShowBenchCpuMs();
  for (auto _ : State) {
    T += ShowBenchFrameMs;
    if (T >= ShowBenchLengthMs) T = 4000;
    benchmark::DoNotOptimize(Proxy->Render(T));
    benchmark::DoNotOptimize(Proxy->At(ShowBenchW / 2, ShowBenchH / 2));
  }
  State.counters["cpu_ms_per_frame"] = (ShowBenchCpuMs() - Cpu0) / double(State.iterations());
  Proxy.reset();
}
BENCHMARK(BM_ShowProxyFrames720p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100)->Repetitions(2);

}  // namespace
