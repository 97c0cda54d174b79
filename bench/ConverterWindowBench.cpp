// The converter window taking 1,000 files at once, as the open dialog or a
// drop hands them over.
// BM_ConverterWindowAddFiles: the whole add before the window's first paint:
// the file list entries, a copy of the shipped "Main" preset for each, the
// source row's items with their thumbnail controls, the thumbnail loader's
// requests (the pool paused, so no picture loads in the time), the status
// bar and the focused file's preview. The goal: at most 400 ms of CPU
// (median of --benchmark_repetitions=5). The row's own share is
// BM_SourceRowAddFiles. Needs a display (Xvfb); CPU time is the whole
// process's, llvmpipe's threads included.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FormBenchTools.h"
#include "TempFolder.h"
#include "app/core/AppFolders.h"
#include "app/core/ProgramData.h"
#include "app/tasks/ConverterCore.h"
#include "app/windows/ConverterWindow.h"
#include "app/windows/JXListViewHelper.h"
#include "app/windows/MainFrame.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/formservices/ServiceForm.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/editors/ToolkitEditors.h"
#include "toolkit/lists/FrameListView.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/menus/DrawnMenuServices.h"
#include "toolkit/thumbnails/ImageTaskPool.h"

namespace {

constexpr int32_t ConverterBenchCount = 1000;

void PumpConverterBench(int32_t Rounds) {
  for (int32_t I = 0; I < Rounds; ++I) App->ProcessMessages();
}

void BM_ConverterWindowAddFiles(benchmark::State& State) {
  if (!formbench::OpenFormBenchApp(State)) return;
  InstallImageUnits();
  InstallFontServices();
  InstallToolkitControls();
  InstallToolkitEditors();
  InstallToolkitLists();
  InstallDrawFormServices();
  InstallDrawnMenus();
  TConverterPlatform Platform;
  Platform.ShowsWindows = [] { return true; };
  InstallConverterWindow(Platform);
  // Scratch data and settings folders; the source tree's resources.
  TTempFolder Tmp;
  for (const char* Var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
    const std::string Folder = Tmp.SysPath() + "/" + Var;
    std::filesystem::create_directories(Folder);
    setenv(Var, Folder.c_str(), 1);
  }
  ResourcesDirOverride = UTF8ToWideString(VC_BENCH_RESOURCES);
  FreeProg();
  Prog();
  TMainFrame* W = ShowConverterWindow(String(), nullptr);
  auto* Services = W ? dynamic_cast<TDrawFormServices*>(W->FormServices) : nullptr;
  if (!Services || !W->GetCore()->InitPreset()) {
    State.SkipWithError("no converter window or no preset");
    if (W && W->FormServices) W->FormServices->CloseForm(true);
    ResourcesDirOverride.clear();
    return;
  }
  PumpConverterBench(5);
  W->GetListViewHelper()->ThumbPool->SetPaused(true);
  TRef<TStringList> Files = MakeRef<TStringList>();
  for (int32_t I = 0; I < ConverterBenchCount; ++I) Files->Add(u"/media/queue/clip" + IntToStr(I) + u".mp4");
  for (auto _ : State) {
    Services->Form->EventEnter(1);
    W->AddNewFilesEx(Files.Get());
    State.PauseTiming();
    if (W->GetFiles()->GetCount() != ConverterBenchCount || !W->GetFiles()->GetObject(0))
      State.SkipWithError("the files or their presets are missing");
    Services->Form->EventLeave();
    W->GetFileListView()->SelectAll();
    W->DoDeleteSelectedFiles();
    W->GetListViewHelper()->ThumbPool->Clear();
    PumpConverterBench(2);
    State.ResumeTiming();
  }
  // Closing the converter window ends the application; the next run makes
  // one anew.
  W->FormServices->CloseForm(true);
  PumpConverterBench(3);
  FreeProg();
  ResourcesDirOverride.clear();
}
BENCHMARK(BM_ConverterWindowAddFiles)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
