// The resource cache of a project with 1,000 copies loaded and saved, beside
// reading and writing the same INI text alone; and the clearing of a
// resource folder of 1,000 files (every one referenced, so each pass does
// the same work) beside a plain recursive listing of that tree. Compare each
// pair's medians of 5 (real time) as ratios.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/BasicTypes.h"
#include "base/RefObject.h"
#include "base/UTF8.h"
#include "ini/IniFile.h"
#include "slideshow/effectfiles/ResourceManager.h"

namespace {

namespace fs = std::filesystem;

// One tree serves all four benchmarks. The two cache benchmarks rewrite Cache in place, while the
// folder must keep its 1,000 files for the clearing and the walk to cover the same tree.
struct TEffectFilesTree {
  std::string Root;
  String Cache;    // resource.cache with 1,000 copies
  String Folder;   // resource folder of 1,000 files in 20 folders
  TRef<TIniFile> Project;  // references every file of Folder
  TEffectFilesTree() {
    // The process id keeps two runs at the same time out of each other's folder.
    Root = (fs::temp_directory_path() / ("vc-effectfilesbench-" + std::to_string(::getpid()))).string();
    fs::create_directories(Root + "/cache");
    Cache = SysPathToString(Root + "/cache/resource.cache");
    TRef<TKIVResourceManager> M = MakeRef<TKIVResourceManager>();
    M->FDefFolder = SysPathToString(Root + "/cache");
    String Copy;
    for (int I = 0; I < 1000; ++I)
      M->AddResource(Copy, u"/pictures/set" + IntToStr(I % 7) + u"/picture" + IntToStr(I) + u".png", u"fx");
    static_cast<void>(M->SaveToFile(Cache));

    Folder = SysPathToString(Root + "/res");
    std::string Text = "[Main]\nMinorVersion=34\n[Slide1]\n";
    for (int F = 0; F < 20; ++F) {
      const std::string Sub = Root + "/res/folder" + std::to_string(F);
      fs::create_directories(Sub);
      for (int I = 0; I < 50; ++I) {
        const std::string Name = "folder" + std::to_string(F) + "/pic" + std::to_string(I) + ".png";
        std::ofstream(Root + "/res/" + Name, std::ios::binary) << "picture " << I;
        // Each file gets its own object, numbered on across folders (F = 19, I = 49 gives o999),
        // and the name after %store%/ is the file's path below res. A file left out here would no
        // longer be referenced.
        Text += "object o" + std::to_string(F * 50 + I) + ":Image\n  ImageName=%store%/" + Name + "\nend\n";
      }
    }
    Project = MakeRef<TIniFile>();
    Project->LoadFromText(Data2ByteString(Text));
  }
  ~TEffectFilesTree() {
    Project.Reset();
    std::error_code Ec;
    // The error_code overload reports a failed removal without throwing, which would end the
    // program from a destructor.
    fs::remove_all(Root, Ec);
  }
};

// Built on the first call and destroyed at exit. Callers fetch it before their timing loop, so the
// setup is not measured.
TEffectFilesTree& Tree() {
  static TEffectFilesTree T;
  return T;
}

void BM_ResourceCache_LoadSave(benchmark::State& State) {
  TEffectFilesTree& T = Tree();
  for (auto _ : State) {
    // A new manager each time, so entries from the previous iteration cannot pile up in it.
    TRef<TKIVResourceManager> M = MakeRef<TKIVResourceManager>();
    benchmark::DoNotOptimize(M->LoadFromFile(T.Cache));
    benchmark::DoNotOptimize(M->SaveToFile(T.Cache));
  }
}
BENCHMARK(BM_ResourceCache_LoadSave)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

void BM_ResourceCache_IniAlone(benchmark::State& State) {
  TEffectFilesTree& T = Tree();
  for (auto _ : State) {
    TRef<TIniFile> Ini = MakeRef<TIniFile>();
    static_cast<void>(Ini->LoadFromFile(T.Cache));
    benchmark::DoNotOptimize(Ini->SaveToFile(T.Cache));
  }
}
BENCHMARK(BM_ResourceCache_IniAlone)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

// Adds up the sizes of all entries, folders included. Subfolders are gathered first and entered
// after closedir, so only one directory is open at a time however deep the tree.
int64_t PlainWalk(const std::string& Folder) {
  int64_t Sum = 0;
  DIR* D = opendir(Folder.c_str());
  if (!D) return 0;
  const int Fd = dirfd(D);
  std::vector<std::string> Sub;
  while (const dirent* E = readdir(D)) {
    // Skips exactly "." and "..", which would make the recursion go round in circles; names such
    // as ".a" or "..b" are kept.
    if (E->d_name[0] == '.' && (E->d_name[1] == 0 || (E->d_name[1] == '.' && E->d_name[2] == 0))) continue;
    struct stat St;
    // Looks the name up relative to the open directory. A symbolic link is measured itself and not
    // followed, so it is never entered as a folder.
    if (fstatat(Fd, E->d_name, &St, AT_SYMLINK_NOFOLLOW) != 0) continue;
    Sum += int64_t(St.st_size);
    if (S_ISDIR(St.st_mode)) Sub.push_back(Folder + "/" + E->d_name);
  }
  closedir(D);
  for (const std::string& S : Sub) Sum += PlainWalk(S);
  return Sum;
}

void BM_ClearResourceFiles(benchmark::State& State) {
  TEffectFilesTree& T = Tree();
  for (auto _ : State) ClearResourceFiles(T.Folder, T.Project.Get(), String());
  // Checked once after the loop, on the last file the tree creates.
  if (!fs::exists(T.Root + "/res/folder19/pic49.png")) State.SkipWithError("a referenced file was deleted");
}
BENCHMARK(BM_ClearResourceFiles)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

void BM_ClearResourceFiles_PlainWalk(benchmark::State& State) {
  TEffectFilesTree& T = Tree();
  for (auto _ : State) benchmark::DoNotOptimize(PlainWalk(T.Root + "/res"));
}
BENCHMARK(BM_ClearResourceFiles_PlainWalk)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly();

}  // namespace
