// The task list window's list with 200 tasks in a 1080 x 650 window (the
// list a 240-pixel column at the left, as the window lays it out).
// BM_TaskListRead: the baseline, the 200 TaskData files read alone.
// BM_TaskListRefresh: every TaskData file changed, the list refreshed (the
// tasks read again, sorted, the items' texts and bars updated), then the
// window's update pass, repaint and present. The goal: at most 1.3 x the
// baseline plus 20 ms of CPU (median of --benchmark_repetitions=5) on
// llvmpipe. Needs a display (Xvfb); CPU time is the whole process's.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FormBenchTools.h"
#include "app/tasks/TaskData.h"
#include "app/tasks/TaskList.h"
#include "app/windows/TaskListView.h"
#include "base/UTF8.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/lists/ToolkitLists.h"

namespace {

constexpr int32_t TaskListBenchCount = 200;

// A scratch task folder of 200 tasks: queued, finished and skipped ones,
// some of three files, every file with its expected length (no probing).
struct TTaskListBenchFolder {
  std::filesystem::path Root;
  std::vector<std::string> Ids;
  TTaskListBenchFolder() {
    Root = std::filesystem::temp_directory_path() / ("vcbench-tasks-" + std::to_string(getpid()));
    std::filesystem::create_directories(Root);
    for (int32_t I = 0; I < TaskListBenchCount; ++I) {
      char Id[64];
      std::snprintf(Id, sizeof Id, "{00000000-0000-0000-0000-%012d}", I);
      Ids.push_back(Id);
      std::filesystem::create_directories(Root / Id);
      Write(I, 0);
    }
  }
  ~TTaskListBenchFolder() {
    std::error_code Ec;
    std::filesystem::remove_all(Root, Ec);
  }
  void Write(int32_t I, int32_t Round) const {
    const int32_t Files = I % 4 == 0 ? 3 : 1;
    std::string T = "\xEF\xBB\xBFPresetMode=" + std::to_string(Files > 1 ? 1 : 0) + "\r\nPresetName=Main\r\n";
    T += "Params=/tmp/p.kiv|0|/out/clip" + std::to_string(I) + ".mp4|||||||1920|1080|aac|libx264|230|25|1|128|44100|0|64|-crf||x\r\n";
    T += "FPS=" + std::to_string(Round) + "\r\n";
    for (int32_t F = 1; F <= Files; ++F) T += "item" + std::to_string(F) + "=/media/clip" + std::to_string(I) + "-" + std::to_string(F) + ".mp4\r\n";
    for (int32_t F = 1; F <= Files; ++F)
      T += "[file" + std::to_string(F) + "]\r\ntime=" + std::to_string(10000 + I) + "\r\nState=" + std::to_string(I % 3) + "\r\n";
    std::ofstream(Root / Ids[I] / "TaskData", std::ios::binary) << T;
  }
  String Folder() const { return SysPathToString(Root.string()); }
};

void BM_TaskListRead(benchmark::State& State) {
  TTaskListBenchFolder F;
  const String Folder = F.Folder();
  for (auto _ : State) {
    for (const std::string& Id : F.Ids) {
      TRef<TTaskData> T = MakeRef<TTaskData>(Folder, SysPathToString(Id));
      benchmark::DoNotOptimize(T->GetTotalTaskState());
    }
  }
}
BENCHMARK(BM_TaskListRead)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_TaskListRefresh(benchmark::State& State) {
  if (!formbench::OpenFormBenchApp(State)) return;
  InstallImageUnits();
  InstallFontServices();
  InstallToolkitControls();
  InstallToolkitLists();
  TTaskListBenchFolder F;
  TRef<TTaskList> Tasks = MakeRef<TTaskList>(F.Folder());
  formbench::TStyledBenchWindow W(1080, 650);
  TFramePanel* Left = AllocFramePanel(W.Root->AddFrame(), u"LeftPanel");
  Left->SetBoundsRect({0, 0, 240, 650});
  auto* List = new TJXTaskList(Left, Tasks.Get());
  List->UpdateTaskList();
  W.Show();
  int32_t Round = 0;
  for (auto _ : State) {
    State.PauseTiming();
    ++Round;
    for (int32_t I = 0; I < TaskListBenchCount; ++I) F.Write(I, Round);
    State.ResumeTiming();
    W.Form->EventEnter(1);
    List->UpdateTaskList();
    W.Form->EventLeave();  // update, paint, present
    App->ProcessMessages();
  }
  TRefObject::Free(List);
}
BENCHMARK(BM_TaskListRefresh)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
