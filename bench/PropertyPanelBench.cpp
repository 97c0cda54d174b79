// The converter's property panel for the shipped preset ("Main" of the
// bundle's preset list) with 100 selected source files, in a 1280 x 720
// window (the panel a 480 x 560 option list at the left). One round is what
// a change of selection costs the panel: the values of the 100 files' own
// preset copies read into scratch sections (SaveValues), the first taken
// into the shown preset (LoadValues), the panel's rows rebuilt for 100 files
// (SetVideoPreset) and the window updated, painted and presented. The goal:
// at most 40 ms of CPU a round on llvmpipe (median of
// --benchmark_repetitions=5). Needs a display (Xvfb); CPU time is the whole
// process's, llvmpipe's threads included.
#include <benchmark/benchmark.h>

#include <vector>

#include "FormBenchTools.h"
#include "app/convert/JXPropHelper.h"
#include "app/presets/VideoPreset.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "ini/IniFile.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/editors/ToolkitEditors.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/options/FrameOptionsList.h"

namespace {

constexpr int32_t PropertyPanelBenchFiles = 100;

void BM_PropertyPanelFill(benchmark::State& State) {
  if (!formbench::OpenFormBenchApp(State)) return;
  InstallImageUnits();
  InstallFontServices();
  InstallToolkitControls();
  InstallToolkitLists();
  InstallToolkitEditors();
  TRef<TKIVVideoPreset> Master = TRef<TKIVVideoPreset>::Adopt(LoadPreset(u"Main", u"" VC_BENCH_PRESET_DIR));
  if (!Master) {
    State.SkipWithError("the shipped preset does not load");
    return;
  }
  TRef<TKIVVideoPreset> Current = TRef<TKIVVideoPreset>::Adopt(Master->Duplicate());
  std::vector<TRef<TKIVVideoPreset>> Files;
  for (int32_t I = 0; I < PropertyPanelBenchFiles; ++I)
    Files.push_back(TRef<TKIVVideoPreset>::Adopt(Master->Duplicate()));
  formbench::TStyledBenchWindow W(1280, 720);
  TFrameOptionsList* List = AllocFrameOptionsList(W.Root);
  List->SetBoundsRect({0, 0, 480, 560});
  // The window's own layouts and its fixed rows above the panel's.
  TOptionsLineFormat* F = List->GetFormat(1);
  F->Add(20);
  F->Add(260);
  F->Add(460);
  List->NewGroup(u"Preset Settings", 0);
  List->NewLine(1);
  TRef<TJXPropHelper> Panel = TRef<TJXPropHelper>::Adopt(new TJXPropHelper(List));
  W.Show();
  TRef<TIniFile> Scratch = MakeRef<TIniFile>();
  for (auto _ : State) {
    W.Form->EventEnter(1);
    for (auto& P : Files) SaveValues(P.Get(), Scratch.Get());
    SaveValues(Files.front().Get(), Scratch.Get());
    LoadValues(Current.Get(), Scratch.Get(), false);
    Panel->SetVideoPreset(Current.Get(), PropertyPanelBenchFiles);
    W.Form->EventLeave();  // update, paint, present
    App->ProcessMessages();
  }
  Panel->SetVideoPreset(nullptr, 0);
}
BENCHMARK(BM_PropertyPanelFill)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
