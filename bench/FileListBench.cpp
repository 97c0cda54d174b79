// The file list in a window: a folder of 5,000 files listed on the list's
// reader, merged, sorted and painted for the first time as list rows, beside
// a plain readdir and stat walk of the same folder sorted with the same
// natural order. The goal: the list at most 1.3 times the walk plus 25 ms
// (median of --benchmark_repetitions=5, wall time: the listing runs on the
// reader's thread). Needs a display (Xvfb).
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FormBenchTools.h"
#include "base/UTF8.h"
#include "files/NaturalOrder.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/lists/FrameFileListHelper.h"
#include "toolkit/lists/ToolkitLists.h"

namespace {

constexpr int FileListBenchCount = 5000;

// The bench folder, made once per process: 5,000 small files named as a
// camera would, plus a few folders.
const std::string& FileListBenchFolder() {
  static const std::string Folder = [] {
    const std::string F = (std::filesystem::temp_directory_path() / "vc-filelist-bench").string();
    std::error_code Ec;
    std::filesystem::remove_all(F, Ec);
    std::filesystem::create_directories(F);
    for (int I = 0; I < 10; ++I) std::filesystem::create_directories(F + "/folder" + std::to_string(I));
    for (int I = 0; I < FileListBenchCount; ++I) std::ofstream(F + "/IMG_" + std::to_string(I) + ".txt") << I;
    return F;
  }();
  return Folder;
}

class TFileListBenchSpy : public TEventHandler {
public:
  int Changes = 0;
  void EventProc(TRefObject*, int32_t EventID, TRefObject*) override { Changes += EventID == CTRL_EVENT_CHANGE; }
};

void BM_FileListFolder5000FirstPaint(benchmark::State& State) {
  if (!formbench::OpenFormBenchApp(State)) return;
  InstallImageUnits();
  InstallFontServices();
  InstallToolkitControls();
  InstallToolkitLists();
  const String Folder = UTF8ToWideString(FileListBenchFolder());
  formbench::TStyledBenchWindow W(640, 720);
  W.Show();
  TRef<TFileListBenchSpy> Spy = MakeRef<TFileListBenchSpy>();
  for (auto _ : State) {
    W.Form->EventEnter(1);
    TFrameFileListHelper_* List = AllocFrameFileList(W.Root->AddFrame(), u"files");
    List->SetBoundsRect({20, 20, 620, 700});
    List->SetViewType(flList);
    List->GetEvents()->Add(CTRL_EVENT_CHANGE, Spy.Get());
    const int Before = Spy->Changes;
    List->SetFolder(Folder);
    W.Form->EventLeave();
    while (Spy->Changes == Before) App->ProcessMessages();
    W.Form->EventEnter(1);
    W.Form->EventLeave();  // update pass, first paint, present
    App->ProcessMessages();
    State.PauseTiming();
    if (List->GetCount() != FileListBenchCount + 11) State.SkipWithError("the listing is incomplete");
    W.Form->EventEnter(1);
    List->GetEvents()->RemoveAll(Spy.Get());
    List->Free();
    W.Form->EventLeave();
    App->ProcessMessages();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_FileListFolder5000FirstPaint)->UseRealTime()->Unit(benchmark::kMillisecond);

// The reference: readdir, stat per entry, natural-order sort of the names.
void BM_FileListPlainWalk5000(benchmark::State& State) {
  const std::string Folder = FileListBenchFolder();
  for (auto _ : State) {
    std::vector<String> Names;
    DIR* D = opendir(Folder.c_str());
    if (!D) {
      State.SkipWithError("no folder");
      return;
    }
    while (dirent* E = readdir(D)) {
      const std::string N = E->d_name;
      if (N == "." || N == "..") continue;
      struct stat St {};
      if (stat((Folder + "/" + N).c_str(), &St) == 0) Names.push_back(UTF8ToWideString(N));
    }
    closedir(D);
    std::sort(Names.begin(), Names.end(), [](const String& A, const String& B) { return CmpNames(A, B) < 0; });
    benchmark::DoNotOptimize(Names.data());
  }
}
BENCHMARK(BM_FileListPlainWalk5000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
