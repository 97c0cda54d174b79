// The converter window's share of the property panel for 100 selected files:
// each file's preset values written out, merged into one view (differing
// values marked undecided) and loaded into the panel's preset. The preset
// has 24 properties (choices, check boxes, numbers and a group of times);
// every third file differs on a few of them.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/presets/PresetValueMerge.h"
#include "app/presets/VideoPreset.h"
#include "base/ByteString.h"
#include "base/UTF8.h"
#include "ini/IniFile.h"

namespace {

namespace fs = std::filesystem;

std::string PresetXml() {
  std::string X = "<?xml version='1.0' encoding='utf-8'?><template name='Bench'><body><properties>";
  for (int I = 0; I < 8; ++I) {
    const std::string N = std::to_string(I);
    X += "<prop guid='Choice" + N + "' subtype='enum' default='A'><prop guid='A'/><prop guid='B'/><prop guid='C'/></prop>";
    X += "<prop guid='Check" + N + "' subtype='checkbox' default='0'><prop guid='0'/><prop guid='1'/></prop>";
  }
  X += "<prop guid='Times' isheader='Yes'>";
  for (int I = 0; I < 8; ++I) X += "<prop guid='Time" + std::to_string(I) + "' subtype='time' default='0'/>";
  X += "</prop></properties></body></template>";
  return X;
}

struct TMergeFixture {
  std::string Root;
  TRef<TKIVVideoPreset> Panel;
  std::vector<TRef<TKIVVideoPreset>> Files;
  TMergeFixture() {
    Root = (fs::temp_directory_path() / ("vc-mergebench-" + std::to_string(::getpid()))).string();
    fs::create_directories(Root);
    std::ofstream(Root + "/preset.xml") << PresetXml();
    Panel = TRef<TKIVVideoPreset>::Adopt(AllocXMLPreset(SysPathToString(Root + "/preset.xml")));
    for (int I = 0; I < 100; ++I) {
      Files.push_back(TRef<TKIVVideoPreset>::Adopt(Panel->Duplicate()));
      if (I % 3 == 0) {
        Files.back()->FindProp(Data2ByteString("Choice1"))->SetPropValue(Data2ByteString("B"));
        Files.back()->FindProp(Data2ByteString("Times:Time2"))->SetPropValue(Data2ByteString(std::to_string(I * 100)));
      }
    }
  }
  ~TMergeFixture() {
    Files.clear();
    Panel.Reset();
    std::error_code E;
    fs::remove_all(Root, E);
  }
};

void BM_PresetMerge100Files(benchmark::State& State) {
  TMergeFixture F;
  for (auto _ : State) {
    auto Merged = MakeRef<TIniSection>();
    SaveValues(F.Files[0].Get(), Merged.Get());
    for (size_t I = 1; I < F.Files.size(); ++I) {
      auto Values = MakeRef<TIniSection>();
      SaveValues(F.Files[I].Get(), Values.Get());
      MergePresetValues(Merged.Get(), Values.Get());
    }
    LoadValues(F.Panel.Get(), Merged.Get(), false);
    benchmark::DoNotOptimize(Merged.Get());
  }
}
BENCHMARK(BM_PresetMerge100Files)->Unit(benchmark::kMicrosecond);

}  // namespace
