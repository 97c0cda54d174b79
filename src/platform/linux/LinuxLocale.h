#pragma once
// The user's locale on Linux: identifiers from the environment (LANGUAGE,
// LC_ALL, LC_<category>, LANG) and names, separators and dates from ICU.
//
// The C and POSIX locales, and an environment naming none, stand for US
// English: that is the language and the formats such a process shows.

#include <cstdint>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "base/Types.h"

enum class TLocaleCategory { Messages, Numeric, Time };

// The locale identifier in force for Category, without encoding and modifier
// ("de_DE.UTF-8@euro" gives "de_DE"); "en_US" for C, POSIX or none. For
// Messages the first entry of LANGUAGE comes first, unless the locale in
// force is C, POSIX or none (then LANGUAGE is ignored, as gettext does).
std::string UserLocaleID(TLocaleCategory Category);
// Reduces one environment value to an ICU locale identifier; empty for C,
// POSIX or an empty value.
std::string NormalizeLocaleID(const std::string& Value);

// "German (Germany)", "French"; in US English.
String LocaleDisplayName(const std::string& LocaleID);
// The name of LocaleID in the language of DisplayLocaleID ("de_DE" shown in
// "fr" gives "allemand (Allemagne)"); empty for an empty LocaleID.
String LocaleScreenName(const std::string& LocaleID, const std::string& DisplayLocaleID);

enum TLocaleInfoType : uint8_t { lit_IdList, lit_Language, lit_Country };
// Every locale identifier the system knows ("de_DE"), every ISO 639 language
// code or every ISO 3166 country code; empty for any other Type.
std::vector<String> LocaleInfoList(TLocaleInfoType Type);
// The user's first preferred language as a locale identifier ("de_DE").
String UserLanguageID();
String LocaleDecimalSeparator(const std::string& LocaleID);
// The date alone; Style 1 short, 2 medium, 3 long, 4 full, 0 none (an empty
// text; others medium). The day is written as a calendar day: no time zone
// moves it, and the time of day plays no part.
String LocaleFormatDate(const std::string& LocaleID, const TDateComponents& Date, int32_t Style);
// Day number 730486, 2001-01-01, is the reference day of dates.
inline constexpr int32_t ReferenceDayNum = 730486;
// Seconds from the reference day's midnight (UTC) to the date's:
// (day number - 730486) x 86400.
double SecondsSinceReferenceDay(const TDateComponents& Date);

// The running system's version, from uname: the kernel release's first three
// numbers ("6.1.0-18-amd64" gives 6, 1, 0); Packed is Major x 10000 +
// Minor x 100 + Bugfix (each part up to 99).
struct TOSVersion {
  int32_t Major = 0;
  int32_t Minor = 0;
  int32_t Bugfix = 0;
  int32_t Packed() const;
};
TOSVersion ParseOSRelease(const std::string& Release);
// Read once at InstallLinuxPlatform; zeros before.
extern TOSVersion OSVersion;
void ReadOSVersion();
// Twelve month names from January, or seven weekday names from Sunday.
std::vector<String> LocaleDateNames(const std::string& LocaleID, bool Months, bool Short);
