#include "platform/linux/LinuxLocale.h"

#include <unicode/calendar.h>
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

namespace {

constexpr const char* FallbackLocale = "en_US";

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

String LocaleDecimalSeparator(const std::string& LocaleID) {
  UErrorCode Status = U_ZERO_ERROR;
  icu::DecimalFormatSymbols Symbols(LocaleOf(LocaleID), Status);
  if (U_FAILURE(Status)) return String();
  return ToString(Symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
}

String LocaleFormatDate(const std::string& LocaleID, const TDateComponents& Date, int32_t Style) {
  icu::DateFormat::EStyle S = icu::DateFormat::kMedium;
  switch (Style) {
    case 1: S = icu::DateFormat::kShort; break;
    case 3: S = icu::DateFormat::kLong; break;
    case 4: S = icu::DateFormat::kFull; break;
    default: break;
  }
  std::unique_ptr<icu::DateFormat> F(icu::DateFormat::createDateInstance(S, LocaleOf(LocaleID)));
  if (!F) return String();
  // The date is a calendar day, not an instant: build and write it in UTC so
  // no time zone moves it.
  UErrorCode Status = U_ZERO_ERROR;
  icu::GregorianCalendar Cal(icu::TimeZone::getGMT()->clone(), Status);
  if (U_FAILURE(Status)) return String();
  Cal.clear();
  Cal.set(int32_t(Date.Year), int32_t(Date.Month) - 1, int32_t(Date.Day));
  const UDate When = Cal.getTime(Status);
  if (U_FAILURE(Status)) return String();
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
