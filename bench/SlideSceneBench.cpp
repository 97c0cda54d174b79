// Per-frame work of a slide's scene: every shown object is set to the frame
// time and placed (SetTime with its placement), against evaluating the same
// animated fields alone (the floor, measured in the same run on the same
// slide). 200 animated objects, boxes and images in turn (the images' 64 x
// 48 pictures come from memory through the slide host), with four keyframes
// over the position, scale, angle and opacity groups; the time advances one
// 25 fps frame per iteration.
#include <benchmark/benchmark.h>

#include <string>

#include "graphics/core/SysBitmap.h"
#include "graphics/images/SysImage.h"
#include "ini/IniFile.h"
#include "slideshow/animation/ObjectProps.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/scene/KivSlide.h"
#include "slideshow/scene/KivSlideHost.h"

namespace {

constexpr int ObjectCount = 200;

std::string SceneText() {
  std::string T = "[Main]\n[Slide]\nobject Container:Root\n";
  for (int I = 0; I < ObjectCount; ++I) {
    const std::string N = std::to_string(I);
    if (I % 2)
      T += "  object Pic" + N + ":Image\n    GUID={" + N + "}\n    ImageName=p" + N + ".png\n";
    else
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

class TMemorySource : public TFileSource {
protected:
  TStream* GetStreamInt(const String&) override { return nullptr; }
};

struct TScene {
  TRef<TMemorySource> Source = MakeRef<TMemorySource>();
  TRef<TCallbackHandle> Pictures;
  TRef<TFileAccessor> Accessor;
  TRef<TKivSlideHost> Host;
  TRef<TIniFile> Ini;
  TRef<TKivSlide> Slide;
  TScene() {
    Pictures = TRef<TCallbackHandle>::Adopt(Source->RegisterLoadCallback([](TRefObject*, const String& Name) {
      TSysBitmap* B = AllocSysBitmap(64, 48, PF_BGRA8);
      B->FillRect({0, 0, 64, 48}, TFColorA{0, 200, 0, 255});
      return ALLOCIMAGEFROMBITMAP(B, true, Name);
    }));
    Accessor = MakeRef<TFileAccessor>(Source.Get());
    Host = TRef<TKivSlideHost>::Adopt(
        new TKivSlideHost(Accessor.Get(), false, u"", [] { return TSize{1920, 1080}; }, nullptr, nullptr, nullptr));
    Ini = MakeRef<TIniFile>();
    Ini->LoadFromText(Data2ByteString(SceneText()));
    Slide = TRef<TKivSlide>::Adopt(new TKivSlide(Host.Get(), 0, nullptr));
    Slide->LoadNew(Ini->FindSection(u"Main"), Ini->FindSection(u"Slide"), Ini->FindSection(u"Times"), false, 0, false,
                   0, 0);
    Slide->SetSize({1920, 1080});
    Slide->VisSizeUpdate({1920, 1080});
  }
  ~TScene() {
    Slide.Reset();
    Host.Reset();
  }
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
