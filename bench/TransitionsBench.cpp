// Transitions drawn: two 1920 x 1080 picture slides through the compositor,
// a transition filter and the output-frame wrapper with planar 4:2:0
// readback, each kind over the 50 phases of a 2 s transition, beside
// ffmpeg's xfade on the same two frames (a child: its CPU per frame, a run
// without xfade subtracted; one filter thread and default threads). The
// counters give the ratio of our CPU per frame to xfade's. Pairs:
// dissolve/fade, page/wipeleft, push/slideleft, circle/circleopen,
// mosaic/dissolve, clock/radial, the broom, rolls, flip and swap beside the
// dissolve row, and a frame without a filter. The CPU side alone: GenPhase and the separators per
// frame into a grid of tiles that only count.
//
// Process CPU time per frame (the median of 5); the labels note
// LP_NUM_THREADS.
//
// Rows recorded (taskset -c 2-7, LP_NUM_THREADS unset, the machine shared
// with other builds and benches; CPU per frame, then the ratio to xfade's
// one-thread and default-thread runs, which swing with the load as much as
// ours):
//   before the frame-sized slide cell (load 17-32):
//     dissolve 139 ms x8.10 x5.74; page 124 ms x7.40 x4.68;
//     push 140 ms x4.09 x4.65
//   after (load 27-30):
//     dissolve 116 ms x5.39 x6.09; page 103 ms x4.97 x5.13;
//     push 117 ms x4.10 x4.30; clock 131 ms x2.01 x1.92 (against radial);
//     a frame without a filter 65.3 ms (the incoming slide drawn as on
//     the plain road, no cell, coded and read back)
// These frames are 1920 x 1080 drawn and read back in process, against
// xfade's own filtering with the reading of its inputs subtracted: the
// ratios are far above those of the program's road, where xfade's job
// reads its inputs and both encode (bench/transitions_road.sh, whose
// header keeps its rows). What a transition frame costs the GPU, in
// full-frame passes at 1280 x 720 (vc_anchor_passes --from=2100 on the
// road's projects, planar readback): before, dissolve and clock 6.65, push
// 7.93, page and slide 5.94; after, dissolve, clock and push 5.38, page
// and slide 4.67; a frame of a slide alone 0.44 (it is not drawn again,
// only coded and read back). Without the background under an opaque
// picture that covers its slide (--from=2100, 10 frames, planar): dissolve
// 5.38 -> 4.38, clock 5.38 -> 4.38, page and slide 4.50 -> 3.50, push 5.38
// (its slides are drawn moved: their backgrounds stay). The dissolve's
// incoming slide, one opaque picture over the frame, drawn straight into
// the frame with the phase's opacity in place of the cell (no clear, no
// cell pass; the same bytes): dissolve 4.38 -> 2.38, the others as they
// were (clock 4.38, page and slide 3.50, push 5.38, a slide alone 0.47).
// A push's two slides and a slide's incoming one, each one opaque picture
// inside the frame, drawn straight into it moved by the phase's offset,
// without their edges' fringe (no clear, no cell; the same bytes): push
// 5.38 -> 1.38, slide 3.50 -> 1.50.
// The draws of a dissolve frame before that, logged one by
// one: the outgoing slide (its background colour, then its picture in six
// tiles, a frame each), the cell cleared (a frame; 2048 x 1024 before),
// the incoming slide into the cell (two frames), the cell through the
// filter's triangles (a frame) and the 4:2:0 coding pass (0.375 of the
// frame's pixels); a push clears the cell and draws a slide through it
// twice. The pictures are uploaded when a slide starts (mip chains of 512
// tiles), never per frame; no frame is read back but the coded planes. Under perf, llvmpipe's shader code is
// 47-61 % of the road's CPU (the cut job and the dissolve job), x264
// (ultrafast) 7-11 %, memset and the kernel's page faults most of the rest.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GLBenchTools.h"
#include "gpu/DrawDevice.h"
#include "gpu/Engine3D.h"
#include "gpu/Screen3D.h"
#include "gpu/compositor/DeviceWrapper.h"
#include "gpu/compositor/TransitionFilters.h"
#include "gpu/filters/DrawItem.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/core/VideoColorSpace.h"
#include "graphics/images/BitmapStore.h"
#include "slideshow/engine/KivTypes.h"
#include "slideshow/transitions/EffTile.h"
#include "slideshow/transitions/FilterSelection.h"
#include "slideshow/transitions/InstallTransitions.h"

