// Per-frame work of a slide's scene: every shown object is set to the frame
// time and placed (SetTime with its placement), against evaluating the same
// animated fields alone (the floor, measured in the same run on the same
// slide). 200 animated boxes with four keyframes over the position, scale,
// angle and opacity groups; the time advances one 25 fps frame per
// iteration.
#include <benchmark/benchmark.h>

#include <string>

#include "ini/IniFile.h"
#include "slideshow/animation/ObjectProps.h"
#include "slideshow/scene/KivSlide.h"

namespace {

constexpr int ObjectCount = 200;

std::string SceneText() {
  std::string T = "[Main]\n[Slide]\nobject Container:Root\n";
  for (int I = 0; I < ObjectCount; ++I) {
    const std::string N = std::to_string(I);
    T += "  object Box" + N + ":Box\n    GUID={" + N + "}\n    Size=80,45\n    Color1=255,0,0\n";
    for (int K = 0; K < 4; ++K) {
      const std::string V = std::to_string((I + K * 17) % 100);
      T += "    object KeyPoint" + std::to_string(K + 1) + ":KeyPoint\n      Time=" + std::to_string(K * 1300) + "\n";
      T += "      Opacity=" + V + "\n      Position=" + V + ",-" + V + "\n      ZPos=" + V + "\n      ScaleX=1" + V +
           "\n      ScaleY=1" + V + "\n      Angle=" + V + "\n      AngleX=" + V + "\n      AngleY=0\n";
      T += "    end\n";
    }
    T += "  end\n";
  }
  return T + "end\n[Times]\nopt_slidescount=1\nopt_synchpos1=4000\n";
}

struct TScene {
  TRef<TIniFile> Ini;
  TRef<TKivSlide> Slide;
  TScene() {
    Ini = MakeRef<TIniFile>();
    Ini->LoadFromText(Data2ByteString(SceneText()));
    Slide = TRef<TKivSlide>::Adopt(new TKivSlide(nullptr, 0, nullptr));
    Slide->LoadNew(Ini->FindSection(u"Main"), Ini->FindSection(u"Slide"), Ini->FindSection(u"Times"), false, 0, false,
                   0, 0);
    Slide->SetSize({1920, 1080});
    Slide->VisSizeUpdate({1920, 1080});
  }
  ~TScene() { Slide.Reset(); }
};

void PerObject(benchmark::State& State) {
  State.counters["per_object"] =
      benchmark::Counter(ObjectCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SceneFieldsOnly(benchmark::State& State) {
  TScene S;
  double T = 0;
  for (auto _ : State) {
    for (int32_t I = 0; I < S.Slide->GetCount(); ++I) S.Slide->GetItem(I)->Props->SetTime(T, false);
    benchmark::DoNotOptimize(S.Slide->GetItem(ObjectCount - 1)->Props->Values[0]);
    T += 40;
    if (T > 4000) T = 0;
  }
  PerObject(State);
}
BENCHMARK(BM_SceneFieldsOnly)->Unit(benchmark::kMicrosecond);

void BM_SceneSetTimeAndPlace(benchmark::State& State) {
  TScene S;
  double T = 0;
  for (auto _ : State) {
    S.Slide->SetTime(T, false, true);
    benchmark::DoNotOptimize(S.Slide->GetItem(ObjectCount - 1)->Basis);
    T += 40;
    if (T > 4000) T = 0;
  }
  PerObject(State);
}
BENCHMARK(BM_SceneSetTimeAndPlace)->Unit(benchmark::kMicrosecond);

}  // namespace
