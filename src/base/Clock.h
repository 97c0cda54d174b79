#pragma once
// The clock: the 64-bit millisecond tick, the current date and time as
// `TDateTime` records, seconds counts, the local time zone, and the comma text
// and day numbers kept by the cache of converted files.
//
// The 32-bit tick `TimeGetTime` and `Sleep` are those of the thread module
// (Threads.h); `TimeGetTimeEx` counts on the same clock without the wrap.
//
// Local time: every conversion between local and UTC records uses the zone
// offset in force at the moment the record names (the offset changes with
// daylight saving time), read from the C library's zone (TZ).
//
// Seconds count: signed seconds since 0001-01-01 00:00:00 of the day numbers
// in DateTime.h, so 0001-01-01 00:00:00 is 86400. Absolute time: seconds (a
// double) since 2001-01-01 00:00:00 UTC. All functions may run on any thread.

#include <cstdint>

#include "base/DateTime.h"
#include "base/Types.h"

// Seconds counts of 1970-01-01 00:00:00 and 2001-01-01 00:00:00.
inline constexpr int64_t UnixEpochSeconds = 62135683200;
inline constexpr int64_t AbsEpochSeconds = 63113990400;

// Milliseconds since the machine started, without wrap.
int64_t TimeGetTimeEx();
// Requests for 1-millisecond timing; the system timers already give it, so
// both do nothing and return 0.
uint32_t TimeBeginPeriod(uint32_t Period);
uint32_t TimeEndPeriod(uint32_t Period);

// The current date and time in UTC or local time. The day-of-week field is 0.
TDateTime GetGlobalTime();
TDateTime GetLocalTime();
// Shift by the local zone's offset in force at the record's own moment. A
// local time that does not exist or exists twice at a clock change is taken
// as the C library's mktime takes it.
void LocalTimeToGlobalTime(const TDateTime& Local, TDateTime& Global);
void GlobalTimeToLocalTime(const TDateTime& Global, TDateTime& Local);

// Seconds count of the record; milliseconds are ignored.
int64_t DateTimeToSeconds(const TDateTime& DT);
// Sets year, month, day, hour, minute and second from a seconds count;
// milliseconds and day of week keep their values. Counts below the first day
// give 0001-01-01.
void SecondsToDateTime(TDateTime& DT, int64_t Seconds);
// Moves the record by a number of seconds.
void TimeOffs(TDateTime& DT, int32_t Seconds);
// Sets the record from Unix seconds, in local time when Local is true.
void UnixTimeToDateTime(int64_t UnixTime, TDateTime& DT, bool Local);

// The local zone's offset from GMT in seconds now, and at a Unix time.
int32_t SecondsFromGMT();
int32_t SecondsFromGMTAt(int64_t UnixTime);
// Absolute time of the record read as GMT or as local time; milliseconds are
// not used.
double GlobalDateTimeToAbs(const TDateTime& DT);
double LocalDateTimeToAbs(const TDateTime& DT);
// Writes "Y/M/D H:M:S.ms" in plain decimals, no line end, to standard output.
void Dbg_WriteTime(const TDateTime& DT);

// Eight decimals joined by ',': year, month, 0, day, hour, minute, second,
// milliseconds (2024,5,0,17,9,3,7,250). The day of week is always written 0.
String SystemTimeToString(const TDateTime& DT);
// Reads the first eight comma-separated integers into the fields in record
// order, each modulo 65536; missing numbers leave 0. A bad number raises
// EConvertError.
TDateTime StringToSystemTime(const String& S);
TDateTime NowSystemTime();
// Days since 1899-12-30 (1899-12-31 is 1); 0 for an invalid date and for
// dates up to 1899-12-30.
uint32_t DayNumber(uint16_t Year, uint16_t Month, uint16_t Day);
// Today's UTC date as a DayNumber.
uint32_t NowDay();
// True when today is on or after the date; an invalid date counts as expired.
bool ExpiredDate(uint16_t Year, uint16_t Month, uint16_t Day);
