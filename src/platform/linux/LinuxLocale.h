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
String LocaleDecimalSeparator(const std::string& LocaleID);
// The date alone; Style 1 short, 2 medium, 3 long, 4 full (others medium).
String LocaleFormatDate(const std::string& LocaleID, const TDateComponents& Date, int32_t Style);
// Twelve month names from January, or seven weekday names from Sunday.
std::vector<String> LocaleDateNames(const std::string& LocaleID, bool Months, bool Short);
