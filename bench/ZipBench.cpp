// Unpacking a ZIP archive of about 100 MB of mixed files (text, noise, zeros,
// many small files), side by side with Info-ZIP's unzip on the same archive.
// The archive is made once per run by our writer; the "unzip" case is
// skipped when the tool is missing. Compare the two real times.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/UTF8.h"
#include "files/FileUnzipper.h"
#include "files/ZipWriter.h"

namespace {

namespace fs = std::filesystem;

std::string MakeNoise(size_t N, uint32_t Seed) {
  std::string S(N, '\0');
  for (auto& C : S) {
    Seed = Seed * 1664525u + 1013904223u;
    C = char(Seed >> 24);
  }
  return S;
}

std::string MakeText(size_t N, uint32_t Seed) {
  static const char* Words[] = {"slide ", "video ", "frame ", "encoder ", "preset ", "audio ", "transition ",
                                "render ", "\n", "1280x720 ", "bitrate=4000 ", "<effect name=\"fade\"/>\n"};
  std::string S;
  S.reserve(N);
  while (S.size() < N) {
    Seed = Seed * 1664525u + 1013904223u;
    S += Words[(Seed >> 16) % 12];
  }
  S.resize(N);
  return S;
}

struct TFixture {
  std::string Root;
  std::string Archive;
  TFixture() {
    Root = (fs::temp_directory_path() / ("vc-zipbench-" + std::to_string(::getpid()))).string();
    fs::create_directories(Root + "/src");
    auto Put = [&](const std::string& Name, const std::string& Data) {
      fs::create_directories(fs::path(Root + "/src/" + Name).parent_path());
      std::ofstream(Root + "/src/" + Name, std::ios::binary).write(Data.data(), std::streamsize(Data.size()));
    };
    for (int I = 0; I < 400; ++I) Put("text/t" + std::to_string(I) + ".xml", MakeText(100000, uint32_t(I)));
    for (int I = 0; I < 30; ++I) Put("media/m" + std::to_string(I) + ".bin", MakeNoise(1 << 20, uint32_t(I)));
    for (int I = 0; I < 2; ++I) Put("zero/z" + std::to_string(I) + ".raw", std::string(10 << 20, '\0'));
    for (int I = 0; I < 2000; ++I)
      Put("small/d" + std::to_string(I % 20) + "/s" + std::to_string(I) + ".ini", MakeText(5000, uint32_t(I)));
    TZipper Z;
    for (auto& E : fs::recursive_directory_iterator(Root + "/src"))
      if (E.is_regular_file())
        Z.GetEntries().AddFileEntry(E.path().string(), fs::relative(E.path(), Root + "/src").string());
    Archive = Root + "/mixed.zip";
    Z.SaveToFile(Archive);
  }
  ~TFixture() {
    std::error_code Ec;
    fs::remove_all(Root, Ec);
  }
};

TFixture& Fixture() {
  static TFixture F;
  return F;
}

void BM_ZipUnpack_Ours(benchmark::State& State) {
  TFixture& F = Fixture();
  const std::string Out = F.Root + "/ours";
  for (auto _ : State) {
    State.PauseTiming();
    fs::remove_all(Out);
    State.ResumeTiming();
    TRef<TFileUnzipper> U = MakeRef<TFileUnzipper>();
    U->Unpack(SysPathToString(F.Archive), SysPathToString(Out));
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(fs::file_size(F.Archive)));
}
BENCHMARK(BM_ZipUnpack_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ZipUnpack_InfoZipUnzip(benchmark::State& State) {
  if (std::system("command -v unzip >/dev/null 2>&1") != 0) {
    State.SkipWithError("unzip is not installed");
    return;
  }
  TFixture& F = Fixture();
  const std::string Out = F.Root + "/unzip";
  for (auto _ : State) {
    State.PauseTiming();
    fs::remove_all(Out);
    State.ResumeTiming();
    if (std::system(("unzip -qo '" + F.Archive + "' -d '" + Out + "'").c_str()) != 0) State.SkipWithError("unzip failed");
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(fs::file_size(F.Archive)));
}
BENCHMARK(BM_ZipUnpack_InfoZipUnzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
