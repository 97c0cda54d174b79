#pragma once
// The process-wide list of recently accepted colours of the colour dialog,
// most recent first, without duplicates, at most 16 long. Bound to a settings
// section it mirrors every change there at once: "Count" and "Color0",
// "Color1", ... each the colour as one unsigned 32-bit word in decimal
// (alpha << 24 | red << 16 | green << 8 | blue). Unbound it works in memory
// on a section of its own. Main thread only.
#include <cstdint>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/core/ColorTypes.h"

class TIniList;

using TFColorAArray = std::vector<TFColorA>;

// The most entries the cache keeps, also when a stored "Count" says more.
inline constexpr int32_t CCOLORCACHEMAX = 16;

class TColorCache : public TRefObject {
public:
  // Empty, on an own in-memory section.
  TColorCache();

  int32_t Count = 0;
  TFColorAArray Colors;  // index 0 the most recent; its length is the capacity
  TIniList* IniSec = nullptr;
  bool OwnsIniSec = false;

  // Frees the own section, binds Section (not owned; nil keeps the entries in
  // memory) and loads it: at most CCOLORCACHEMAX entries whatever its
  // "Count" says, missing keys read as 0, a negative count as empty.
  void SetIniSec(TIniList* Section);
  // CLA_TRANSPARENT outside 0..Count-1.
  TFColorA GetColor(int32_t Index) const;
  // Ignored outside 0..Count-1; written through when bound.
  void SetColor(int32_t Index, const TFColorA& Color);
  void SetCount(int32_t N);
  // Appends one entry; its index.
  int32_t AllocItem();
  // Puts Color first (all four bytes compared); true when it was not in the
  // list before. The list keeps at most Limit entries, never more than
  // CCOLORCACHEMAX; a longer stored list shrinks to that here.
  virtual bool AddColor(const TFColorA& Color, int32_t Limit);

  // The decimal text of a colour as the section stores it.
  static String ColorToText(const TFColorA& Color);

protected:
  void Dispose() override;

private:
  void TrimSection();
};

// The process-wide cache, made unbound on first call; no reference added.
TColorCache* ColorCache();
// Replaces the process-wide cache (takes over Cache's reference); the
// previous one is freed unless it is the same object. Nil frees it.
void SetColorCache(TColorCache* Cache);
