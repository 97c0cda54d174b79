#include "slideshow/engine/SlideRandom.h"

#include <mutex>

#include "base/BasicTypes.h"
#include "base/Clock.h"
#include "base/HashList.h"
#include "base/Random.h"
#include "base/Threads.h"
#include "ini/IniFile.h"

namespace {

constexpr int32_t RegistryBuckets = 251;

// The registry lives for the process: the lists of every project opened stay
// until shut-down, so they and the lock are marked as kept for its life.
struct TSlideOrderRegistry {
  TSafeCriticalSection* Lock;
  THashList* Lists;
  TSlideOrderRegistry()
      : Lock(static_cast<TSafeCriticalSection*>(KeepForProcessLife(new TSafeCriticalSection))),
        Lists(static_cast<THashList*>(KeepForProcessLife(new THashList(RegistryBuckets)))) {}
};

TSlideOrderRegistry& Registry() {
  static TSlideOrderRegistry R;
  return R;
}

// Called with the registry lock held.
TSlideRandomList* FindListLocked(TIniFile* Ini) {
  String Path = Ini->ReadString(u"Main", u"ProjectFilePath", u"");
  if (Path.empty()) return nullptr;
  TSlideOrderRegistry& R = Registry();
  bool Created = false;
  TKeyItem* Item = R.Lists->GetKeyItemEx(Path, Created);
  if (Created) {
    KeepForProcessLife(Item);
    KeepForProcessLife(Item->GetHashItem());
  }
  if (auto* List = dynamic_cast<TSlideRandomList*>(Item->GetItems(0))) return List;
  auto* List = new TSlideRandomList(Ini);
  KeepForProcessLife(List);
  Item->Insert(0, List);
  return List;
}

// The mapped section index of slide Index, extending the list when it is too
// short; the identity without a list. Called with the registry lock held.
int32_t MapIndexLocked(TIniFile* Ini, int32_t Index) {
  TSlideRandomList* List = FindListLocked(Ini);
  if (!List || Index < 0) return Index;
  auto& Pairs = List->Pairs;
  if (Pairs.size() <= std::size_t(Index)) {
    std::size_t Old = Pairs.size();
    Pairs.resize(std::size_t(Index) + 1);
    for (std::size_t I = Old; I < Pairs.size(); ++I) Pairs[I] = {int32_t(I), 0};
  }
  return Pairs[std::size_t(Index)].Index;
}

}  // namespace

TSlideRandomList::TSlideRandomList(TIniFile* Ini) {
  int32_t Count = Ini->ReadInteger(u"Times", u"opt_slidescount", 0);
  if (Count < 0) Count = 0;
  Pairs.resize(std::size_t(Count));
  for (int32_t I = 0; I < Count; ++I) Pairs[std::size_t(I)] = {I, 0};
}

TSlideRandomList* FindSlideRandomList(TIniFile* Ini) {
  std::lock_guard<TSafeCriticalSection> G(*Registry().Lock);
  return FindListLocked(Ini);
}

std::vector<TSlidePair> GetSlidePairs(TIniFile* Ini) {
  std::lock_guard<TSafeCriticalSection> G(*Registry().Lock);
  TSlideRandomList* List = FindListLocked(Ini);
  return List ? List->Pairs : std::vector<TSlidePair>();
}

String GetSlideSectionName(TIniFile* Ini, int32_t Index) {
  int32_t Mapped;
  {
    std::lock_guard<TSafeCriticalSection> G(*Registry().Lock);
    Mapped = MapIndexLocked(Ini, Index);
  }
  return u"Slide" + IntToStr(Mapped + 1);
}

TIniSection* GetSlideSection(TIniFile* Ini, int32_t Index) {
  return Ini->FindSection(GetSlideSectionName(Ini, Index));
}

void RestoreSlideIndex(TIniFile* Ini, int32_t Index) {
  std::lock_guard<TSafeCriticalSection> G(*Registry().Lock);
  TSlideRandomList* List = FindListLocked(Ini);
  if (!List || Index < 0) return;
  auto& Pairs = List->Pairs;
  for (std::size_t P = 0; P < Pairs.size(); ++P) {
    if (Pairs[P].Index != Index) continue;
    // The entry at Index itself may lie beyond the list: nothing to swap with.
    if (P != std::size_t(Index) && std::size_t(Index) < Pairs.size()) {
      Pairs[P].Index = Pairs[std::size_t(Index)].Index;
      Pairs[std::size_t(Index)].Index = Index;
    }
    return;
  }
}

void RandomizePairsList(TSlidePair* Pairs, int32_t Count, TRandomGenerator* Generator) {
  if (!Pairs || Count < 1) return;
  if (!Generator) Randomize32(uint32_t(TimeGetTimeEx()));
  for (int32_t I = 0; I < Count; ++I) {
    uint32_t R = Generator ? Generator->Random32() : Random32();
    Pairs[I].Key = int32_t(R % 1000000u);
  }
  // Selection sort moving whole pairs; among equal keys the first found stays.
  for (int32_t N = Count; N >= 2; --N) {
    int32_t M = 0;
    for (int32_t I = N - 1; I >= 1; --I)
      if (Pairs[I].Key > Pairs[M].Key) M = I;
    if (M != N - 1) std::swap(Pairs[M], Pairs[N - 1]);
  }
}
