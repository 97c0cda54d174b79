#pragma once
// The text layout cache: vector texts laid out by the installed vectorizer
// and replayed from the process's glyph storage, kept under the key of what
// they were laid out from (for slide texts their short identifier: font
// name, style and lines), so that a text drawn again (every frame of a
// slide, every object showing the same title) is not vectorized, shaped
// and measured again.
//
// A layout is kept under its key, the vectorizer in use and the glyph
// storage's generation: a font of a name is the same face file for the
// process's life (the font cache keeps the faces it opened), and outlines
// leaving the storage (another show) change the generation, so a layout is
// never served for other fonts or outlines. Emptying the storage also lets
// go of every layout (they replay from it).
//
// Layouts are stored fully measured (every glyph's sizes and outline and
// every line's size made), after which readers only read them: one layout
// serves any number of threads at once. The cache is bounded by the bytes
// its layouts and keys hold and forgets the least recently used first;
// every look-up and change runs under its lock.

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include "base/RefObject.h"
#include "base/Threads.h"
#include "base/Types.h"
#include "graphics/vectortext/Vectorizer.h"

class TVectorText;

class TTextLayoutCache : public TRefObject {
public:
  explicit TTextLayoutCache(size_t AMaxBytes);

  // A new reference to the layout of Ident made with Vectorizer while the
  // storage was at Generation (now the most recently used), or nil.
  TVectorText* Find(const String& Ident, TAllocVectorizerFunc Vectorizer, uint64_t Generation);
  // Measures Text in full and keeps a reference to it (replacing what the
  // key held), forgetting the least recently used beyond the bound; a layout
  // larger than the whole bound is not kept. Text must not be changed after.
  void Add(const String& Ident, TAllocVectorizerFunc Vectorizer, uint64_t Generation, TVectorText* Text);
  void Clear();

  size_t GetBytes() const;
  int32_t GetCount() const;
  size_t GetMaxBytes() const { return MaxBytes; }
  int64_t GetHits() const;
  int64_t GetMisses() const;

  // What a measured layout occupies (its glyphs, outlines and references).
  static size_t LayoutBytes(TVectorText* Text);

protected:
  void Dispose() override;

private:
  struct TEntry {
    String Ident;
    TAllocVectorizerFunc Vectorizer = nullptr;
    uint64_t Generation = 0;
    TVectorText* Text = nullptr;  // one reference
    size_t Bytes = 0;
  };
  using TList = std::list<TEntry>;
  // Unlinks It; its text is released by the caller after the lock.
  void Evict(TList::iterator It, std::vector<TVectorText*>& Released);

  mutable TSysLock Lock;
  const size_t MaxBytes;
  size_t Bytes = 0;
  int64_t Hits = 0;
  int64_t Misses = 0;
  TList Entries;  // most recently used first
  std::unordered_map<String, TList::iterator> Index;
};

// The process's text layout cache (4 MiB), made on first use and kept for
// the process's life.
TTextLayoutCache* TextLayoutCache();
// Empties the process's cache when it was made (the glyph storage's Clear).
void ClearTextLayouts();
