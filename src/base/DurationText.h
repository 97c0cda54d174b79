#pragma once
// Text forms of durations given in signed milliseconds, and their parsing:
// clock forms (1:02:05, 01:05), clock forms with a decimal fraction of
// seconds (1:02:05.5) and the compact seconds form (5.25). Decimal points are
// always '.'. All functions may run on any thread.

#include <cstdint>

#include "base/Types.h"

class TStringList;

// h:mm:ss when there are whole hours, else mm:ss; "-" in front of negatives.
String TimeFormat_HHMMSS(int64_t Ms);
// Seconds with a fraction of at most KeepDigits digits, padded with zeros to
// MinDigits and with trailing zeros beyond MinDigits removed. With
// SplitMinutes whole minutes are split off (m:ss), with SplitHours as well
// whole hours (h:mm:ss). TimeMsToString(-250, 1, 1, true, true) is "-0.2".
String TimeMsToString(int64_t Ms, int32_t KeepDigits, int32_t MinDigits, bool SplitMinutes, bool SplitHours);
// Reads [-][[h:]m:]s[.fraction]; parts before the hours are ignored and
// unreadable pieces count as 0, so it never fails. Only the first three
// fraction digits count.
int64_t TimeStringToMs(const String& S);
// Splits S at each occurrence of Separator; returns a new reference. Without
// DeleteSeparators each separator stays at the front of the part after it.
// The empty text, and an empty separator, give one item.
TStringList* CreateListBySeparators(const String& S, const String& Separator, bool DeleteSeparators);
// Seconds with up to three decimals and always a point: 5250 gives "5.25",
// 5000 gives "5.0".
String TimeMsToCompactStr(int32_t Ms);
// Reads seconds written with '.'; Ms = 0 and false when the whole text does
// not read as a number or the result does not fit in 32 bits.
bool CompactStrToTimeMs(const String& S, int32_t& Ms);
int32_t SecAndMsToTimeMs(int32_t Sec, int32_t Ms);
// Both parts truncate toward zero.
void TimeMsToSecAndMs(int32_t TimeMs, int32_t& Sec, int32_t& Ms);