namespace {

constexpr int32_t TW = 1920, TH = 1080, TFrames = 50;

struct TTransMedia {
  std::string Dir, APath, BPath;
  std::vector<uint8_t> A, B;  // BGRA
  bool Ok = false;
  TTransMedia() {
    char T[] = "/tmp/vc_transitions_bench_XXXXXX";
    if (!mkdtemp(T)) return;
    Dir = T;
    APath = Dir + "/a.png";
    BPath = Dir + "/b.png";
    const std::string Make =
        "ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080 -frames:v 1 '" + APath +
        "' && ffmpeg -v error -y -f lavfi -i smptehdbars=size=1920x1080 -frames:v 1 '" + BPath +
        "' && ffmpeg -v error -y -i '" + APath + "' -pix_fmt bgra -f rawvideo '" + Dir +
        "/a.bgra' && ffmpeg -v error -y -i '" + BPath + "' -pix_fmt bgra -f rawvideo '" + Dir + "/b.bgra'";
    if (std::system(Make.c_str()) != 0) return;
    A = Read(Dir + "/a.bgra");
    B = Read(Dir + "/b.bgra");
    Ok = A.size() == size_t(TW * TH * 4) && B.size() == A.size();
  }
  ~TTransMedia() { std::system(("rm -rf '" + Dir + "'").c_str()); }
  static std::vector<uint8_t> Read(const std::string& P) {
    std::ifstream F(P, std::ios::binary);
    return {std::istreambuf_iterator<char>(F), {}};
  }
};

const TTransMedia& TransMedia() {
  static TTransMedia M;
  return M;
}

class TPictureStore : public TBitmapStore {
public:
  explicit TPictureStore(const std::vector<uint8_t>& Pixels) {
    FB = AllocSysBitmap(TW, TH, PF_BGRA8);
    for (int32_t Y = 0; Y < TH; ++Y) std::memcpy(FB->Pixels8(Y), Pixels.data() + size_t(Y) * TW * 4, TW * 4);
    Params.Size = {TW, TH};
    Params.PixelFormat = PF_BGRA8;
  }

protected:
  TMipLevelResult GetMipLevel(int32_t Level, TPixelFormat*, TBitmapClass) override {
    TRefObject::AddRef(FB);
    return {FB, true, Level};
  }
  void Dispose() override {
    TRefObject::Free(FB);
    TBitmapStore::Dispose();
  }

private:
  TSysBitmap* FB;
};

class TTransItem : public TDrawItem {
public:
  std::function<void(T3DDrawer*)> Fn;
  void DrawTo(T3DDrawer* D) override { Fn(D); }
};

double TransCPU(int Who) {
  rusage U{};
  getrusage(Who, &U);
  return double(U.ru_utime.tv_sec + U.ru_stime.tv_sec) + (U.ru_utime.tv_usec + U.ru_stime.tv_usec) * 1e-6;
}

// The transition of each kind as the show source resolves it.
// Codes above 100 are variants of the kind Code % 100: 102 the broom, 109
// the diagonal roll, 209 the roll in 3-D.
TKivEffect* TransEffect(int Code) {
  auto* E = new TKivEffect(Code % 100);
  const auto Set = [E](size_t N, std::initializer_list<int> On) {
    E->Flags.assign(N, false);
    for (int I : On) E->Flags[size_t(I)] = true;
  };
  switch (Code) {
    case 2: Set(11, {0, 6}); E->FloatParams = {0}; break;
    case 102: Set(11, {0, 5}); E->FloatParams = {0.2f}; break;
    case 9: Set(12, {0, 6}); E->IntParams = {0, 0}; E->FloatParams = {0.1f, 0.5f}; break;
    case 109: Set(12, {0, 2}); E->IntParams = {0, 0}; E->FloatParams = {0.1f, 0.5f}; break;
    case 209: Set(12, {0, 6, 11}); E->IntParams = {0, 0}; E->FloatParams = {0.1f, 0.5f}; break;
    case 10: Set(6, {0}); E->FloatParams = {1}; break;
    case 11: Set(4, {2}); E->FloatParams = {0.5f, 0.3f, 20}; break;
    case 4: break;  // gates without a direction: no filter
    case 3: E->Flags = {false, true, true, false, false}; E->IntParams = {50, 50}; break;
    case 5: E->Flags = {false, false, false, true, false, false, false, false}; break;
    case 6: E->Flags = {true}; E->IntParams = {16, 9, 50, 12345}; break;
    case 7: E->Flags = {true, false, false, false}; break;
    default: E->Flags = {true};
  }
  return E;
}

// xfade's CPU per frame on the two pictures, a run without it subtracted.
double XfadeCPUPerFrame(const std::string& Transition, bool OneThread) {
  const TTransMedia& M = TransMedia();
  const std::string Threads = OneThread ? " -filter_threads 1" : "";
  const std::string In = "ffmpeg -v error -nostdin" + Threads + " -loop 1 -r 25 -i '" + M.APath + "' -loop 1 -r 25 -i '" +
                         M.BPath + "' -filter_complex ";
  const std::string N = " -frames:v " + std::to_string(TFrames) + " -f null -";
  const std::string With = In + "'[0]format=yuv420p[a];[1]format=yuv420p[b];[a][b]xfade=transition=" + Transition +
                           ":duration=2:offset=0,format=yuv420p'" + N;
  const std::string Without = In + "'[0]format=yuv420p[a];[1]format=yuv420p[b];[a][b]overlay=shortest=1,format=yuv420p'" + N;
  double T0 = TransCPU(RUSAGE_CHILDREN);
  if (std::system(With.c_str()) != 0) return -1;
  double T1 = TransCPU(RUSAGE_CHILDREN);
  if (std::system(Without.c_str()) != 0) return -1;
  double T2 = TransCPU(RUSAGE_CHILDREN);
  // The overlay of the run without xfade costs about what reading the
  // inputs costs xfade's run; what is left is xfade's own work.
  return std::max((T1 - T0) - (T2 - T1), 1e-6) / TFrames;
}

void BM_Transition_Frame(benchmark::State& State, int Kind, const char* Xfade) {
  if (!TransMedia().Ok) {
    State.SkipWithError("Debian's ffmpeg could not make the pictures");
    return;
  }
  InstallTransitions();
  TRendererDevice* Dev = _3DEngine()->AllocOffscreenDevice(TW, TH);
  auto* Wrapper = new T3DWrapper;
  Wrapper->UpdateDevice(Dev);
  Wrapper->Init({TW, TH}, false, false, false, false, false);
  Wrapper->SetRenderMode(rm_Bitmap);
  Wrapper->ScreenState.ViewRect = {0, 0, TW, TH};
  Wrapper->ScreenState.SceneRect = {0, 0, TW, TH};
  Wrapper->ScreenState.SceneSize = {TW, TH};
  Wrapper->PlanarOutput = true;
  auto* StoreA = new TPictureStore(TransMedia().A);
  auto* StoreB = new TPictureStore(TransMedia().B);
  auto* ImgA = new TImage(StoreA);
  auto* ImgB = new TImage(StoreB);
  TTransItem A, B, Root;
  A.Fn = [&](T3DDrawer* D) { D->DrawImage(ImgA, ZerroPoint3D, ZerroPoint, Unit3DVectorX, Unit3DVectorY, DEFBITMAPEXTPARAMS); };
  B.Fn = [&](T3DDrawer* D) { D->DrawImage(ImgB, ZerroPoint3D, ZerroPoint, Unit3DVectorX, Unit3DVectorY, DEFBITMAPEXTPARAMS); };
  auto* Filter = new TKivFilter;
  Filter->SetEffect(TransEffect(Kind));
  Filter->Time = 2000;
  int Phase = 0;
  Root.Fn = [&](T3DDrawer* D) {
    Filter->Phase = 2000.0 * (Phase % TFrames) / TFrames;
    D->DrawItemsFiltered(&A, &B, Filter, Wrapper->ScreenState, {float(TW), float(TH)});
  };
  std::vector<uint8_t> Planes(size_t(TW * TH * 3 / 2));
  const TVideoYUVCoding Coding;
  const double C0 = TransCPU(RUSAGE_SELF);
  int64_t Frames = 0;
  for (auto _ : State) {
    if (!Wrapper->Draw(&Root)) State.SkipWithError("the frame was not drawn");
    const int32_t Read = Wrapper->QueuePlanes420(Coding);
    if (Read < 0 || !Wrapper->TakePlanes420(Read, Planes.data())) State.SkipWithError("no planes came back");
    benchmark::DoNotOptimize(Planes[0]);
    ++Phase;
    ++Frames;
  }
  const double Ours = (TransCPU(RUSAGE_SELF) - C0) / double(std::max<int64_t>(Frames, 1));
  const double X1 = XfadeCPUPerFrame(Xfade, true), XN = XfadeCPUPerFrame(Xfade, false);
  State.counters["xfade_1thread_ms"] = X1 * 1000;
  State.counters["xfade_threads_ms"] = XN * 1000;
  State.counters["ratio_1thread"] = X1 > 0 ? Ours / X1 : 0;
  State.counters["ratio_threads"] = XN > 0 ? Ours / XN : 0;
  State.SetLabel(LpThreadsLabel() + " vs xfade " + Xfade);
  Filter->Free();
  ImgA->Free();
  ImgB->Free();
  StoreA->Free();
  StoreB->Free();
  Wrapper->Free();
  Dev->Free();
}

// Tiles that only count what they are handed.
class TCountTile : public TEffTile {
public:
  using TEffTile::TEffTile;
  int64_t* N = nullptr;
  void BeginDraw(bool, bool) override {}
  void AddTransTriangle(const TPointInfo*) override { ++*N; }
  void AddColorTriangle(const TPointInfo*, const TFColorA*) override { ++*N; }
  void AddMapTriangle(const TPointInfo*, const TPointInfo*) override { ++*N; }
  void AddColorTriangle3D(const T3DPointInfo*, const TFColorA*) override { ++*N; }
  void AddMapTriangle3D(const TPointInfo*, const T3DPointInfo*) override { ++*N; }
  void EndDraw() override {}
};

class TCountGrid : public TEffController {
public:
  int64_t N = 0;
  TEffTile* AllocTile(const TRect& R, TPoint Index) override {
    auto* T = new TCountTile(this, R, Index);
    T->N = &N;
    return T;
  }
  TRect GetViewport() override { return {0, 0, TW, TH}; }
};

void BM_Transition_GenPhase(benchmark::State& State, int Kind) {
  TKivEffect* E = TransEffect(Kind);
  TDrawFilter* F = GetEffectFilter({0, 0, TW, TH}, E, 2000, 0.05, nullptr);
  if (!F) {
    E->Free();
    State.SkipWithError("no filter");
    return;
  }
  auto* G = new TCountGrid;
  G->Init({0, 480, 960, 1440, 1920}, {0, 540, 1080});
  int Phase = 0;
  for (auto _ : State) {
    F->SetPhaseOffs(2000.0f * float(Phase++ % TFrames) / TFrames);
    F->GenPhase(G);
  }
  State.counters["triangles_per_frame"] = double(G->N) / double(std::max<int64_t>(State.iterations(), 1));
  G->Free();
  TRefObject::Free(F);
  E->Free();
}

}  // namespace

