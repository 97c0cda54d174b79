#pragma once
// The natural order of file names, as people read them: digit runs compare by
// value (file9 < file10), text runs ignore letter case.

#include <cstdint>

#include "base/Types.h"

// Negative, 0 or positive. Mode 0 breaks ties between text runs that differ
// only in letter case by code unit (Image < image); any other Mode makes them
// equal. Of equal numbers the one with more leading zeros comes first.
int32_t CmpStrNum(const String& A, const String& B, int32_t Mode);
// CmpStrNum(A, B, 0).
int32_t CmpNames(const String& A, const String& B);
