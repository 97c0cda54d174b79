#pragma once
// Dates and times as the system counts and writes them.
//
// `TDateTime` is a record of eight 16-bit fields, not a floating day count: a
// `TDateComponents` (year, month, day of week, day) followed by a
// `TTimeComponents` (hour, minute, second, milliseconds), so every operation
// that needs only one half takes that half. All date arithmetic goes through
// the proleptic Gregorian day number, 0001-01-01 being day 1.
//
// The day-of-week field is filled only by some operations; whoever needs the
// day of week computes it with GetDayOfWeek.
//
// The month and day name tables hold English defaults until the platform
// locale settings replace them at start-up (main thread, before any reader).

#include <cstdint>
#include <initializer_list>
#include <span>

#include "base/Types.h"

struct TDateComponents {
  uint16_t Year = 0;
  uint16_t Month = 0;
  uint16_t DayOfWeek = 0;  // 0 = Sunday; filled only by some operations
  uint16_t Day = 0;
  bool operator==(const TDateComponents&) const = default;
};

struct TTimeComponents {
  uint16_t Hour = 0;
  uint16_t Minute = 0;
  uint16_t Second = 0;
  uint16_t Milliseconds = 0;
  bool operator==(const TTimeComponents&) const = default;
};

struct TDateTime : TDateComponents, TTimeComponents {
  bool operator==(const TDateTime&) const = default;
};
static_assert(sizeof(TDateTime) == 16);

enum class TDayOfWeek : uint16_t { Sun, Mon, Tue, Wed, Thu, Fri, Sat };

enum TTimeFormatComponents : uint8_t { tfc_Hour, tfc_Minute, tfc_Second, tfc_Millisecond };

// A set of time parts to write.
class TTimeFormat {
public:
  constexpr TTimeFormat() = default;
  constexpr TTimeFormat(std::initializer_list<TTimeFormatComponents> Parts) {
    for (auto P : Parts) FBits |= uint8_t(1u << P);
  }
  constexpr bool Has(TTimeFormatComponents P) const { return (FBits >> P) & 1u; }
  constexpr bool IsEmpty() const { return FBits == 0; }

private:
  uint8_t FBits = 0;
};

inline constexpr TTimeFormat TF_HourMinute{tfc_Hour, tfc_Minute};
inline constexpr TTimeFormat TF_HourMinuteSecond{tfc_Hour, tfc_Minute, tfc_Second};
inline constexpr TTimeFormat TF_HourMinuteSecondMillisecond{tfc_Hour, tfc_Minute, tfc_Second,
                                                            tfc_Millisecond};

// Month lengths, row 0 for ordinary years, row 1 for leap years.
extern int32_t DaysPerMonth[2][12];
// Name tables: months January first, days Sunday first.
extern String ShortMonth[12];
extern String LongMonth[12];
extern String ShortDays[7];
extern String LongDays[7];

// Divisible by 4 and not by 100, or divisible by 400.
bool IsLeapYear(int32_t Year);

// Day number of a date (0001-01-01 = 1). The day is not checked; months past
// December count as December, month 0 as January.
int32_t GetDayNum(uint16_t Year, uint16_t Month, uint16_t Day);
// Date of a day number; numbers below 1 give 0001-01-01.
void DayNum2Date(int32_t N, uint16_t& Year, uint16_t& Month, uint16_t& Day);
int32_t DateToDayNum(const TDateComponents& Date);
// Day number mod 7; the DayOfWeek field of Date is not read.
TDayOfWeek GetDayOfWeek(const TDateComponents& Date);

// -1, 0 or 1 by year, month and day; the day of week is never compared.
int CompareDate(const TDateComponents& A, const TDateComponents& B);
// -1, 0 or 1 by date, then hour, minute, second and milliseconds.
int CompareDateTime(const TDateTime& A, const TDateTime& B);

// ((hour * 60 + minute) * 60 + second) * 1000 + milliseconds. (Name spelled so.)
int32_t TimeComonents2Ms(const TTimeComponents& Time);
// Normalised time from up to four numbers read from the end: milliseconds,
// then seconds, minutes, hours; carries and borrows go leftwards with floor
// division. Hours outside 0..65535 zero the record and give false.
bool SetTimeComponents(TTimeComponents& Time, std::span<const int32_t> Values);
bool SetTimeComponents(TTimeComponents& Time, std::initializer_list<int32_t> Values);
// Normalised time: TimeComponents(0, 90, 0, 0) is 01:30:00.000.
TTimeComponents TimeComponents(uint16_t Hour, uint16_t Minute, uint16_t Second, uint16_t Milliseconds);

// Moves the record by a signed number of milliseconds across day, month and
// year ends. The day-of-week field is left as it was.
void IncrementDateTime(TDateTime& DT, int64_t Ms);
void DecrementDateTime(TDateTime& DT, int64_t Ms);

// Floating day count: days since 1899-12-30 00:00, the time of day as fraction.
double DateTimeToDayCount(const TDateTime& DT);
// The reverse; the day of week is 0. A negative count keeps its fraction as a
// time of day (-1.25 is 1899-12-29 06:00).
TDateTime DayCountToDateTime(double D);

// Date by mask; an empty mask means "DD.MM.YYYY". Letters D, M, Y (either
// case) form tokens whose length picks the form: 1 number, 2 two digits,
// 3 short name, 4 long name (a month in its genitive form unless the token
// starts the text), 5 or more that many digits; YY is the two-digit year and
// every other year token the full year. Text between single or double quotes
// is copied; a doubled quote writes one quote.
String DateToString(const TDateComponents& Date, const String& Mask);
// The chosen parts in the order hour, minute, second, millisecond, joined by
// ':' (by '.' before milliseconds): 09:05:07.042.
String TimeToString(const TTimeComponents& Time, TTimeFormat Format);
// DateToString, a blank, TimeToString.
String DateTimeToString(const TDateTime& DT, const String& Mask, TTimeFormat Format);
