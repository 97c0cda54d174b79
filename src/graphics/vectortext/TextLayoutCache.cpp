#include "graphics/vectortext/TextLayoutCache.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "graphics/vectortext/GlyphCache.h"
#include "graphics/vectortext/VectorText.h"

TTextLayoutCache::TTextLayoutCache(size_t AMaxBytes) : MaxBytes(AMaxBytes) {}

void TTextLayoutCache::Dispose() {
  Clear();
  TRefObject::Dispose();
}

size_t TTextLayoutCache::LayoutBytes(TVectorText* Text) {
  if (!Text) return 0;
  size_t N = sizeof(TCachedVectorText);
  for (int32_t L = 0; L < Text->GetLineCount(); ++L) {
    const int32_t Count = Text->GetGlyphsCount(L);
    N += sizeof(TGlyphLine) + sizeof(TTextLineInfo) + size_t(Count) * 2 * sizeof(void*);
    for (int32_t I = 0; I < Count; ++I) {
      (void)Text->GetGlyphInfoEx(L, I);
      // The reference (its font name mostly shared) and the measured glyph.
      N += sizeof(TGlyphPointer) + sizeof(TGlyphInfoEx);
    }
  }
  // Each distinct outline once: the glyphs share them.
  return N + Text->OutlineBytes();
}

TVectorText* TTextLayoutCache::Find(const String& Ident, TAllocVectorizerFunc Vectorizer, uint64_t Generation) {
  std::lock_guard<TSysLock> G(Lock);
  auto It = Index.find(Ident);
  if (It == Index.end() || It->second->Vectorizer != Vectorizer || It->second->Generation != Generation) {
    ++Misses;
    return nullptr;
  }
  ++Hits;
  Entries.splice(Entries.begin(), Entries, It->second);
  TVectorText* T = It->second->Text;
  T->_AddRef();
  return T;
}

void TTextLayoutCache::Add(const String& Ident, TAllocVectorizerFunc Vectorizer, uint64_t Generation,
                           TVectorText* Text) {
  if (!Text) return;
  // Every lazy size and outline made now, before other threads can see it.
  (void)Text->GetBmpSize(1.0, 0);
  const size_t Size = LayoutBytes(Text) + sizeof(TEntry) + Ident.size() * sizeof(char16_t) * 2;
  if (Size > MaxBytes) return;
  std::vector<TVectorText*> Released;
  {
    std::lock_guard<TSysLock> G(Lock);
    if (auto Old = Index.find(Ident); Old != Index.end()) Evict(Old->second, Released);
    Text->_AddRef();
    Entries.push_front(TEntry{Ident, Vectorizer, Generation, Text, Size});
    Index.emplace(Ident, Entries.begin());
    Bytes += Size;
    while (Bytes > MaxBytes && !Entries.empty()) Evict(std::prev(Entries.end()), Released);
  }
  for (TVectorText* T : Released) TRefObject::Free(T);
}

void TTextLayoutCache::Evict(TList::iterator It, std::vector<TVectorText*>& Released) {
  Bytes -= It->Bytes;
  Index.erase(It->Ident);
  Released.push_back(It->Text);
  Entries.erase(It);
}

void TTextLayoutCache::Clear() {
  std::vector<TVectorText*> Released;
  {
    std::lock_guard<TSysLock> G(Lock);
    for (TEntry& E : Entries) Released.push_back(E.Text);
    Entries.clear();
    Index.clear();
    Bytes = 0;
  }
  // Outside the lock: nothing a text does while it goes can wait for it.
  for (TVectorText* T : Released) TRefObject::Free(T);
}

size_t TTextLayoutCache::GetBytes() const {
  std::lock_guard<TSysLock> G(Lock);
  return Bytes;
}

int32_t TTextLayoutCache::GetCount() const {
  std::lock_guard<TSysLock> G(Lock);
  return int32_t(Entries.size());
}

int64_t TTextLayoutCache::GetHits() const {
  std::lock_guard<TSysLock> G(Lock);
  return Hits;
}

int64_t TTextLayoutCache::GetMisses() const {
  std::lock_guard<TSysLock> G(Lock);
  return Misses;
}

namespace {
std::atomic<TTextLayoutCache*> GTextLayouts{nullptr};
}  // namespace

TTextLayoutCache* TextLayoutCache() {
  static TTextLayoutCache* const Cache = [] {
    auto* C = new TTextLayoutCache(size_t(4) << 20);
    KeepForProcessLife(C);
    GTextLayouts.store(C, std::memory_order_release);
    return C;
  }();
  return Cache;
}

void ClearTextLayouts() {
  if (TTextLayoutCache* C = GTextLayouts.load(std::memory_order_acquire)) C->Clear();
}

