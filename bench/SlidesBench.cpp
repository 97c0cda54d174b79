// The time line of a 2,000-slide project: moving, deleting and inserting 100
// selected slides, each followed by every slide's start computed again,
// against the floor of one pass copying every slide's duration
// (BM_SlidesDurationPass). Report each edit as a ratio to the floor.
// Release build, this machine (Dec 2026): floor 4.5 us; moving 55 us (12x),
// deleting 660 us (146x: each slide is cut out on its own, its time given to
// the slide before it), inserting 490 us (108x).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "app/core/KivProgram.h"
#include "base/BasicTypes.h"
#include "files/FileUtils.h"
#include "project/edit/KivProject.h"
#include "project/edit/Slides.h"

namespace {

constexpr int SlidesBenchCount = 2000;
constexpr int SlidesBenchSelected = 100;

// The engine settings in a scratch folder of their own.
void SlidesBenchSettings() {
  static const bool Done = [] {
    char Dir[] = "/tmp/vc-slides-bench-XXXXXX";
    if (mkdtemp(Dir)) setenv("XDG_DATA_HOME", Dir, 1);
    Prog(TResumeProc());
    return true;
  }();
  (void)Done;
}

TRef<TKivProject> SlidesBenchProject() {
  SlidesBenchSettings();
  TRef<TKivProject> P = MakeRef<TKivProject>();
  for (int I = 0; I < SlidesBenchCount; ++I) P->Slides->Add(1)->SetTime(1000 + I % 7 * 100);
  return P;
}

// Every 20th slide selected.
void SlidesBenchSelect(TSlides* L) {
  L->SelectAll(false);
  for (int I = 0; I < SlidesBenchSelected; ++I) L->GetItem(I * (L->GetCount() / SlidesBenchSelected))->SetSelected(true);
}

int64_t SlidesBenchStarts(TSlides* L) {
  int64_t Sum = 0;
  for (int32_t I = 0; I < L->GetCount(); ++I) Sum += L->GetPosition(I);
  return Sum;
}

void BM_SlidesDurationPass(benchmark::State& State) {
  TRef<TKivProject> P = SlidesBenchProject();
  std::vector<int32_t> Times(SlidesBenchCount);
  for (auto _ : State) {
    for (int32_t I = 0; I < P->Slides->GetCount(); ++I) Times[size_t(I)] = P->Slides->GetItem(I)->Time;
    benchmark::DoNotOptimize(Times.data());
  }
}

void BM_SlidesMoveSelected(benchmark::State& State) {
  TRef<TKivProject> P = SlidesBenchProject();
  TSlides* L = P->Slides;
  L->OnRestorePositions = [](TSlides*) { return true; };
  int32_t Target = 0;
  for (auto _ : State) {
    State.PauseTiming();
    SlidesBenchSelect(L);
    Target = Target == 0 ? L->GetCount() : 0;
    int32_t Index = Target;
    State.ResumeTiming();
    L->MoveSelected(Index);
    benchmark::DoNotOptimize(SlidesBenchStarts(L));
  }
}

void BM_SlidesDeleteSelected(benchmark::State& State) {
  for (auto _ : State) {
    State.PauseTiming();
    TRef<TKivProject> P = SlidesBenchProject();
    SlidesBenchSelect(P->Slides);
    State.ResumeTiming();
    P->Slides->DeleteSelected(true, true);
    benchmark::DoNotOptimize(SlidesBenchStarts(P->Slides));
    State.PauseTiming();
    P = TRef<TKivProject>();
    State.ResumeTiming();
  }
}

void BM_SlidesInsertSlides(benchmark::State& State) {
  for (auto _ : State) {
    State.PauseTiming();
    TRef<TKivProject> P = SlidesBenchProject();
    std::vector<TSlide*> New;
    for (int I = 0; I < SlidesBenchSelected; ++I) {
      New.push_back(new TSlide(P.Get(), 1));
      New.back()->SetTime(1500);
    }
    State.ResumeTiming();
    P->Slides->InsertSlides(New, SlidesBenchCount / 2, true, true);
    benchmark::DoNotOptimize(SlidesBenchStarts(P->Slides));
    State.PauseTiming();
    P = TRef<TKivProject>();
    State.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_SlidesDurationPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SlidesMoveSelected)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SlidesDeleteSelected)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SlidesInsertSlides)->Unit(benchmark::kMicrosecond);
