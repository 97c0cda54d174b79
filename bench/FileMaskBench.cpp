// File masks against long names: a star followed by a long literal that
// nearly matches a name of 58,000 characters, and a mask longer than the
// name. Both should take well under a millisecond.

#include <benchmark/benchmark.h>

#include "base/RefObject.h"
#include "files/FileMask.h"

namespace {

void BM_FileMaskLongStarLiteral(benchmark::State& State) {
  auto M = MakeRef<TSingleFileMask>();
  M->SetMask(u"*" + String(29000, u'a') + u"b");
  const String Name(58000, u'a');
  for (auto _ : State) benchmark::DoNotOptimize(M->Check(Name));
}
BENCHMARK(BM_FileMaskLongStarLiteral)->Unit(benchmark::kMicrosecond);

void BM_FileMaskLongerThanName(benchmark::State& State) {
  auto M = MakeRef<TSingleFileMask>();
  M->SetMask(u"*" + String(58000, u'a') + u"?*");
  const String Name(58000, u'a');
  for (auto _ : State) benchmark::DoNotOptimize(M->Check(Name));
}
BENCHMARK(BM_FileMaskLongerThanName)->Unit(benchmark::kMicrosecond);

}  // namespace
