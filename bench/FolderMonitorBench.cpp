// The folder monitor's rescan of a tree of 2,000 files in 20 folders, beside
// a plain walk of the same tree that reads every folder and the status of
// every entry. The rescan is what a lost event queue costs: every folder of
// the tree watched again, then the worker's comparison of the folder's own
// entries with its snapshot. Compare the two medians of 5 (real time).

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/RefObject.h"
#include "base/UTF8.h"
#include "platform/linux/LinuxFolderMonitor.h"

namespace {

namespace fs = std::filesystem;

struct TMonitorTree {
  std::string Root;
  TMonitorTree() {
    Root = (fs::temp_directory_path() / ("vc-monitorbench-" + std::to_string(::getpid()))).string();
    for (int F = 0; F < 20; ++F) {
      const std::string Folder = Root + "/folder" + std::to_string(F);
      fs::create_directories(Folder);
      for (int I = 0; I < 100; ++I)
        std::ofstream(Folder + "/clip" + std::to_string(I) + ".mp4", std::ios::binary) << "frame data " << I;
    }
  }
  ~TMonitorTree() {
    std::error_code Ec;
    fs::remove_all(Root, Ec);
  }
};

TMonitorTree& MonitorTree() {
  static TMonitorTree T;
  return T;
}

// readdir and stat of every entry, folders entered: the least a rescan of
// the whole tree could read.
int64_t PlainWalk(const std::string& Folder) {
  int64_t Sum = 0;
  DIR* D = opendir(Folder.c_str());
  if (!D) return 0;
  const int Fd = dirfd(D);
  std::vector<std::string> Sub;
  while (const dirent* E = readdir(D)) {
    if (E->d_name[0] == '.' && (E->d_name[1] == 0 || (E->d_name[1] == '.' && E->d_name[2] == 0))) continue;
    struct stat St;
    if (fstatat(Fd, E->d_name, &St, AT_SYMLINK_NOFOLLOW) != 0) continue;
    Sum += int64_t(St.st_size);
    if (S_ISDIR(St.st_mode)) Sub.push_back(Folder + "/" + E->d_name);
  }
  closedir(D);
  for (const std::string& S : Sub) Sum += PlainWalk(S);
  return Sum;
}

void BM_FolderMonitor_Rescan(benchmark::State& State) {
  TMonitorTree& T = MonitorTree();
  auto W = TRef<TFolderWatcher>::Adopt(new TFolderWatcher(SysPathToString(T.Root), 100));
  if (!W->Watching()) {
    State.SkipWithError("the folder cannot be watched");
    return;
  }
  for (auto _ : State) {
    benchmark::DoNotOptimize(W->RescanTree());
    benchmark::DoNotOptimize(W->Scan());
  }
}
BENCHMARK(BM_FolderMonitor_Rescan)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

void BM_FolderMonitor_PlainWalk(benchmark::State& State) {
  TMonitorTree& T = MonitorTree();
  for (auto _ : State) benchmark::DoNotOptimize(PlainWalk(T.Root));
}
BENCHMARK(BM_FolderMonitor_PlainWalk)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

}  // namespace
