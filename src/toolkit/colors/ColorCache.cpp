/*
 * Keeps a most-recent-first list of colours in memory and writes its changes through to an ini
 * section as decimal text. SetIniSec loads the list from a section; after that SetColor and
 * SetCount change memory and section together, so AddColor needs no separate save step. Count
 * tells how many entries are valid, while Colors only grows and may be longer. The cache frees the
 * section it made itself but not one bound from outside. ColorCache and SetColorCache share one
 * global instance, made on first use.
 */
#include "toolkit/colors/ColorCache.h"

#include <algorithm>
#include <cwctype>
#include <string>

#include "ini/IniFile.h"

namespace {

TColorCache* GColorCache = nullptr;

const char16_t* const CACHE_COUNT_KEY = u"Count";
const char16_t* const CACHE_COLOR_KEY = u"Color";

String ColorKey(int32_t Index) {
  const std::string N = std::to_string(Index);
  return String(CACHE_COLOR_KEY) + String(N.begin(), N.end());
}

String IntText(int64_t V) {
  const std::string N = std::to_string(V);
  return String(N.begin(), N.end());
}

int64_t StoredInt(TIniList* Sec, const String& Key) {
  return TIniItem::ToInt64(Sec->FindIdent(Key), 0);
}

// True for "Color" followed by decimal digits only, the number in Index.
bool ParseColorKey(const String& Name, int64_t& Index) {
  const String P(CACHE_COLOR_KEY);
  // One to ten digits must follow the prefix, so the largest number, 9999999999, fits easily into
  // int64_t.
  if (Name.size() <= P.size() || Name.size() > P.size() + 10) return false;
  for (size_t I = 0; I < P.size(); ++I)
    if (std::towlower(wint_t(Name[I])) != std::towlower(wint_t(P[I]))) return false;
  Index = 0;
  for (size_t I = P.size(); I < Name.size(); ++I) {
    if (Name[I] < u'0' || Name[I] > u'9') return false;
    Index = Index * 10 + (Name[I] - u'0');
  }
  return true;
}

}  // namespace

TColorCache::TColorCache() : IniSec(new TIniList), OwnsIniSec(true) {}

void TColorCache::Dispose() {
  SetIniSec(nullptr);
  TRefObject::Dispose();
}

// Going through int64_t keeps the word unsigned in the text: opaque white gives "4294967295", not
// "-1".
String TColorCache::ColorToText(const TFColorA& Color) { return IntText(int64_t(Color.Value())); }

void TColorCache::SetIniSec(TIniList* Section) {
  if (OwnsIniSec && IniSec) IniSec->Free();
  OwnsIniSec = false;
  IniSec = Section;
  if (!Section) return;
  // A damaged "Count" must not size the list: at most the cap is loaded.
  const int64_t Stored = StoredInt(Section, CACHE_COUNT_KEY);
  Count = int32_t(std::clamp<int64_t>(Stored, 0, CCOLORCACHEMAX));
  if (int32_t(Colors.size()) < Count) Colors.resize(size_t(Count));
  for (int32_t I = 0; I < Count; ++I)
    Colors[size_t(I)] = TFColorA::FromValue(uint32_t(StoredInt(Section, ColorKey(I))));
}

TFColorA TColorCache::GetColor(int32_t Index) const {
  return Index >= 0 && Index < Count ? Colors[size_t(Index)] : CLA_TRANSPARENT;
}

void TColorCache::SetColor(int32_t Index, const TFColorA& Color) {
  if (Index < 0 || Index >= Count) return;
  Colors[size_t(Index)] = Color;
  if (IniSec) IniSec->SetString(ColorKey(Index), ColorToText(Color));
}

void TColorCache::SetCount(int32_t N) {
  N = std::max(N, 0);
  if (int32_t(Colors.size()) < N) Colors.resize(size_t(N));
  // Shrinking runs from the end and clears each dropped slot, so a later growth finds no old
  // colour there.
  while (N < Count) {
    --Count;
    Colors[size_t(Count)] = CLA_TRANSPARENT;
    if (IniSec)
      if (TIniItem* K = IniSec->FindIdent(ColorKey(Count))) K->Free();
  }
  if (IniSec) {
    IniSec->SetString(CACHE_COUNT_KEY, IntText(N));
    while (Count < N) {
      IniSec->SetString(ColorKey(Count), u"0");
      ++Count;
    }
  } else {
    Count = N;
  }
}

int32_t TColorCache::AllocItem() {
  if (int32_t(Colors.size()) <= Count) Colors.resize(Colors.empty() ? 16 : Colors.size() * 2);
  SetCount(Count + 1);
  return Count - 1;
}

void TColorCache::TrimSection() {
  // A stored list longer than the cap (or a damaged "Count") is cut back to
  // the entries in memory: the count rewritten, the keys past it removed.
  if (!IniSec || StoredInt(IniSec, CACHE_COUNT_KEY) == Count) return;
  IniSec->SetString(CACHE_COUNT_KEY, IntText(Count));
  // Walks backwards so that freeing an item does not shift those still to be visited.
  for (int32_t I = IniSec->GetCount() - 1; I >= 0; --I) {
    TIniItem* K = IniSec->GetItem(I);
    int64_t N = 0;
    if (K && K->IsIdent() && ParseColorKey(K->GetName(), N) && N >= Count) K->Free();
  }
}

bool TColorCache::AddColor(const TFColorA& Color, int32_t Limit) {
  const int32_t Cap = Limit > 0 ? std::min(Limit, CCOLORCACHEMAX) : CCOLORCACHEMAX;
  if (Count > Cap) SetCount(Cap);
  TrimSection();
  int32_t I = -1;
  for (int32_t K = 0; K < Count; ++K)
    if (Colors[size_t(K)] == Color) {
      I = K;
      break;
    }
  const bool Added = I < 0;
  // A new colour takes a fresh slot while there is room, else the last entry is given up. Cap is
  // at least 1, so Count - 1 is a valid index here.
  if (Added) I = Count < Cap ? AllocItem() : Count - 1;
  for (int32_t K = I; K >= 1; --K) SetColor(K, Colors[size_t(K - 1)]);
  SetColor(0, Color);
  return Added;
}

TColorCache* ColorCache() {
  if (!GColorCache) GColorCache = new TColorCache;
  return GColorCache;
}

void SetColorCache(TColorCache* Cache) {
  if (Cache == GColorCache) return;
  TColorCache* Old = GColorCache;
  // The new cache is installed before the old one is freed, so ColorCache never returns an object
  // being destroyed.
  GColorCache = Cache;
  if (Old) Old->Free();
}
