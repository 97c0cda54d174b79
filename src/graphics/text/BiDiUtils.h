#pragma once
// Bidirectional text: splitting a string into runs of one bidirectional
// class, resolving their embedding levels by the rules of the Unicode
// Bidirectional Algorithm in its form without isolates (applied to runs, not
// single characters), the visual order of runs and the direction a run's
// glyphs must be forced into.
//
// The classes come from a small built-in table, not from the character
// database: tab, line breaks, Greek, CJK and every script the table does not
// list are ON. Paragraphs are not split; rules L1, L3 and L4 are not applied.
// Call Text2Run (collecting the runs), ResolveRuns, then Reorder and
// GetRunDirectionOverride as often as needed. Every operation is reentrant.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/Types.h"
#include "graphics/text/BiDiTypes.h"

VC_DECLARE_EXCEPTION(EBiDiRangeError, TCommonException);

enum TBiDiClass : uint8_t {
  bdON, bdL, bdR, bdAN, bdEN, bdAL, bdNSM, bdCS, bdES, bdET,
  bdBN, bdS, bdWS, bdB, bdRLO, bdRLE, bdLRO, bdLRE, bdPDF,
};

struct TRun {
  uint16_t Level = 0;       // embedding level; odd is right-to-left
  uint8_t BiDiType = 0;     // the class, rewritten by resolution
  uint8_t TextBiDiType = 0; // the class the run was made with
  bool operator==(const TRun&) const = default;
};
using TDynRunArray = std::vector<TRun>;

struct TRunEx {
  TRun Run;
  int32_t Start = 0;  // first string index (from 1)
  int32_t Count = 0;
};

using TOnRun = std::function<void(int32_t Start, int32_t Count, const TRun& Run)>;
using TOnRunEx = std::function<void(const String& S, const TRunEx& Run)>;

// The class of a UTF-16 code unit.
uint8_t GetBiDiClass(char16_t C);

// Splits S[Start .. Start + Count - 1] (from 1) into runs reported in text
// order with level 0; answers the code units examined. A range outside S
// raises EBiDiRangeError.
int32_t Text2Run(const String& S, int32_t Start, int32_t Count, const TOnRun& OnRun);
// The same over UTF-8 bytes: positions and counts in bytes; a character
// beyond U+FFFF is ON. The caller keeps the range, the last character's
// continuation bytes included, inside S.
int32_t Text2RunU(const std::string& S, int32_t Start, int32_t Count, const TOnRun& OnRun);
// The split reported as TRunEx records; the range is cut to S, and marks
// start runs of their own when SeparateMarks.
int32_t Text2RunEx(const String& S, int32_t Start, int32_t Count, const TOnRunEx& OnRunEx, bool SeparateMarks);

inline bool IsR2L(int32_t Level) { return (Level & 1) != 0; }
// 0 or 1 by the first strong character; 0 without one.
int32_t GetStringBaseLevel(const String& S, int32_t Start, int32_t Count);
// Resolves Runs[Start .. Start + Count - 1] (from 0); Count, or 0 when a step
// failed (entries may then be partly resolved).
int32_t ResolveRuns(TRun* Runs, int32_t RunsLength, int32_t Start, int32_t Count, TRunDirectionOverride Override);
inline int32_t ResolveRuns(TDynRunArray& Runs, int32_t Start, int32_t Count, TRunDirectionOverride Override) {
  return ResolveRuns(Runs.data(), int32_t(Runs.size()), Start, Count, Override);
}
// Order[0 .. Count - 1] = the indices of the runs in visual order, left to
// right; answers Count. Raises EBiDiRangeError when Order is shorter than Count
// or the range lies outside Runs.
int32_t Reorder(const TRun* Runs, int32_t RunsLength, int32_t Start, int32_t Count, int32_t* Order,
                int32_t OrderLength);
inline int32_t Reorder(const TDynRunArray& Runs, int32_t Start, int32_t Count, std::vector<int32_t>& Order) {
  return Reorder(Runs.data(), int32_t(Runs.size()), Start, Count, Order.data(), int32_t(Order.size()));
}
TRunDirectionOverride GetRunDirectionOverride(const TRun& Run);
