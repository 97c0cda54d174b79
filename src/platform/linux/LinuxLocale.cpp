#include "platform/linux/LinuxLocale.h"

#include <sys/utsname.h>
#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "base/UTF8.h"

namespace {

constexpr const char* FallbackLocale = "en_US";
// 2001-01-01 00:00:00 UTC in seconds since 1970-01-01.
constexpr double ReferenceDayUnixSeconds = 978307200.0;

String ToString(const icu::UnicodeString& S) {
  return String(reinterpret_cast<const char16_t*>(S.getBuffer()), std::size_t(S.length()));
}

std::string EnvValue(const char* Name) {
  const char* V = std::getenv(Name);
  return V ? std::string(V) : std::string();
}

icu::Locale LocaleOf(const std::string& ID) { return icu::Locale(ID.empty() ? FallbackLocale : ID.c_str()); }

}  // namespace

std::string NormalizeLocaleID(const std::string& Value) {
  std::string V = Value;
  const std::size_t Cut = V.find_first_of(".@");
  if (Cut != std::string::npos) V.resize(Cut);
  if (V.empty() || V == "C" || V == "POSIX") return std::string();
  return V;
}

std::string UserLocaleID(TLocaleCategory Category) {
  const char* CategoryVar = Category == TLocaleCategory::Messages  ? "LC_MESSAGES"
                            : Category == TLocaleCategory::Numeric ? "LC_NUMERIC"
                                                                   : "LC_TIME";
  std::string Set;  // the first of LC_ALL, LC_<category>, LANG that is set
  for (const char* Var : {"LC_ALL", CategoryVar, "LANG"}) {
    Set = EnvValue(Var);
    if (!Set.empty()) break;
  }
  const std::string ID = NormalizeLocaleID(Set);
  if (ID.empty()) return FallbackLocale;
  if (Category == TLocaleCategory::Messages) {
    // LANGUAGE is a preference list; it counts only with a real locale set.
    const std::string List = EnvValue("LANGUAGE");
    std::size_t From = 0;
    while (From <= List.size()) {
      const std::size_t To = std::min(List.find(':', From), List.size());
      const std::string First = NormalizeLocaleID(List.substr(From, To - From));
      if (!First.empty()) return First;
      From = To + 1;
    }
  }
  return ID;
}

String LocaleDisplayName(const std::string& LocaleID) {
  const icu::Locale L = LocaleOf(LocaleID);
  icu::UnicodeString Language, Country;
  L.getDisplayLanguage(icu::Locale::getUS(), Language);
  String Result = ToString(Language);
  if (L.getCountry()[0] != 0) {
    L.getDisplayCountry(icu::Locale::getUS(), Country);
    Result += u" (" + ToString(Country) + u")";
  }
  return Result;
}

String LocaleScreenName(const std::string& LocaleID, const std::string& DisplayLocaleID) {
  if (LocaleID.empty()) return String();
  icu::UnicodeString Name;
  icu::Locale(LocaleID.c_str()).getDisplayName(LocaleOf(DisplayLocaleID), Name);
  return ToString(Name);
}

std::vector<String> LocaleInfoList(TLocaleInfoType Type) {
  std::vector<String> List;
  switch (Type) {
    case lit_IdList: {
      int32_t Count = 0;
      const icu::Locale* All = icu::Locale::getAvailableLocales(Count);
      for (int32_t I = 0; All && I < Count; ++I) List.push_back(SysPathToString(All[I].getName()));
      break;
    }
    case lit_Language:
    case lit_Country: {
      const char* const* Codes =
          Type == lit_Language ? icu::Locale::getISOLanguages() : icu::Locale::getISOCountries();
      for (; Codes && *Codes; ++Codes) List.push_back(SysPathToString(*Codes));
      break;
    }
    default: break;
  }
  return List;
}

String UserLanguageID() { return SysPathToString(UserLocaleID(TLocaleCategory::Messages)); }

