/*
 * Keeps text elements in a hash map for a single font, held once beside the map rather than in the
 * keys. Put switches to a new font by emptying the map, while Find with another font just misses
 * and leaves the entries alone. The caller of Find must release the reference it gets.
 */
#include "toolkit/memo/MemoTextCache.h"

#include "graphics/text/TextElement.h"

namespace {

// The direction goes first as one character, so the same text in two directions gets two entries:
// value 1 and "ab" give "1ab".
String MemoCacheKey(const String& Text, TRunDirectionOverride Direction) {
  String K(1, char16_t(u'0' + Direction));
  K += Text;
  return K;
}

}  // namespace

bool TMemoTextCache::SameFont(const TFontParams& Font) const {
  return FHasFont && IsFontEqual(Font, FFont) && Font.Colors.BkTransparent == FFont.Colors.BkTransparent;
}

TTextElement* TMemoTextCache::Find(const String& Text, const TFontParams& Font, TRunDirectionOverride Direction) {
  if (!SameFont(Font)) return nullptr;
  auto It = FItems.find(MemoCacheKey(Text, Direction));
  if (It == FItems.end()) return nullptr;
  TRefObject::AddRef(It->second);
  return It->second;
}

void TMemoTextCache::Put(const String& Text, const TFontParams& Font, TRunDirectionOverride Direction,
                         TTextElement* Element) {
  if (!Element) return;
  if (!SameFont(Font)) {
    Clear();
    FFont = Font;
    FHasFont = true;
  }
  // Runs before the insertion, so the new element is the first entry of the emptied map.
  if (FItems.size() >= MaxEntries) Clear();
  // A key already present keeps its old element, so a reference is taken only when the entry is
  // really added.
  auto [It, Added] = FItems.try_emplace(MemoCacheKey(Text, Direction), Element);
  if (Added) TRefObject::AddRef(Element);
}

void TMemoTextCache::Clear() {
  for (auto& [K, E] : FItems) TRefObject::Free(E);
  FItems.clear();
}

void TMemoTextCache::Dispose() {
  Clear();
  TRefObject::Dispose();
}
