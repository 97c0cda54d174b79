// The older converter queue's tasks folder of 1,000 task folders: listed by
// the task monitor (folder snapshot, a task per folder) with every record
// loaded, beside loading the same records from a list of their folders
// known in advance. Compare the two medians of 5 (real time); the listing
// should cost at most 1.3 times the loading alone.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/tasks/LegacyTask.h"
#include "app/tasks/TaskMonitor.h"
#include "base/RefObject.h"
#include "base/UTF8.h"

namespace {

namespace fs = std::filesystem;

struct TLegacyTasksFolder {
  std::string Root;
  std::vector<String> Folders;
  TLegacyTasksFolder() {
    Root = (fs::temp_directory_path() / ("vc-legacytasks-" + std::to_string(::getpid()))).string();
    for (int I = 0; I < 1000; ++I) {
      const std::string F = Root + "/{" + std::to_string(100000 + I) + "}";
      fs::create_directories(F);
      Folders.push_back(SysPathToString(F));
      auto* T = new qzTaskMonitor::TTask(nullptr, 0, Folders.back());
      if (T->Open(1000)) {
        T->WriteStr("in", "/home/user/Videos/clip" + std::to_string(I) + ".mp4");
        T->WriteStr("out", "/home/user/Videos/clip" + std::to_string(I) + ".converted.avi");
        T->WriteInt("state", I % 4);
        T->WriteInt("cx", 1920);
        T->WriteInt("cy", 1080);
        T->WriteInt("frames", 7500);
        T->WriteInt("len", 300000);
        T->Commit();
      }
      qzTaskMonitor::ReleaseTask(T);
    }
  }
  ~TLegacyTasksFolder() {
    std::error_code Ec;
    fs::remove_all(Root, Ec);
  }
};

TLegacyTasksFolder& LegacyTasks() {
  static TLegacyTasksFolder T;
  return T;
}

void BM_LegacyTasks_LoadRecords(benchmark::State& State) {
  TLegacyTasksFolder& F = LegacyTasks();
  for (auto _ : State) {
    int32_t Loaded = 0;
    for (const String& Folder : F.Folders) {
      auto* T = new qzTaskMonitor::TTask(nullptr, 0, Folder);
      Loaded += T->Update(0);
      qzTaskMonitor::ReleaseTask(T);
    }
    benchmark::DoNotOptimize(Loaded);
  }
}
BENCHMARK(BM_LegacyTasks_LoadRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

void BM_LegacyTasks_ListFolder(benchmark::State& State) {
  TLegacyTasksFolder& F = LegacyTasks();
  for (auto _ : State) {
    auto M = TRef<qzTaskMonitor::TTaskMonitor>::Adopt(new qzTaskMonitor::TTaskMonitor(SysPathToString(F.Root)));
    M->Update();
    int32_t Loaded = 0;
    for (int32_t I = 0; I < M->GetCount(); ++I) {
      auto T = TRef<qzTaskMonitor::TTask>::Adopt(M->GetTask(I));
      Loaded += T->Update(0);
    }
    benchmark::DoNotOptimize(Loaded);
    M->Abort();
  }
}
BENCHMARK(BM_LegacyTasks_ListFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

}  // namespace
