#pragma once
// The natural order of file names, as people read them: digit runs compare by
// value (file9 < file10), text runs ignore letter case.

#include <cstdint>
#include <string>

#include "base/Types.h"

// Negative, 0 or positive. Mode 0 breaks ties between text runs that differ
// only in letter case by code unit (Image < image); any other Mode makes them
// equal. Of equal numbers the one with more leading zeros comes first.
int32_t CmpStrNum(const String& A, const String& B, int32_t Mode);
// CmpStrNum(A, B, 0).
int32_t CmpNames(const String& A, const String& B);

// Appends to Keys the sort key of Name: two keys compared byte by byte as
// unsigned (memcmp, std::string_view::compare) give the sign of CmpNames of
// their names, so a long listing sorts without folding case on every
// comparison. False, with Keys as it was, for a name the key cannot express
// (surrogates, code units from U+FFFE, runs of 65,000 digits or more): such
// names compare with CmpNames.
[[nodiscard]] bool AppendNaturalSortKey(const String& Name, std::string& Keys);
