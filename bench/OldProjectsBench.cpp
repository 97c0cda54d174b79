// Old projects through the version ladder: a generated 500-slide project of
// format 9 (tests/data/project/make_big_project.py --format9) converted to the
// current format in memory, beside loading and saving the same text as an
// INI tree, the floor any converter pays. The ratio of the two rows is the
// ladder's cost per byte over plain INI work.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "base/RefObject.h"
#include "files/MemoryStream.h"
#include "graphics/fonts/FontServices.h"
#include "ini/IniFile.h"
#include "project/convert/KivProjectConverter1.h"

namespace {

// The project text; empty when the generator could not run.
const std::string& Format9Text() {
  static const std::string Text = [] {
    const std::string Path = "/tmp/vc-bench-format9-" + std::to_string(getpid()) + ".kivx";
    const std::string Cmd = "python3 '" VC_BENCH_SOURCE_DIR "/tests/data/project/make_big_project.py' --format9 '" +
                            Path + "' 500";
    if (std::system(Cmd.c_str()) != 0) return std::string();
    std::ifstream In(Path, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    std::remove(Path.c_str());
    return S.str();
  }();
  return Text;
}

TRef<TMemoryStream> OldStreamOf(const std::string& Text) {
  auto S = MakeRef<TMemoryStream>();
  S->WriteBuffer(Text.data(), int32_t(Text.size()));
  S->SetPosition(0);
  return S;
}

String OldBenchAnswer(TConverterParamType T) { return T == path_buttons ? u"/bench/Buttons/" : u"0"; }

void BM_OldProjectLadder(benchmark::State& State) {
  const std::string& Text = Format9Text();
  if (Text.empty()) return State.SkipWithError("the project generator did not run");
  InstallFontServices();
  InstallKivConverter1();
  for (auto _ : State) {
    auto S = OldStreamOf(Text);
    TRef<TKivConverter> C =
        TRef<TKivConverter>::Adopt(ConvertToVer(S.Get(), 1200, u"/bench/old.kivx", OldBenchAnswer));
    TRef<TIniFile> Ini = C ? TRef<TIniFile>::Adopt(GetIniFile(C.Get())) : TRef<TIniFile>();
    if (!Ini) return State.SkipWithError("not converted");
    benchmark::DoNotOptimize(Ini.Get());
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Text.size()));
}
BENCHMARK(BM_OldProjectLadder)->Unit(benchmark::kMillisecond);

// The floor: the same text loaded into a tree and saved again.
void BM_OldProjectIniRoundTrip(benchmark::State& State) {
  const std::string& Text = Format9Text();
  if (Text.empty()) return State.SkipWithError("the project generator did not run");
  for (auto _ : State) {
    auto S = OldStreamOf(Text);
    auto Ini = MakeRef<TIniFile>();
    if (!Ini->LoadFromStream(S.Get())) return State.SkipWithError("not loaded");
    auto Out = MakeRef<TMemoryStream>();
    if (!Ini->SaveToStream(Out.Get(), true)) return State.SkipWithError("not saved");
    benchmark::DoNotOptimize(Out->GetSize());
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Text.size()));
}
BENCHMARK(BM_OldProjectIniRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