BENCHMARK_CAPTURE(BM_Transition_Frame, dissolve, 1, "fade")
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(TFrames)->Repetitions(5);
BENCHMARK_CAPTURE(BM_Transition_Frame, page, 5, "wipeleft")
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(TFrames)->Repetitions(5);
BENCHMARK_CAPTURE(BM_Transition_Frame, push, 7, "slideleft")
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(TFrames)->Repetitions(5);
BENCHMARK_CAPTURE(BM_Transition_Frame, circle, 3, "circleopen")
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(TFrames)->Repetitions(5);
BENCHMARK_CAPTURE(BM_Transition_Frame, mosaic, 6, "dissolve")
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(TFrames)->Repetitions(5);
// The clock beside xfade's nearest full-frame sweep; the broom, the rolls,
// the flip and the swap (no peer draws them) against the dissolve row.
BENCHMARK_CAPTURE(BM_Transition_Frame, clock, 2, "radial")
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(TFrames)->Repetitions(5);
BENCHMARK_CAPTURE(BM_Transition_Frame, broom, 102, "fade")
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(TFrames)->Repetitions(5);
BENCHMARK_CAPTURE(BM_Transition_Frame, roll, 9, "fade")
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(TFrames)->Repetitions(5);
BENCHMARK_CAPTURE(BM_Transition_Frame, roll_diagonal, 109, "fade")
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(TFrames)->Repetitions(5);
BENCHMARK_CAPTURE(BM_Transition_Frame, roll_3d, 209, "fade")
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(TFrames)->Repetitions(5);
BENCHMARK_CAPTURE(BM_Transition_Frame, flip, 10, "fade")
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(TFrames)->Repetitions(5);
BENCHMARK_CAPTURE(BM_Transition_Frame, swap, 11, "fade")
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(TFrames)->Repetitions(5);
// No filter (gates without a direction): the incoming slide alone, the
// frame's cost without a transition.
BENCHMARK_CAPTURE(BM_Transition_Frame, none, 4, "fade")
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(TFrames)->Repetitions(5);
BENCHMARK_CAPTURE(BM_Transition_GenPhase, dissolve, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Transition_GenPhase, page, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Transition_GenPhase, push, 7)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Transition_GenPhase, circle, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Transition_GenPhase, mosaic, 6)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Transition_GenPhase, clock, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Transition_GenPhase, broom, 102)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Transition_GenPhase, roll, 9)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Transition_GenPhase, roll_diagonal, 109)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Transition_GenPhase, roll_3d, 209)->Unit(benchmark::kMicrosecond);
