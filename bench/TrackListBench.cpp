// The soundtrack's track list over 10,000 audio items: the Music object read
// into the model and written back, against the floor of loading and saving
// the same INI text alone (BM_TrackMusicIniOnly). Report the ratio.
// Release build, this machine (Dec 2026): 15.3 ms floor, 41.3 ms read and
// write, a ratio of 2.7.
#include <benchmark/benchmark.h>

#include <string>

#include "base/ByteString.h"
#include "files/MemoryStream.h"
#include "ini/IniFile.h"
#include "project/edit/TrackListAuto.h"

namespace {

constexpr int TrackBenchItems = 10000;
constexpr int TrackBenchTracks = 10;

const std::string& TrackBenchText() {
  static const std::string Text = [] {
    std::string T = "[Main]\r\nobject Music:Music\r\n";
    for (int K = 0; K < TrackBenchTracks; ++K) {
      T += "  object Track" + std::to_string(K) + ":TMusicTrack\r\n";
      for (int I = 0; I < TrackBenchItems / TrackBenchTracks; ++I) {
        const std::string N = std::to_string(K * 100000 + I);
        T += "    object Item" + std::to_string(I) + ":TMusicItem\r\n      GUID={00000000-0000-0000-0000-" +
             std::string(12 - N.size(), '0') + N + "}\r\n      FileName=/music/song" + N + ".mp3\r\n";
        if (I % 3 == 1) T += "      Cross=500\r\n";
        if (I % 3 == 2) T += "      CrossMode=1\r\n      Pause=250\r\n";
        T += "      Duration=30000\r\n      FadeIn=100\r\n      Volume=80\r\n    end\r\n";
      }
      T += "  end\r\n";
    }
    T += "end\r\n";
    return T;
  }();
  return Text;
}

TRef<TIniFile> TrackBenchLoad() {
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString(TrackBenchText()));
  return Ini;
}

void TrackBenchSave(TIniFile* Ini) {
  TMemoryStream* S = new TMemoryStream();
  benchmark::DoNotOptimize(Ini->SaveToStream(S, true));
  S->Free();
}

void BM_TrackMusicIniOnly(benchmark::State& State) {
  for (auto _ : State) {
    TRef<TIniFile> Ini = TrackBenchLoad();
    TrackBenchSave(Ini.Get());
  }
}

void BM_TrackListReadWrite(benchmark::State& State) {
  for (auto _ : State) {
    TRef<TIniFile> Ini = TrackBenchLoad();
    TIniObject* Music = Ini->GetSection(u"Main")->FindObject(u"Music");
    TRef<TTrackListAuto> List = MakeRef<TTrackListAuto>();
    List->SetPositions({}, 0);
    benchmark::DoNotOptimize(List->Read(Music, false));
    List->Write(Music);
    TrackBenchSave(Ini.Get());
  }
}

}  // namespace

BENCHMARK(BM_TrackMusicIniOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrackListReadWrite)->Unit(benchmark::kMillisecond);
