#pragma once
// Unicode character information for every UTF-16 code unit.
//
// One process-wide table, indexed by the code unit without any range test,
// gives the major category, simple case forms, canonical two-element
// decomposition, compositions and combining class of each BMP character as
// Unicode 3.0 defines them (later additions read as undefined). Supplementary
// characters are not covered; a surrogate unit is looked up as itself.
//
// The table is expanded from compact source tables on its first use (a few
// megabytes and milliseconds that most processes never need) and never
// written afterwards; a look-up after that is one test of a flag.

#include <cstdint>
#include <span>
#include <vector>

using TWordDynArray = std::vector<uint16_t>;

struct TCharMap {
  uint16_t Base;      // first element of the decomposition
  uint16_t Composed;  // the character that decomposes to (Base, mark)
};
using TMapInfo = std::vector<TCharMap>;

// Major categories (the first letter of the general category).
enum : uint8_t {
  UC_Undefined = 0,
  UC_Letter = 1,
  UC_Mark = 2,
  UC_Number = 3,
  UC_Separator = 4,
  UC_Other = 5,
  UC_Punctuation = 6,
  UC_Symbol = 7,
};

struct TWideCharInfo {
  uint16_t UpperCase;  // simple upper-case form, the character itself when none
  uint16_t LowerCase;  // simple lower-case form, the character itself when none
  uint8_t Category;    // UC_ value
  bool IsComposing;    // second element of at least one decomposition
  bool IsUpper;        // general category Lu
  bool IsTitle;        // general category Lt
  // A letter (not title case) whose upper form lower-cases to its lower form
  // and whose lower form upper-cases to its upper form.
  bool IsCasePair;
  bool IsDefined;
  uint8_t CombiningClass;      // canonical combining class; 255 for enclosing marks
  TWordDynArray Decomposition;  // empty, or the two units of the canonical decomposition
  TWordDynArray TitleCase;      // empty, or the title-case form where it differs from the upper-case one
  // On a composing mark: (first element, character) of every decomposition
  // ending with the mark, ascending by character.
  TMapInfo Compositions;
};

// The table, built by the first look-up of any thread.
struct TWideCharsInfo {
  const TWideCharInfo& operator[](uint16_t C) const;
};
extern const TWideCharsInfo WideCharsInfo;

// Builds the table once; safe to call from any thread at any time.
void InitUnicodeCharInfo();

// Strips a character to its base letter by following the first elements of
// decompositions (U+01D5 -> U+0055); a character without one is returned as is.
uint16_t GetBaseWideChar(uint16_t C);

// Compact source tables. "Members" are the code points listed by
// UpperCaseInfo, in ascending order.
struct TUpperRec {
  uint16_t First;
  uint8_t Flags;  // bits 0-6: count; bit 7: every second code point
};
struct TLowerRec {
  uint8_t DeltaIndex;  // into UpperDeltasInfo, from 1
  uint8_t Count;       // the next Count members have that delta to their lower-case form
};
struct TTitleRec {
  uint16_t Title, Upper, Lower;
  uint16_t Decomposition1, Decomposition2;  // both 0 when none
};
struct TUnPairedRec {
  uint16_t Letter, Upper;
};
struct TMarkRec {
  uint8_t CombiningClass;
  uint16_t Count;  // the next Count defined marks have that class
};
struct TCategoryRec {
  uint16_t First, Count;
};

extern const std::span<const TUpperRec> UpperCaseInfo;
extern const std::span<const int16_t> UpperDeltasInfo;
extern const std::span<const TLowerRec> LowerCaseInfo;
// Groups of: skip, n, then n decomposition pairs for the next n members; the
// last group is a single skip word.
extern const std::span<const uint16_t> Mapping;
extern const std::span<const TTitleRec> TitleInfo;
extern const std::span<const TUnPairedRec> UnpairedInfo;
extern const std::span<const TMarkRec> MarkInfo;
extern const std::span<const TCategoryRec> CategoryLL;  // letters that are not upper case
extern const std::span<const TCategoryRec> CategoryLU;  // upper-case letters
extern const std::span<const TCategoryRec> CategoryM;
extern const std::span<const TCategoryRec> CategoryN;
extern const std::span<const TCategoryRec> CategoryZ;
extern const std::span<const TCategoryRec> CategoryC;
extern const std::span<const TCategoryRec> CategoryP;
extern const std::span<const TCategoryRec> CategoryS;
