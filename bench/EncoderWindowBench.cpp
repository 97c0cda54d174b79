// One update of the encoding window as its pulse makes it while a job runs:
// the bars moved, the time and speed labels rebuilt and, with an argument
// above 0, a new preview picture of that width (16:9) fitted into the
// 800 x 480 preview area; then the window painted and presented. The goal
// is at most 3 ms of CPU per update (the process's CPU time, the drawer's
// threads included); the picture itself is made outside the measurement
// (the encoder makes it on its own thread). Argument 0 is the update of the
// four in five pulses that bring no new picture. BM_EncoderWindowUpdate24
// shows the encoder's own 24-bit pictures instead of 32-bit ones, also
// 1920 wide (reduced below half its size into the area). The counter
// ui_thread_ms is the CPU of the window's own thread alone: without the
// threads of a software GL driver, which draw on the CPU what a GPU draws.
#include <time.h>

#include "FormBenchTools.h"
#include "app/encoding/KivFrameEncoder.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "toolkit/controls/ToolkitControls.h"

namespace {

double ThreadCPUms() {
  timespec T{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
  return double(T.tv_sec) * 1e3 + double(T.tv_nsec) / 1e6;
}

TImage* EncoderBenchPicture(int32_t N, int32_t W, int32_t H, TPixelFormat* Format) {
  TSysBitmap* B = AllocSysBitmap(W, H, Format);
  B->FillRect(Rect(0, 0, W, H), FColorA(uint8_t(40 + N % 150), 90, 160, 255));
  return AllocImageWrapper(B, true, u"EncoderPreview");
}

void EncoderWindowUpdates(benchmark::State& State, TPixelFormat* Format) {
  if (!formbench::OpenFormBenchApp(State)) return;
  InstallImageUnits();
  InstallFontServices();
  InstallToolkitControls();
  formbench::TStyledBenchWindow W(800, 600);
  TKivFrameEncoder* E = AllocFrameEncoder(W.Root);
  W.Show();
  int32_t N = 0;
  double UIThread = 0;
  for (auto _ : State) {
    State.PauseTiming();
    const auto PW = int32_t(State.range(0));
    TImage* Picture = PW ? EncoderBenchPicture(N, PW, PW * 9 / 16, Format) : nullptr;
    State.ResumeTiming();
    const double Start = ThreadCPUms();
    ++N;
    const double P = (N % 1000) * 0.0999;
    W.Form->EventEnter(1);
    E->ShowProgress(P);
    E->RefreshLabels(P, 1000 * N);
    if (Picture) E->ShowPreview(Picture);
    W.Form->EventLeave();  // update, paint, present
    App->ProcessMessages();
    UIThread += ThreadCPUms() - Start;
  }
  State.counters["ui_thread_ms"] = benchmark::Counter(UIThread / double(std::max<int64_t>(N, 1)));
}

void BM_EncoderWindowUpdate(benchmark::State& State) { EncoderWindowUpdates(State, PF_BGRA8); }
void BM_EncoderWindowUpdate24(benchmark::State& State) { EncoderWindowUpdates(State, PF_BGR8); }
BENCHMARK(BM_EncoderWindowUpdate)->Arg(1280)->Arg(0)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncoderWindowUpdate24)->Arg(1280)->Arg(1920)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
