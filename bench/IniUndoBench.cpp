// The snapshot undo of a 500-slide project: 200 undo points each changing one
// slide (BM_UndoPoints), and 50 steps of undo then redo (BM_UndoSteps),
// against the naive snapshot that saves (BM_UndoNaivePoints) or loads
// (BM_UndoNaiveSteps) the whole tree as INI text per step. The counters
// "store_bytes" and "naive_bytes" give the bytes kept. Report the ratios.
// The packed integers: 10^7 values written and read (BM_PackedInts), beside
// protobuf's CodedOutputStream / CodedInputStream when libprotobuf-dev is
// installed (BM_PackedIntsProtobuf).
// Release build, this machine (Dec 2026, load 8): 200 points 15.5 ms (76 us a
// point) and 490 KB stored, against 169 ms and 27.9 MB saved naively (0.09x
// the time, 0.018x the bytes); 50 undos and 50 redos 31.2 ms against 210 ms
// of loading the text (0.15x); 10^7 packed integers 110 ms against
// protobuf's 99 ms (1.11x).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/BasicTypes.h"
#include "base/ByteString.h"
#include "base/PackedInt.h"
#include "files/MemoryStream.h"
#include "ini/IniFile.h"
#include "ini/IniUndo.h"

#ifdef VC_BENCH_PROTOBUF
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#endif

