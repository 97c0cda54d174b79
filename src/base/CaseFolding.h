#pragma once
// Unicode case folding.
//
// Simple folding maps one code point to one code point (never leaving its
// plane); full folding maps a code point to up to three UTF-16 units (U+00DF
// to "ss"). Names throughout the system compare under simple folding. The
// per-page tables are public so that byte-string code can fold code points in
// its own loops: GetFold(CaseFoldingTables[C >> 8], C).
//
// The tables are built while this module is statically initialised and only
// read afterwards, so any thread may fold without a lock. Code that runs in
// another module's static initialiser must call InitCaseFolding() first.

#include <cstdint>
#include <span>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"

// The folding of one page of 256 code points.
class TCharPage : public TRefObject {
public:
  // Low 16 bits of the simple folding of each code point of the page.
  uint16_t Folds[256];
  // The page created before this one; all pages form one chain.
  TCharPage* NextPage = nullptr;
  // Code point >> 8.
  int32_t PageIndex = 0;
  // Code point & 0xFF0000, added to a Folds entry.
  int32_t PlaneBase = 0;
  // First code point of the page with a full folding, and the slots in use.
  int32_t FullStart = 0;
  int32_t FullCount = 0;
  // Slot k: full folding of FullStart + k (empty when it has none). Empty
  // when the page has no full folding.
  std::vector<std::u16string> FullFolds;

  // Creates the page of CodePoint with every code point folding to itself,
  // links it into the chain and stores it in CaseFoldingTables.
  static TCharPage* Init(int32_t CodePoint);
  // Records the full folding of CodePoint (a code point of this page);
  // entries of one page must come in ascending order.
  void AddFill(int32_t CodePoint, const std::u16string& Folding);

  // Simple folding of CodePoint; Page is CaseFoldingTables[CodePoint >> 8]
  // and may be nil (the code point folds to itself).
  static int32_t GetFold(const TCharPage* Page, int32_t CodePoint) {
    return Page ? int32_t(Page->Folds[CodePoint & 0xFF]) + Page->PlaneBase : CodePoint;
  }
  // Writes the full folding of CodePoint into Dest at Index; returns the units
  // written (1 to 3), or 0 when they do not fit below min(MaxCount, Dest size).
  static int32_t GetFoldFull(const TCharPage* Page, int32_t CodePoint, std::span<char16_t> Dest, int32_t Index,
                             int32_t MaxCount);

protected:
  void Dispose() override;
};

constexpr int32_t CaseFoldingPageCount = 4352;  // covers U+0000 to U+10FFFF
// Page of each block of 256 code points; nil where every code point folds to
// itself.
extern TCharPage* CaseFoldingTables[CaseFoldingPageCount];

// Simple folding of any code point, including values outside 0..10FFFF
// (returned unchanged).
inline int32_t FoldCodePoint(int32_t CodePoint) {
  if (uint32_t(CodePoint) >= uint32_t(CaseFoldingPageCount) * 256u) return CodePoint;
  return TCharPage::GetFold(CaseFoldingTables[CodePoint >> 8], CodePoint);
}

// Builds the tables once; safe to call from any thread at any time.
void InitCaseFolding();

// Compact source tables. A run is |Count| code points, each Step after the
// previous one (the first counted from the last code point of the previous run,
// from 0 at the start of a table), folding to the code point plus Distance
// (Count > 0) or minus Distance (Count < 0).
struct TPackedCasePair {
  uint16_t Step;
  uint16_t Distance;
  int8_t Count;
};
struct TFullCasePair {
  uint16_t Code;
  uint16_t Len;
  uint16_t Units[3];
};
// Status C (common) and S (simple) mappings; the simple folding is both.
extern const std::span<const TPackedCasePair> CommonCaseFolding;
extern const std::span<const TPackedCasePair> SimpleCaseFolding;
// Status F (full) mappings, ascending by code point, all in the BMP.
extern const std::span<const TFullCasePair> FullCaseFolding;

// Simple folding of Count units of S from Start (from 1; below 1 counts as 1,
// Count is cut to the rest). A valid surrogate pair folds as one code point.
String FoldCase(const String& S, int32_t Start = 1, int32_t Count = 0x7FFFFFFF);
// Full folding of the range (U+00DF becomes "ss").
String FoldCaseFull(const String& S, int32_t Start = 1, int32_t Count = 0x7FFFFFFF);
// Fold the range into Buf from BufLen, writing below min(MaxLen, Buf size);
// return the units of S consumed and leave BufLen after the written units. A
// code point that does not fit is not consumed. The full form may let the
// units of its last code point run past MaxLen, within Buf.
int32_t FoldCase2Buf(const String& S, int32_t Start, int32_t Count, std::span<char16_t> Buf, int32_t& BufLen,
                     int32_t MaxLen);
int32_t FoldCaseFull2Buf(const String& S, int32_t Start, int32_t Count, std::span<char16_t> Buf, int32_t& BufLen,
                         int32_t MaxLen);

// True when A and B have the same length and are equal under simple folding.
bool CompareFold(const String& A, const String& B);
// Three-way comparison of two ranges under simple folding (starts from 1,
// below 1 counting as 1, counts cut to the rest). The first differing code
// point decides (fold of A's minus fold of B's); when one range is a prefix of
// the other the result is CountA - CountB.
int32_t CompareFoldEx(const String& A, const String& B, int32_t StartA, int32_t StartB, int32_t CountA,
                      int32_t CountB);
