// The settings import's copy of an older version's folder (2,000 files in
// 40 folders) against `cp -a` of the same tree, and a packed show's Extract
// of a 50 MB deflated item against zlib inflating the same bytes into
// memory (the floor). Compare each pair's times as a ratio.
//
// Recorded (Release, 8-core shared machine, tmpfs-less /tmp, 3 repetitions,
// medians): the import's copy 52.9 ms against cp -a 50.8 ms, 1.04 x; Extract
// 261 ms against zlib's 172 ms, 1.52 x (the item is read through the
// window in 64 KiB blocks into a growing memory stream).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/KivImportSettings.h"
#include "base/RefObject.h"
#include "base/UTF8.h"
#include "files/MemoryStream.h"
#include "files/Stream.h"
#include "files/ZLibStreams.h"
#include "slideshow/player/KivUnpack.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder for the run, removed at exit.
struct TImportBenchDir {
  fs::path Root;
  TImportBenchDir() {
    std::string T = (fs::temp_directory_path() / "vc-importbench-XXXXXX").string();
    if (mkdtemp(T.data())) Root = T;
  }
  ~TImportBenchDir() {
    std::error_code E;
    fs::remove_all(Root, E);
  }
};

TImportBenchDir& BenchDir() {
  static TImportBenchDir D;
  return D;
}

// The old folder: "apr.ini" and 2,000 files of 1-8 KiB in 40 folders.
fs::path OldSettingsFolder() {
  const fs::path Old = BenchDir().Root / "Versions" / "11.0";
  if (fs::exists(Old / "apr.ini")) return Old;
  fs::create_directories(Old);
  std::ofstream(Old / "apr.ini") << "[Main]\n";
  for (int I = 0; I < 2000; ++I) {
    const fs::path F = Old / ("folder" + std::to_string(I % 40)) / ("file" + std::to_string(I) + ".ini");
    fs::create_directories(F.parent_path());
    std::ofstream(F, std::ios::binary) << std::string(size_t(1024 * (1 + I % 8)), char('a' + I % 26));
  }
  return Old;
}

void BM_SettingsImportCopy2000Files(benchmark::State& State) {
  const fs::path Old = OldSettingsFolder();
  auto Importer = MakeRef<TKivImportSettings>(nullptr);
  int N = 0;
  for (auto _ : State) {
    const fs::path Target = BenchDir().Root / ("import" + std::to_string(N++));
    if (!Importer->CopyOldSettingsFiles(SysPathToString(Old.string()), SysPathToString(Target.string())))
      State.SkipWithError("copy failed");
    State.PauseTiming();
    fs::remove_all(Target);
    State.ResumeTiming();
  }
}
BENCHMARK(BM_SettingsImportCopy2000Files)->Unit(benchmark::kMillisecond);

void BM_CpA2000Files(benchmark::State& State) {
  const fs::path Old = OldSettingsFolder();
  int N = 0;
  for (auto _ : State) {
    const fs::path Target = BenchDir().Root / ("cp" + std::to_string(N++));
    if (std::system(("cp -a '" + Old.string() + "' '" + Target.string() + "'").c_str()) != 0)
      State.SkipWithError("cp failed");
    State.PauseTiming();
    fs::remove_all(Target);
    State.ResumeTiming();
  }
}
BENCHMARK(BM_CpA2000Files)->Unit(benchmark::kMillisecond);

// A packed show of one 50 MB item of varied text, deflated.
struct TPackedBench {
  std::string Path;
  TByteArray Packed;
};

const TPackedBench& PackedShow() {
  static TPackedBench B = [] {
    TPackedBench R;
    std::string Data;
    Data.reserve(50u << 20);
    for (uint32_t I = 0; Data.size() < (50u << 20); ++I) Data += "line " + std::to_string(I * 2654435761u) + "\n";
    Data.resize(50u << 20);
    R.Packed = DeflateBuf(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Data.data()), Data.size()));
    const std::string Dir = "[big.txt]\n_ps=0\n_sz=" + std::to_string(R.Packed.size()) + "\n_pm=1\n";
    const TByteArray D =
        DeflateBuf(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Dir.data()), Dir.size()));
    R.Path = (BenchDir().Root / "big.dne").string();
    std::ofstream F(R.Path, std::ios::binary);
    F.write(reinterpret_cast<const char*>(R.Packed.data()), std::streamsize(R.Packed.size()));
    F.write(reinterpret_cast<const char*>(D.data()), std::streamsize(D.size()));
    const int64_t Offset = int64_t(R.Packed.size());
    for (int I = 0; I < 8; ++I) F.put(char(uint64_t(Offset) >> (8 * I)));
    F << ".dne";
    return R;
  }();
  return B;
}

void BM_PackedShowExtract50MB(benchmark::State& State) {
  const TPackedBench& B = PackedShow();
  auto U = MakeRef<TKivUnpack>(SysPathToString(B.Path));
  if (!U->GetOpend()) State.SkipWithError("no show");
  for (auto _ : State) {
    TStream* S = U->Extract(u"big.txt");
    benchmark::DoNotOptimize(S);
    TRefObject::Free(S);
  }
  State.SetBytesProcessed(State.iterations() * (int64_t(50) << 20));
}
BENCHMARK(BM_PackedShowExtract50MB)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate50MB(benchmark::State& State) {
  const TPackedBench& B = PackedShow();
  for (auto _ : State) {
    TByteArray Out = InflateBuf(std::span<const uint8_t>(B.Packed.data(), B.Packed.size()), 50 << 20);
    benchmark::DoNotOptimize(Out.data());
  }
  State.SetBytesProcessed(State.iterations() * (int64_t(50) << 20));
}
BENCHMARK(BM_ZlibInflate50MB)->Unit(benchmark::kMillisecond);

}  // namespace
