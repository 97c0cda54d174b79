// The file list in a window: a folder of 5,000 files listed on the list's
// reader, merged, sorted and painted for the first time as list rows, beside
// a plain readdir and stat walk of the same folder sorted with the same
// natural order. The goal: the list at most 1.3 times the walk plus 25 ms
// (median of --benchmark_repetitions=5, wall time: the listing runs on the
// reader's thread). BM_FileListReadFolder5000: the folder reader's own share
// (ReadFolder alone). BM_FileListThumbnailPageScroll: the thumbnail view of a
// folder of 1,000 small pictures (previews made by the list's image pool)
// scrolled by one page back and forth in FileListBenchPulses steps; each
// iteration is one pulse: the step, the update pass, the repaint and the
// present, with the loader's work in the background. The goal: at most 12 ms
// of CPU per pulse on llvmpipe (the whole process's CPU). Needs a display
// (Xvfb).
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "FormBenchTools.h"
#include "SolidBmpFile.h"
#include "base/List.h"
#include "base/UTF8.h"
#include "files/FolderList.h"
#include "files/NaturalOrder.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameScrollBar.h"
#include "toolkit/lists/FrameFileListHelper.h"
#include "toolkit/lists/FrameFileListView.h"
#include "toolkit/lists/ToolkitLists.h"

namespace {

constexpr int FileListBenchCount = 5000;
// Longer than the screen's frame interval (15 ms at 60 Hz and below).
constexpr auto FileListBenchFrameGap = std::chrono::milliseconds(20);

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

// The application and the services a file list in a window needs; false
// (the state told) without a display.
bool OpenFileListBenchApp(benchmark::State& State) {
  if (!formbench::OpenFormBenchApp(State)) return false;
  InstallImageUnits();
  InstallFontServices();
  InstallToolkitControls();
  InstallToolkitLists();
  return true;
}

void BM_FileListFolder5000FirstPaint(benchmark::State& State) {
  if (!OpenFileListBenchApp(State)) return;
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
    // The window's screen presents at most once per frame interval: the
    // next iteration's first present must not sleep for this teardown's.
    std::this_thread::sleep_for(FileListBenchFrameGap);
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

// The list's reader alone: ReadFolder of the same folder, names, statuses and
// the three local file times of every entry, without sort or paint.
void BM_FileListReadFolder5000(benchmark::State& State) {
  const String Folder = UTF8ToWideString(FileListBenchFolder());
  TList* L = new TList;
  for (auto _ : State) {
    ReadFolder(Folder, L);
    State.PauseTiming();
    if (L->GetCount() != FileListBenchCount + 10) State.SkipWithError("the listing is incomplete");
    L->FreeItems();
    State.ResumeTiming();
  }
  L->Free();
}
BENCHMARK(BM_FileListReadFolder5000)->Unit(benchmark::kMillisecond);

constexpr int FileListBenchPictures = 1000;
// The pulses of one page of smooth scrolling.
constexpr int32_t FileListBenchPulses = 8;

// The picture folder, made once per process: 1,000 small BMP files.
const std::string& FileListBenchPictureFolder() {
  static const std::string Folder = [] {
    const std::string F = (std::filesystem::temp_directory_path() / "vc-filelist-bench-pictures").string();
    std::error_code Ec;
    std::filesystem::remove_all(F, Ec);
    std::filesystem::create_directories(F);
    for (int I = 0; I < FileListBenchPictures; ++I)
      testfiles::WriteSolidBmpFile(F + "/PIC_" + std::to_string(I) + ".bmp", 160, 120, uint8_t(I * 7), uint8_t(I * 13),
                                   uint8_t(I * 29));
    return F;
  }();
  return Folder;
}

void BM_FileListThumbnailPageScroll(benchmark::State& State) {
  if (!OpenFileListBenchApp(State)) return;
  const String Folder = UTF8ToWideString(FileListBenchPictureFolder());
  formbench::TStyledBenchWindow W(1280, 720);
  W.Show();
  TRef<TFileListBenchSpy> Spy = MakeRef<TFileListBenchSpy>();
  W.Form->EventEnter(1);
  TFrameFileListHelper_* List = AllocFrameFileList(W.Root->AddFrame(), u"thumbs");
  List->SetBoundsRect({0, 0, 1280, 720});
  List->SetViewType(flThumb);
  List->GetEvents()->Add(CTRL_EVENT_CHANGE, Spy.Get());
  List->SetFolder(Folder);
  W.Form->EventLeave();
  while (Spy->Changes == 0) App->ProcessMessages();
  TFrameScrollBar* Bar = List->ListView ? List->ListView->VBar : nullptr;
  if (List->GetCount() != FileListBenchPictures + 1 || !Bar) {
    State.SkipWithError("the listing is incomplete");
  } else {
    // The first page's previews in place before timing.
    for (int I = 0; I < 50; ++I) {
      App->ProcessMessages();
      W.Form->EventEnter(1);
      W.Form->EventLeave();
    }
    int32_t N = 0;
    for (auto _ : State) {
      W.Form->EventEnter(1);
      const float Page = Bar->PageSize;
      const bool Down = (N++ / FileListBenchPulses) % 2 == 0;
      Bar->SetParams(Bar->Pos + (Down ? Page : -Page) / float(FileListBenchPulses), Page, true);
      W.Form->EventLeave();  // update, paint, present
      App->ProcessMessages();
    }
  }
  W.Form->EventEnter(1);
  List->GetEvents()->RemoveAll(Spy.Get());
  List->Free();
  W.Form->EventLeave();
  App->ProcessMessages();
}
BENCHMARK(BM_FileListThumbnailPageScroll)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
