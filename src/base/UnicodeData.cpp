#include "base/UnicodeData.h"

#include <atomic>
#include <mutex>

namespace {

#include "base/UnicodeInfoData.inc"

// Made by the first look-up and kept for the process's life. (A table of
// static storage would be written whole by the start-up's initialisers, its
// empty arrays too, and so take its pages in every process.)
TWideCharInfo* Table = nullptr;
std::once_flag BuildOnce;
std::atomic<bool> Built{false};

template <class F>
void ApplyRanges(std::span<const TCategoryRec> Ranges, F&& Set) {
  for (const TCategoryRec& R : Ranges)
    for (uint32_t C = R.First; C < uint32_t(R.First) + R.Count && C < 0x10000; ++C) Set(Table[C]);
}

// Expands the source tables; each step works on the result of the ones before.
// Called once, before any reader sees the table. Uses the data arrays, not the
// spans, so a first look-up from another module's static initialiser finds
// them filled.
void BuildTable() {
  Table = new TWideCharInfo[0x10000]();
  // Members: the code points UpperCaseInfo lists, ascending.
  std::vector<uint16_t> Members;
  for (const TUpperRec& R : UpperCaseInfoData) {
    const uint32_t N = R.Flags & 0x7F;
    const uint32_t Step = (R.Flags & 0x80) ? 2 : 1;
    for (uint32_t K = 0; K < N; ++K) {
      const uint32_t C = R.First + K * Step;
      if (C > 0xFFFF) break;
      Table[C].UpperCase = uint16_t(C);
      Members.push_back(uint16_t(C));
    }
  }
  size_t M = 0;
  for (const TLowerRec& R : LowerCaseInfoData) {
    const int16_t Delta =
        R.DeltaIndex >= 1 && R.DeltaIndex <= std::size(UpperDeltasInfoData) ? UpperDeltasInfoData[R.DeltaIndex - 1] : 0;
    for (uint32_t K = 0; K < R.Count && M < Members.size(); ++K, ++M) {
      TWideCharInfo& E = Table[Members[M]];
      E.LowerCase = uint16_t(Members[M] + Delta);
      E.IsUpper = true;
      E.Category = UC_Letter;
    }
  }

  // Decompositions of members.
  {
    const size_t W = std::size(MappingData);
    size_t I = 0;
    size_t Cursor = 0;
    while (I < W) {
      Cursor += MappingData[I++];
      if (I >= W) break;
      const uint32_t N = MappingData[I++];
      for (uint32_t K = 0; K < N && I + 1 < W; ++K, ++Cursor, I += 2)
        if (Cursor < Members.size()) Table[Members[Cursor]].Decomposition = {MappingData[I], MappingData[I + 1]};
    }
  }

  for (const TTitleRec& R : TitleInfoData) {
    TWideCharInfo& E = Table[R.Title];
    E.IsTitle = true;
    E.IsUpper = false;
    E.Category = UC_Letter;
    E.UpperCase = R.Upper;
    E.LowerCase = R.Lower;
    if (R.Decomposition1 != 0) E.Decomposition = {R.Decomposition1, R.Decomposition2};
    for (uint16_t Partner : {R.Upper, R.Lower})
      if (Partner != R.Title) {
        Table[Partner].TitleCase = {R.Title};
        Table[Partner].Category = UC_Letter;
      }
  }

  for (const TUnPairedRec& R : UnpairedInfoData) {
    TWideCharInfo& E = Table[R.Letter];
    E.LowerCase = R.Letter;
    E.UpperCase = R.Upper;
    E.IsUpper = false;
    E.Category = UC_Letter;
  }

  // A lower-case letter takes its case forms and arrays from the first upper-
  // or title-case letter that names it; its decomposition base is lowered below.
  for (uint32_t C = 0; C < 0x10000; ++C) {
    const TWideCharInfo& E = Table[C];
    if (!(E.IsUpper || E.IsTitle)) continue;
    TWideCharInfo& P = Table[E.LowerCase];
    if (P.UpperCase != 0 || &P == &E) continue;
    P.UpperCase = E.UpperCase;
    P.LowerCase = E.LowerCase;
    P.Decomposition = E.Decomposition;
    P.TitleCase = E.TitleCase;
    P.Compositions = E.Compositions;
    P.Category = UC_Letter;
    P.IsUpper = false;
    P.IsTitle = false;
  }

  ApplyRanges(CategoryLLData, [](TWideCharInfo& E) {
    E.Category = UC_Letter;
    E.IsUpper = false;
  });
  ApplyRanges(CategoryLUData, [](TWideCharInfo& E) {
    E.Category = UC_Letter;
    E.IsUpper = true;
  });
  ApplyRanges(CategoryMData, [](TWideCharInfo& E) { E.Category = UC_Mark; });
  ApplyRanges(CategoryNData, [](TWideCharInfo& E) { E.Category = UC_Number; });
  ApplyRanges(CategoryZData, [](TWideCharInfo& E) { E.Category = UC_Separator; });
  ApplyRanges(CategoryCData, [](TWideCharInfo& E) { E.Category = UC_Other; });
  ApplyRanges(CategoryPData, [](TWideCharInfo& E) { E.Category = UC_Punctuation; });
  ApplyRanges(CategorySData, [](TWideCharInfo& E) { E.Category = UC_Symbol; });

  for (uint32_t C = 0; C < 0x10000; ++C) {
    TWideCharInfo& E = Table[C];
    E.IsDefined = E.Category != UC_Undefined;
    if (E.IsDefined && E.UpperCase == 0) {
      E.UpperCase = uint16_t(C);
      E.LowerCase = uint16_t(C);
    }
  }

  {
    uint32_t C = 0;
    for (const TMarkRec& R : MarkInfoData)
      for (uint32_t K = 0; K < R.Count; ++K) {
        while (C < 0x10000 && !(Table[C].IsDefined && Table[C].Category == UC_Mark)) ++C;
        if (C >= 0x10000) break;
        Table[C++].CombiningClass = R.CombiningClass;
      }
  }

  for (uint32_t C = 0; C < 0x10000; ++C) {
    TWideCharInfo& E = Table[C];
    if (!E.IsUpper && !E.IsTitle && E.Decomposition.size() == 2)
      E.Decomposition[0] = Table[E.Decomposition[0]].LowerCase;
  }

  for (uint32_t C = 0; C < 0x10000; ++C) {
    const TWideCharInfo& E = Table[C];
    if (E.Decomposition.size() != 2) continue;
    TWideCharInfo& Mark = Table[E.Decomposition[1]];
    Mark.IsComposing = true;
    Mark.Compositions.push_back({E.Decomposition[0], uint16_t(C)});
  }

  for (uint32_t C = 0; C < 0x10000; ++C) {
    TWideCharInfo& E = Table[C];
    if (E.Category == UC_Letter) {
      if (E.UpperCase != E.LowerCase && !E.IsTitle)
        E.IsCasePair = Table[E.UpperCase].LowerCase == E.LowerCase && Table[E.LowerCase].UpperCase == E.UpperCase;
    } else {
      E.IsUpper = false;
      E.IsCasePair = false;
    }
  }

  for (uint32_t C = 0; C < 0x10000; ++C) {
    TWideCharInfo& E = Table[C];
    if (!E.IsDefined || E.IsComposing) {
      E.UpperCase = uint16_t(C);
      E.LowerCase = uint16_t(C);
    }
  }
}

}  // namespace

