#include "graphics/vector/GlyphMaskCache.h"

#include <cstring>
#include <mutex>

namespace {

uint32_t FloatBits(float F) {
  uint32_t B;
  std::memcpy(&B, &F, sizeof B);
  return B;
}

// A 64-bit mix of each word into the state (the finaliser of splitmix64).
inline uint64_t MixWord(uint64_t H, uint64_t W) {
  H ^= W + 0x9E3779B97F4A7C15ull + (H << 6) + (H >> 2);
  H ^= H >> 31;
  H *= 0xBF58476D1CE4E5B9ull;
  return H ^ (H >> 29);
}

}  // namespace

void TCoverageMask::AddRun(int32_t Y, int32_t X1, int32_t X2, const uint16_t* Values) {
  if (X2 < X1) return;
  Runs.push_back(TRun{Y, X1, X2, uint32_t(Coverage.size())});
  Coverage.insert(Coverage.end(), Values, Values + (X2 - X1 + 1));
}

size_t TCoverageMask::ByteSize() const {
  return sizeof(TCoverageMask) + Runs.capacity() * sizeof(TRun) + Coverage.capacity() * sizeof(uint16_t);
}

uint64_t TGlyphMaskKey::Hash() const {
  uint64_t H = MixWord(uint64_t(Count), (uint64_t(FloatBits(Scale)) << 1) | (EvenOdd ? 1 : 0));
  H = MixWord(H, (uint64_t(FloatBits(PlaceX)) << 32) | FloatBits(PlaceY));
  H = MixWord(H, (uint64_t(uint32_t(RangeX)) << 32) | uint32_t(RangeY));
  for (int32_t I = 0; I < Count; ++I) {
    const TPathItem& It = Items[I];
    H = MixWord(H, (uint64_t(FloatBits(It.Pt.X)) << 32) | FloatBits(It.Pt.Y));
    H = MixWord(H, uint64_t(uint32_t(It.Kind)));
  }
  return H;
}

TGlyphMaskCache::TGlyphMaskCache(size_t AMaxBytes) : MaxBytes(AMaxBytes) {}

void TGlyphMaskCache::Dispose() {
  Clear();
  TRefObject::Dispose();
}

bool TGlyphMaskCache::Matches(const TEntry& E, const TGlyphMaskKey& Key, uint64_t Hash) {
  if (E.Hash != Hash || E.Items.size() != size_t(Key.Count) || E.EvenOdd != Key.EvenOdd) return false;
  // Bit for bit: the coverage follows the exact values the drawing uses.
  if (FloatBits(E.Scale) != FloatBits(Key.Scale) || FloatBits(E.PlaceX) != FloatBits(Key.PlaceX) ||
      FloatBits(E.PlaceY) != FloatBits(Key.PlaceY) || E.RangeX != Key.RangeX || E.RangeY != Key.RangeY)
    return false;
  for (int32_t I = 0; I < Key.Count; ++I) {
    const TPathItem& A = E.Items[size_t(I)];
    const TPathItem& B = Key.Items[I];
    if (A.Kind != B.Kind || FloatBits(A.Pt.X) != FloatBits(B.Pt.X) || FloatBits(A.Pt.Y) != FloatBits(B.Pt.Y))
      return false;
  }
  return true;
}

TGlyphMaskCache::TList::iterator TGlyphMaskCache::Locate(const TGlyphMaskKey& Key, uint64_t Hash) {
  auto Range = Index.equal_range(Hash);
  for (auto It = Range.first; It != Range.second; ++It)
    if (Matches(*It->second, Key, Hash)) return It->second;
  return Entries.end();
}

std::shared_ptr<const TCoverageMask> TGlyphMaskCache::Find(const TGlyphMaskKey& Key) {
  const uint64_t Hash = Key.Hash();
  std::lock_guard<TSysLock> G(Lock);
  const auto It = Locate(Key, Hash);
  if (It == Entries.end()) {
    ++Misses;
    return nullptr;
  }
  ++Hits;
  Entries.splice(Entries.begin(), Entries, It);
  return It->Mask;
}

void TGlyphMaskCache::Evict(TList::iterator It) {
  auto Range = Index.equal_range(It->Hash);
  for (auto I = Range.first; I != Range.second; ++I)
    if (I->second == It) {
      Index.erase(I);
      break;
    }
  Bytes -= It->Bytes;
  Entries.erase(It);
}

void TGlyphMaskCache::Add(const TGlyphMaskKey& Key, const std::shared_ptr<const TCoverageMask>& Mask) {
  if (!Mask || Key.Count < 0) return;
  const size_t Need = sizeof(TEntry) + 4 * sizeof(void*) + size_t(Key.Count) * sizeof(TPathItem) + Mask->ByteSize();
  if (Need > MaxBytes) return;
  const uint64_t Hash = Key.Hash();
  std::lock_guard<TSysLock> G(Lock);
  if (Locate(Key, Hash) != Entries.end()) return;
  while (!Entries.empty() && Bytes + Need > MaxBytes) Evict(std::prev(Entries.end()));
  TEntry E;
  E.Hash = Hash;
  E.Items.assign(Key.Items, Key.Items + Key.Count);
  E.Scale = Key.Scale;
  E.PlaceX = Key.PlaceX;
  E.PlaceY = Key.PlaceY;
  E.RangeX = Key.RangeX;
  E.RangeY = Key.RangeY;
  E.EvenOdd = Key.EvenOdd;
  E.Bytes = Need;
  E.Mask = Mask;
  Entries.push_front(std::move(E));
  Index.emplace(Hash, Entries.begin());
  Bytes += Need;
}

void TGlyphMaskCache::Clear() {
  std::lock_guard<TSysLock> G(Lock);
  Index.clear();
  Entries.clear();
  Bytes = 0;
}

size_t TGlyphMaskCache::GetBytes() const {
  std::lock_guard<TSysLock> G(Lock);
  return Bytes;
}

int32_t TGlyphMaskCache::GetCount() const {
  std::lock_guard<TSysLock> G(Lock);
  return int32_t(Entries.size());
}

int64_t TGlyphMaskCache::GetHits() const {
  std::lock_guard<TSysLock> G(Lock);
  return Hits;
}

int64_t TGlyphMaskCache::GetMisses() const {
  std::lock_guard<TSysLock> G(Lock);
  return Misses;
}

TGlyphMaskCache* GlyphMaskCache() {
  static TGlyphMaskCache* const Cache = [] {
    auto* C = new TGlyphMaskCache(size_t(8) << 20);
    KeepForProcessLife(C);
    return C;
  }();
  return Cache;
}
