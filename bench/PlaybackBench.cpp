// The preview's sound work against plain loops doing the same arithmetic:
//  - the mixer's render (what the SDL callback runs) summing four 44.1 kHz
//    stereo streams into 1024-frame buffers, against a plain summing loop
//    with clipping over four arrays (goal: at most 1.3x);
//  - scanning a 10-minute WAV into a waveform container, against reading the
//    file and one min/max pass over its samples (goal: at most 1.2x).
// Run with --benchmark_repetitions=5 and compare the medians.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/UTF8.h"
#include "files/FileStream.h"
#include "media/audio/WavTypes.h"
#include "media/playback/MixerWaveOut.h"
#include "media/playback/WaveMapper.h"

namespace {

constexpr int32_t BenchFrames = 1024;
constexpr int32_t BenchBlocks = 15;  // buffers per iteration: one ring fill

std::vector<int16_t> BenchSamples(int32_t Frames, uint32_t Seed) {
  std::vector<int16_t> S(size_t(Frames) * 2);
  for (auto& V : S) {
    Seed = Seed * 1664525u + 1013904223u;
    V = int16_t(Seed >> 16);
  }
  return S;
}

void BM_MixerRenderFourStreams(benchmark::State& State) {
  auto* Dev = new TMixerWaveOut();
  std::vector<TMixerWaveOutBuf*> Bufs;
  std::vector<std::vector<int16_t>> Src;
  Src.reserve(4);  // the callbacks keep pointers to the elements
  for (int K = 0; K < 4; ++K) {
    auto* B = static_cast<TMixerWaveOutBuf*>(Dev->AllocBuffer(Dev->DefBufferFormat(), 0));
    Src.push_back(BenchSamples(BenchFrames * BenchBlocks, 7 + K));
    const std::vector<int16_t>* Data = &Src.back();
    B->DataCallback = [Data](uint8_t* Out, int32_t, int32_t Count) {
      const int32_t N = std::min<int32_t>(Count, int32_t(Data->size() * 2));
      std::memcpy(Out, Data->data(), size_t(N));
      return N;
    };
    B->Start();
    Bufs.push_back(B);
  }
  std::vector<int16_t> Out(BenchFrames * 2);
  for (auto _ : State) {
    State.PauseTiming();
    for (auto* B : Bufs) B->UpdateData();
    State.ResumeTiming();
    for (int I = 0; I < BenchBlocks; ++I) Dev->Render(Out.data(), BenchFrames);
    benchmark::DoNotOptimize(Out.data());
  }
  for (auto* B : Bufs) B->Free();
  Dev->Free();
}
BENCHMARK(BM_MixerRenderFourStreams)->Unit(benchmark::kMicrosecond);

void BM_PlainSumFourStreams(benchmark::State& State) {
  std::vector<std::vector<int16_t>> Src;
  for (int K = 0; K < 4; ++K) Src.push_back(BenchSamples(BenchFrames * BenchBlocks, 7 + K));
  std::vector<int16_t> Out(BenchFrames * 2);
  for (auto _ : State) {
    // The same timing pause as the mixer's case, so both carry its cost.
    State.PauseTiming();
    State.ResumeTiming();
    for (int I = 0; I < BenchBlocks; ++I) {
      const int16_t* P[4];
      for (int K = 0; K < 4; ++K) P[K] = Src[size_t(K)].data() + size_t(I) * BenchFrames * 2;
      PlainMixClip(P, 4, Out.data(), BenchFrames);
    }
    benchmark::DoNotOptimize(Out.data());
  }
}
BENCHMARK(BM_PlainSumFourStreams)->Unit(benchmark::kMicrosecond);

// A 10-minute 44.1 kHz stereo WAV, made once per run.
const std::string& TenMinuteWav() {
  static std::string Path;
  if (!Path.empty()) return Path;
  Path = (std::filesystem::temp_directory_path() / "vc_bench_ten_minutes.wav").string();
  const uint32_t Frames = 600u * 44100u;
  std::ofstream F(Path, std::ios::binary);
  auto Put = [&](uint32_t V, int Bytes) {
    for (int I = 0; I < Bytes; ++I) F.put(char(V >> (8 * I)));
  };
  F.write("RIFF", 4);
  Put(36 + Frames * 4, 4);
  F.write("WAVEfmt ", 8);
  Put(16, 4), Put(1, 2), Put(2, 2), Put(44100, 4), Put(44100 * 4, 4), Put(4, 2), Put(16, 2);
  F.write("data", 4);
  Put(Frames * 4, 4);
  const std::vector<int16_t> Block = BenchSamples(44100, 99);
  for (uint32_t S = 0; S < 600; ++S) F.write(reinterpret_cast<const char*>(Block.data()), std::streamsize(Block.size() * 2));
  return Path;
}

void BM_ScanTenMinuteWav(benchmark::State& State) {
  const String Media = SysPathToString(TenMinuteWav());
  const String Out = SysPathToString((std::filesystem::temp_directory_path() / "vc_bench_scan.WMC").string());
  for (auto _ : State) benchmark::DoNotOptimize(TWaveMapper::ScanFile(Media, Out, TProgressCallback()));
  std::remove(StringToSysPath(Out).c_str());
}
BENCHMARK(BM_ScanTenMinuteWav)->Unit(benchmark::kMillisecond);

void BM_ReadTenMinuteWavMinMax(benchmark::State& State) {
  const String Media = SysPathToString(TenMinuteWav());
  std::vector<uint8_t> Buf(17640);
  for (auto _ : State) {
    auto S = TRef<TFileStream>::Adopt(new TFileStream(Media, am_Read, dm_DenyWrite, om_OpenExisting));
    int16_t Mn = 0, Mx = 0;
    int32_t N;
    while ((N = S->ReadBuffer(Buf.data(), int32_t(Buf.size()))) > 0) {
      const int16_t* P = reinterpret_cast<const int16_t*>(Buf.data());
      for (int32_t I = 0; I < N / 2; ++I) {
        Mn = std::min(Mn, P[I]);
        Mx = std::max(Mx, P[I]);
      }
    }
    benchmark::DoNotOptimize(Mn);
    benchmark::DoNotOptimize(Mx);
  }
}
BENCHMARK(BM_ReadTenMinuteWavMinMax)->Unit(benchmark::kMillisecond);

}  // namespace