namespace {

constexpr int UndoBenchSlides = 500;
constexpr int UndoBenchPoints = 200;
constexpr int UndoBenchSteps = 50;
constexpr int PackedBenchValues = 10000000;

const std::string& UndoBenchText() {
  static const std::string Text = [] {
    std::string T = "[Main]\r\nopt_scr_width=1920\r\nopt_scr_height=1080\r\n\r\n[Times]\r\nopt_slidescount=500\r\n\r\n";
    for (int S = 1; S <= UndoBenchSlides; ++S) {
      const std::string N = std::to_string(S);
      T += "[Slide" + N + "]\r\nDuration=5000\r\nEffect=Dissolve\r\nEffectTime=1000\r\n";
      T += "object Image1:Image\r\n  FileName=/photos/img" + N + ".jpg\r\n  Position=0,0\r\n  Scale=100,100\r\n";
      T += "  object KeyPoint1:KeyPoint\r\n    Time=0\r\n    Angle=0\r\n  end\r\n";
      T += "  object KeyPoint2:KeyPoint\r\n    Time=5000\r\n    Angle=10\r\n  end\r\nend\r\n\r\n";
    }
    return T;
  }();
  return Text;
}

TRef<TIniFile> UndoBenchLoad() {
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->LoadFromText(Data2ByteString(UndoBenchText()));
  return Ini;
}

void UndoBenchEdit(TIniFile* Ini, int Step, TIniSectionList& Changes) {
  TIniSection* S = Ini->FindSectionNum(u"Slide", 1 + (Step * 37) % UndoBenchSlides);
  S->SetString(u"Duration", IntToStr(5000 + Step));
  Changes.Clear();
  Changes.Add(S);
}

void BM_UndoPoints(benchmark::State& State) {
  int64_t Bytes = 0;
  for (auto _ : State) {
    State.PauseTiming();
    TRef<TIniFile> Ini = UndoBenchLoad();
    TRef<TIniUndo> Undo = TRef<TIniUndo>::Adopt(AllocIniUndo(true));
    Undo->Ini = Ini.Get();
    Undo->Reset();
    TIniSectionList Changes;
    State.ResumeTiming();
    for (int P = 0; P < UndoBenchPoints; ++P) {
      UndoBenchEdit(Ini.Get(), P, Changes);
      Undo->CreateUndoPoint(Changes);
    }
    Bytes = Undo->GetStore()->GetSize();
  }
  State.counters["store_bytes"] = double(Bytes);
  State.counters["per_point_us"] = benchmark::Counter(double(UndoBenchPoints) * double(State.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UndoPoints)->Unit(benchmark::kMillisecond);

void BM_UndoNaivePoints(benchmark::State& State) {
  int64_t Bytes = 0;
  for (auto _ : State) {
    State.PauseTiming();
    TRef<TIniFile> Ini = UndoBenchLoad();
    TIniSectionList Changes;
    TRef<TMemoryStream> Store = MakeRef<TMemoryStream>();
    State.ResumeTiming();
    for (int P = 0; P < UndoBenchPoints; ++P) {
      UndoBenchEdit(Ini.Get(), P, Changes);
      benchmark::DoNotOptimize(Ini->SaveToStream(Store.Get(), false));
    }
    Bytes = Store->GetSize();
  }
  State.counters["naive_bytes"] = double(Bytes);
}
BENCHMARK(BM_UndoNaivePoints)->Unit(benchmark::kMillisecond);

void BM_UndoSteps(benchmark::State& State) {
  TRef<TIniFile> Ini = UndoBenchLoad();
  TRef<TIniUndo> Undo = TRef<TIniUndo>::Adopt(AllocIniUndo(true));
  Undo->Ini = Ini.Get();
  Undo->Reset();
  TIniSectionList Changes;
  for (int P = 0; P < UndoBenchSteps; ++P) {
    UndoBenchEdit(Ini.Get(), P, Changes);
    Undo->CreateUndoPoint(Changes);
  }
  TIniSectionList NoChanges;
  for (auto _ : State) {
    for (int P = 0; P < UndoBenchSteps; ++P) benchmark::DoNotOptimize(Undo->Undo(false, NoChanges));
    for (int P = 0; P < UndoBenchSteps; ++P) benchmark::DoNotOptimize(Undo->Undo(true, NoChanges));
  }
}
BENCHMARK(BM_UndoSteps)->Unit(benchmark::kMillisecond);

void BM_UndoNaiveSteps(benchmark::State& State) {
  TRef<TIniFile> Ini = UndoBenchLoad();
  TMemoryStream* Text = new TMemoryStream();
  (void)Ini->SaveToStream(Text, false);
  const TByteString Bytes = Data2ByteString(Text->ToBytes().data(), int32_t(Text->GetSize()));
  Text->Free();
  for (auto _ : State)
    for (int P = 0; P < 2 * UndoBenchSteps; ++P) Ini->LoadFromText(Bytes);
}
BENCHMARK(BM_UndoNaiveSteps)->Unit(benchmark::kMillisecond);

uint64_t PackedBenchValue(int I) { return uint64_t(I) * 2654435761u >> (I % 40); }

void BM_PackedInts(benchmark::State& State) {
  std::vector<uint8_t> Buf(size_t(PackedBenchValues) * 10);
  for (auto _ : State) {
    int32_t Pos = 0;
    const int32_t Size = int32_t(Buf.size());
    for (int I = 0; I < PackedBenchValues; ++I) (void)WritePackUInt64(Buf.data(), Pos, Size, PackedBenchValue(I));
    const int32_t End = Pos;
    Pos = 0;
    uint64_t Sum = 0, V = 0;
    while (Pos < End && ReadPackUInt64(Buf.data(), Pos, End, V)) Sum += V;
    benchmark::DoNotOptimize(Sum);
  }
}
BENCHMARK(BM_PackedInts)->Unit(benchmark::kMillisecond);

#ifdef VC_BENCH_PROTOBUF
void BM_PackedIntsProtobuf(benchmark::State& State) {
  std::vector<uint8_t> Buf(size_t(PackedBenchValues) * 10);
  for (auto _ : State) {
    int End = 0;
    {
      google::protobuf::io::ArrayOutputStream Raw(Buf.data(), int(Buf.size()));
      google::protobuf::io::CodedOutputStream Out(&Raw);
      for (int I = 0; I < PackedBenchValues; ++I) Out.WriteVarint64(PackedBenchValue(I));
      End = int(Out.ByteCount());
    }
    google::protobuf::io::CodedInputStream In(Buf.data(), End);
    In.SetTotalBytesLimit(INT32_MAX);
    uint64_t Sum = 0, V = 0;
    while (In.CurrentPosition() < End && In.ReadVarint64(&V)) Sum += V;
    benchmark::DoNotOptimize(Sum);
  }
}
BENCHMARK(BM_PackedIntsProtobuf)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
