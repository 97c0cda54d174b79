#pragma once
// The glyph mask cache: the coverage a filled glyph outline leaves on the
// pixel grid, kept so that a glyph drawn again is blended from its stored
// coverage instead of being flattened and rasterized anew.
//
// A mask is the rasterizer's own coverage (0 to 256 a pixel, in the runs it
// hands over) of the outline filled where it is drawn, kept relative to the
// whole pixels of its offset. It serves again only where the fill would
// give exactly the same coverage moved by whole pixels: the same outline
// (points and kinds, bit for bit), scale and fill rule, and along each axis
// either the same offset, or the same fraction of the offset with every
// coordinate of the glyph inside the same power-of-two range (there a float
// keeps the same fraction bits at either place, so every point the fill
// computes moves by exactly the whole pixels). Colours, gradients and the
// target are not part of a mask. A mask holds coverage only: strokes and
// outlines moved point by point are drawn the usual way.
//
// The cache is bounded by the bytes of its masks and keys and forgets the
// least recently used first. It is shared between threads: every look-up
// and change runs under its lock, and a mask found stays valid for the
// reference the finder holds while others evict it.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/RefObject.h"
#include "base/Threads.h"
#include "graphics/vector/Path.h"

// Coverage in runs of rows, as the rasterizer hands them over: run I covers
// columns X1..X2 of row Y (relative to the whole pixels of the offset the
// glyph was drawn at), its values from Coverage[Offset] on. Plain data
// shared by std::shared_ptr: the process's cache keeps masks for as long as
// it likes, so they are not counted objects.
class TCoverageMask {
public:
  struct TRun {
    int32_t Y = 0;
    int32_t X1 = 0;
    int32_t X2 = 0;
    uint32_t Offset = 0;
  };
  std::vector<TRun> Runs;
  std::vector<uint16_t> Coverage;

  void AddRun(int32_t Y, int32_t X1, int32_t X2, const uint16_t* Values);
  // What the mask occupies, its object included.
  size_t ByteSize() const;
};

// What a glyph's coverage depends on. Items are the outline's first Count
// items; nothing is copied until the key is stored. Along each axis, Place
// is the fraction of the offset and Range the binary exponent all the
// glyph's coordinates share, or Place the whole offset and Range
// GlyphMaskExactPlace.
struct TGlyphMaskKey {
  const TPathItem* Items = nullptr;
  int32_t Count = 0;
  float Scale = 0;
  float PlaceX = 0;
  float PlaceY = 0;
  int32_t RangeX = 0;
  int32_t RangeY = 0;
  bool EvenOdd = false;

  uint64_t Hash() const;
};

inline constexpr int32_t GlyphMaskExactPlace = -1000;

class TGlyphMaskCache : public TRefObject {
public:
  // MaxBytes bounds the masks and stored keys together.
  explicit TGlyphMaskCache(size_t AMaxBytes);

  // The mask stored under Key (now the most recently used), or nil.
  std::shared_ptr<const TCoverageMask> Find(const TGlyphMaskKey& Key);
  // Stores Mask under Key, forgetting the least
  // recently used masks beyond the bound; a mask larger than the whole bound
  // is not stored. A key already stored keeps its mask.
  void Add(const TGlyphMaskKey& Key, const std::shared_ptr<const TCoverageMask>& Mask);
  void Clear();

  size_t GetBytes() const;
  int32_t GetCount() const;
  size_t GetMaxBytes() const { return MaxBytes; }
  // Look-ups answered from the cache and not, since it was made.
  int64_t GetHits() const;
  int64_t GetMisses() const;

protected:
  void Dispose() override;

private:
  struct TEntry {
    uint64_t Hash = 0;
    std::vector<TPathItem> Items;
    float Scale = 0;
    float PlaceX = 0;
    float PlaceY = 0;
    int32_t RangeX = 0;
    int32_t RangeY = 0;
    bool EvenOdd = false;
    std::shared_ptr<const TCoverageMask> Mask;
    size_t Bytes = 0;
  };
  using TList = std::list<TEntry>;

  static bool Matches(const TEntry& E, const TGlyphMaskKey& Key, uint64_t Hash);
  TList::iterator Locate(const TGlyphMaskKey& Key, uint64_t Hash);
  void Evict(TList::iterator It);

  mutable TSysLock Lock;
  const size_t MaxBytes;
  size_t Bytes = 0;
  int64_t Hits = 0;
  int64_t Misses = 0;
  TList Entries;  // most recently used first
  std::unordered_multimap<uint64_t, TList::iterator> Index;
};

// The process's glyph mask cache (8 MiB), made on first use and kept for the
// process's life.
TGlyphMaskCache* GlyphMaskCache();
