// Insert and lookup costs of the hashed containers for typical name keys.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/ByteString.h"
#include "base/HashList.h"
#include "base/IDList.h"
#include "base/IntHashList.h"
#include "base/ObjMap.h"

namespace {

std::vector<std::string> Names(int64_t N) {
  std::vector<std::string> R;
  R.reserve(size_t(N));
  for (int64_t I = 0; I < N; ++I) R.push_back("Section" + std::to_string(I * 7919 % 100003) + ".Key");
  return R;
}

std::vector<TByteString> ByteNames(int64_t N) {
  std::vector<TByteString> R;
  for (const auto& S : Names(N)) R.push_back(Data2ByteString(S));
  return R;
}

std::vector<String> WideNames(int64_t N) {
  std::vector<String> R;
  for (const auto& S : Names(N)) R.emplace_back(S.begin(), S.end());
  return R;
}

void BM_IntHashListInsert(benchmark::State& State) {
  auto Keys = ByteNames(State.range(0));
  for (auto _ : State) {
    TIntHashList L;
    for (size_t I = 0; I < Keys.size(); ++I) IntHashList_SetValue(L, Keys[I], int32_t(I));
    benchmark::DoNotOptimize(L.Count);
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

void BM_IntHashListLookup(benchmark::State& State) {
  auto Keys = ByteNames(State.range(0));
  TIntHashList L;
  for (size_t I = 0; I < Keys.size(); ++I) IntHashList_SetValue(L, Keys[I], int32_t(I));
  for (auto _ : State)
    for (const auto& K : Keys) benchmark::DoNotOptimize(IntHashList_GetValue(L, K, -1));
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

void BM_HashListInsert(benchmark::State& State) {
  auto Keys = WideNames(State.range(0));
  for (auto _ : State) {
    auto L = MakeRef<THashList>(int32_t(Keys.size()));
    for (const auto& K : Keys) benchmark::DoNotOptimize(L->GetKeyItem(K));
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

void BM_HashListLookup(benchmark::State& State) {
  auto Keys = WideNames(State.range(0));
  auto L = MakeRef<THashList>(int32_t(Keys.size()));
  for (const auto& K : Keys) L->GetKeyItem(K);
  TKeyItem* Item;
  for (auto _ : State)
    for (const auto& K : Keys) benchmark::DoNotOptimize(L->GetExistingKeyItem(K, Item));
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

void BM_ObjMapInsert(benchmark::State& State) {
  auto Keys = ByteNames(State.range(0));
  for (auto _ : State) {
    TObjMap M;
    for (const auto& K : Keys) M.Add(K, nullptr);
    benchmark::DoNotOptimize(M.GetCount());
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

void BM_ObjMapLookupFoldCase(benchmark::State& State) {
  auto Keys = ByteNames(State.range(0));
  TObjMap M;
  for (const auto& K : Keys) M.Add(K, nullptr);
  for (auto _ : State)
    for (const auto& K : Keys) benchmark::DoNotOptimize(M.IndexOf(K, true));
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

void BM_IDListFind(benchmark::State& State) {
  auto Keys = ByteNames(State.range(0));
  TIDList L;
  for (const auto& K : Keys) L.Add(K);
  for (auto _ : State)
    for (const auto& K : Keys) benchmark::DoNotOptimize(L.Find(K, false, false));
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

}  // namespace

BENCHMARK(BM_IntHashListInsert)->Arg(100)->Arg(10000);
BENCHMARK(BM_IntHashListLookup)->Arg(100)->Arg(10000);
BENCHMARK(BM_HashListInsert)->Arg(100)->Arg(10000);
BENCHMARK(BM_HashListLookup)->Arg(100)->Arg(10000);
BENCHMARK(BM_ObjMapInsert)->Arg(100)->Arg(10000);
BENCHMARK(BM_ObjMapLookupFoldCase)->Arg(100)->Arg(10000);
BENCHMARK(BM_IDListFind)->Arg(100)->Arg(10000);