String LocaleDecimalSeparator(const std::string& LocaleID) {
  UErrorCode Status = U_ZERO_ERROR;
  icu::DecimalFormatSymbols Symbols(LocaleOf(LocaleID), Status);
  if (U_FAILURE(Status)) return String();
  return ToString(Symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
}

double SecondsSinceReferenceDay(const TDateComponents& Date) {
  return double(DateToDayNum(Date) - ReferenceDayNum) * 86400.0;
}

String LocaleFormatDate(const std::string& LocaleID, const TDateComponents& Date, int32_t Style) {
  icu::DateFormat::EStyle S = icu::DateFormat::kMedium;
  switch (Style) {
    case 0: return String();  // neither date nor time
    case 1: S = icu::DateFormat::kShort; break;
    case 3: S = icu::DateFormat::kLong; break;
    case 4: S = icu::DateFormat::kFull; break;
    default: break;
  }
  std::unique_ptr<icu::DateFormat> F(icu::DateFormat::createDateInstance(S, LocaleOf(LocaleID)));
  if (!F) return String();
  // The date is a calendar day, not an instant: its midnight in UTC, written
  // in UTC, so no time zone moves it.
  const UDate When = (ReferenceDayUnixSeconds + SecondsSinceReferenceDay(Date)) * 1000.0;
  // Day numbers count in the Gregorian calendar back to year 1; so do the
  // written dates (no switch to the Julian calendar in 1582).
  UErrorCode Status = U_ZERO_ERROR;
  icu::GregorianCalendar Cal(*icu::TimeZone::getGMT(), LocaleOf(LocaleID), Status);
  Cal.setGregorianChange(U_DATE_MIN, Status);
  if (U_FAILURE(Status)) return String();
  F->setCalendar(Cal);
  F->setTimeZone(*icu::TimeZone::getGMT());
  icu::UnicodeString Out;
  F->format(When, Out);
  return ToString(Out);
}

std::vector<String> LocaleDateNames(const std::string& LocaleID, bool Months, bool Short) {
  UErrorCode Status = U_ZERO_ERROR;
  icu::DateFormatSymbols Symbols(LocaleOf(LocaleID), Status);
  std::vector<String> Names;
  if (U_FAILURE(Status)) return Names;
  int32_t Count = 0;
  const auto Width = Short ? icu::DateFormatSymbols::ABBREVIATED : icu::DateFormatSymbols::WIDE;
  if (Months) {
    const icu::UnicodeString* M = Symbols.getMonths(Count, icu::DateFormatSymbols::FORMAT, Width);
    for (int32_t I = 0; I < Count && I < 12; ++I) Names.push_back(ToString(M[I]));
  } else {
    // Index 0 is empty; Sunday is 1.
    const icu::UnicodeString* D = Symbols.getWeekdays(Count, icu::DateFormatSymbols::FORMAT, Width);
    for (int32_t I = 1; I < Count && I <= 7; ++I) Names.push_back(ToString(D[I]));
  }
  return Names;
}

int32_t TOSVersion::Packed() const {
  const auto Part = [](int32_t V) { return std::clamp(V, 0, 99); };
  return Part(Major) * 10000 + Part(Minor) * 100 + Part(Bugfix);
}

TOSVersion ParseOSRelease(const std::string& Release) {
  TOSVersion V;
  int32_t* Parts[] = {&V.Major, &V.Minor, &V.Bugfix};
  std::size_t At = 0;
  for (int32_t* P : Parts) {
    if (At >= Release.size() || Release[At] < '0' || Release[At] > '9') break;
    int64_t N = 0;
    while (At < Release.size() && Release[At] >= '0' && Release[At] <= '9') {
      N = std::min<int64_t>(N * 10 + (Release[At] - '0'), 0x7FFFFFFF);
      ++At;
    }
    *P = int32_t(N);
    if (At >= Release.size() || Release[At] != '.') break;
    ++At;
  }
  return V;
}

TOSVersion OSVersion;

void ReadOSVersion() {
  struct utsname U;
  if (uname(&U) == 0) OSVersion = ParseOSRelease(U.release);
}