const TWideCharsInfo WideCharsInfo{};

const TWideCharInfo& TWideCharsInfo::operator[](uint16_t C) const {
  if (!Built.load(std::memory_order_acquire)) InitUnicodeCharInfo();
  return Table[C];
}

const std::span<const TUpperRec> UpperCaseInfo(UpperCaseInfoData);
const std::span<const int16_t> UpperDeltasInfo(UpperDeltasInfoData);
const std::span<const TLowerRec> LowerCaseInfo(LowerCaseInfoData);
const std::span<const uint16_t> Mapping(MappingData);
const std::span<const TTitleRec> TitleInfo(TitleInfoData);
const std::span<const TUnPairedRec> UnpairedInfo(UnpairedInfoData);
const std::span<const TMarkRec> MarkInfo(MarkInfoData);
const std::span<const TCategoryRec> CategoryLL(CategoryLLData);
const std::span<const TCategoryRec> CategoryLU(CategoryLUData);
const std::span<const TCategoryRec> CategoryM(CategoryMData);
const std::span<const TCategoryRec> CategoryN(CategoryNData);
const std::span<const TCategoryRec> CategoryZ(CategoryZData);
const std::span<const TCategoryRec> CategoryC(CategoryCData);
const std::span<const TCategoryRec> CategoryP(CategoryPData);
const std::span<const TCategoryRec> CategoryS(CategorySData);

void InitUnicodeCharInfo() {
  std::call_once(BuildOnce, [] {
    BuildTable();
    Built.store(true, std::memory_order_release);
  });
}

uint16_t GetBaseWideChar(uint16_t C) {
  InitUnicodeCharInfo();
  // Bounded: a decomposition chain is at most a few steps long.
  for (int Guard = 0; Guard < 16; ++Guard) {
    const TWordDynArray& D = Table[C].Decomposition;
    if (D.empty() || D[0] == C) break;
    C = D[0];
  }
  return C;
}
