// Building and reading back the comma-separated number texts that INI values
// hold, the hottest byte-string path when settings and projects load and save.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/ByteString.h"
#include "base/ByteStringBuilder.h"
#include "base/ByteStringList.h"

namespace {

void BM_BuildNumberList(benchmark::State& State) {
  const int N = int(State.range(0));
  for (auto _ : State) {
    TByteStringBuilder B;
    for (int I = 0; I < N; ++I) {
      if (I) B.AddByte(',');
      B.InsertInt(-1, I * 7919 - 100000);
      B.AddByte(',');
      B.InsertFloat(-1, I / 3.0, 16);
    }
    TByteString S = B.Close();
    benchmark::DoNotOptimize(S.Data());
  }
  State.SetItemsProcessed(State.iterations() * N * 2);
}
BENCHMARK(BM_BuildNumberList)->Arg(16)->Arg(1024);

void BM_ParseNumberList(benchmark::State& State) {
  const int N = int(State.range(0));
  std::vector<double> Values;
  for (int I = 0; I < N; ++I) Values.push_back(I / 3.0 - 50);
  const TByteString S = FloatListToByteString(Values, 0, N, 16);
  for (auto _ : State) {
    const TCommaList L = CommaList(S);
    double Sum = 0;
    for (int32_t I = 0; I < L.GetCount(); ++I) Sum += L.ToFloat(I, 0);
    benchmark::DoNotOptimize(Sum);
  }
  State.SetItemsProcessed(State.iterations() * N);
}
BENCHMARK(BM_ParseNumberList)->Arg(4)->Arg(1024);

void BM_CopyShared(benchmark::State& State) {
  const TByteString S = Data2ByteString("a value shared by many INI items");
  for (auto _ : State) {
    TByteString C = S;
    benchmark::DoNotOptimize(C.Data());
  }
}
BENCHMARK(BM_CopyShared);

}  // namespace
