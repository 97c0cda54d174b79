#include "platform/linux/LinuxLocale.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "base/Clock.h"
#include "base/SysLocal.h"

namespace {

TEST(LinuxLocale, EnvironmentValuesBecomeLocaleIdentifiers) {
  const struct {
    const char* Value;
    const char* ID;
  } Cases[] = {{"de_DE.UTF-8", "de_DE"}, {"fr_FR@euro", "fr_FR"}, {"sr_RS.UTF-8@latin", "sr_RS"},
               {"en", "en"},             {"C", ""},               {"POSIX", ""},
               {"C.UTF-8", ""},          {"", ""}};
  for (const auto& C : Cases) EXPECT_EQ(NormalizeLocaleID(C.Value), C.ID) << C.Value;
}

// Sets the locale variables for one case and puts the old values back.
class TLocaleEnv {
public:
  static constexpr const char* Names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LC_TIME", "LANG"};
  TLocaleEnv() {
    for (const char* N : Names) {
      const char* V = std::getenv(N);
      FSaved.emplace_back(V != nullptr, V ? V : "");
      unsetenv(N);
    }
  }
  ~TLocaleEnv() {
    for (std::size_t I = 0; I < std::size(Names); ++I)
      if (FSaved[I].first)
        setenv(Names[I], FSaved[I].second.c_str(), 1);
      else
        unsetenv(Names[I]);
  }

private:
  std::vector<std::pair<bool, std::string>> FSaved;
};

TEST(LinuxLocale, UserLocaleComesFromTheEnvironmentInPriorityOrder) {
  const struct {
    const char *Language, *All, *Messages, *Lang;
    TLocaleCategory Category;
    const char* ID;
  } Cases[] = {
      {"", "", "", "", TLocaleCategory::Messages, "en_US"},
      {"", "", "", "de_DE.UTF-8", TLocaleCategory::Time, "de_DE"},
      {"", "", "fr_FR", "de_DE", TLocaleCategory::Messages, "fr_FR"},
      {"", "", "fr_FR", "de_DE", TLocaleCategory::Numeric, "de_DE"},
      {"", "it_IT", "fr_FR", "de_DE", TLocaleCategory::Messages, "it_IT"},
      {"", "C", "", "de_DE", TLocaleCategory::Numeric, "en_US"},
      {"pt_BR:de", "", "", "en_GB.UTF-8", TLocaleCategory::Messages, "pt_BR"},
      {":de", "", "", "en_GB", TLocaleCategory::Messages, "de"},
      {"pt_BR", "", "", "en_GB", TLocaleCategory::Time, "en_GB"},
      // gettext ignores LANGUAGE when the locale is C or not set.
      {"pt_BR", "", "", "C.UTF-8", TLocaleCategory::Messages, "en_US"},
      {"pt_BR", "", "", "", TLocaleCategory::Messages, "en_US"},
  };
  for (const auto& C : Cases) {
    TLocaleEnv Env;
    const std::pair<const char*, const char*> Set[] = {
        {"LANGUAGE", C.Language}, {"LC_ALL", C.All}, {"LC_MESSAGES", C.Messages}, {"LANG", C.Lang}};
    for (const auto& [Name, Value] : Set)
      if (*Value) setenv(Name, Value, 1);
    EXPECT_EQ(UserLocaleID(C.Category), C.ID) << C.Language << "|" << C.All << "|" << C.Messages << "|" << C.Lang;
  }
}

TEST(LinuxLocale, DisplayNamesAreInUSEnglish) {
  EXPECT_EQ(LocaleDisplayName("de_DE"), u"German (Germany)");
  EXPECT_EQ(LocaleDisplayName("fr"), u"French");
  EXPECT_EQ(LocaleDisplayName(""), u"English (United States)");
}

TEST(LinuxLocale, DecimalSeparatorFollowsTheLocale) {
  EXPECT_EQ(LocaleDecimalSeparator("de_DE"), u",");
  EXPECT_EQ(LocaleDecimalSeparator("en_US"), u".");
}

TEST(LinuxLocale, DatesAreWrittenInTheRequestedStyleWithoutTime) {
  const TDateComponents D{2024, 3, 0, 9};
  EXPECT_EQ(LocaleFormatDate("en_US", D, 3), u"March 9, 2024");
  EXPECT_EQ(LocaleFormatDate("de_DE", D, 3), u"9. März 2024");
  const String Short = LocaleFormatDate("en_US", D, 1);
  EXPECT_NE(Short.find(u"3/9/"), String::npos);
  EXPECT_EQ(LocaleFormatDate("en_US", D, 9), LocaleFormatDate("en_US", D, 2));
}

TEST(LinuxLocale, MonthAndWeekdayNames) {
  const auto Months = LocaleDateNames("en_US", true, false);
  ASSERT_EQ(Months.size(), 12u);
  EXPECT_EQ(Months[0], u"January");
  const auto Days = LocaleDateNames("de_DE", false, false);
  ASSERT_EQ(Days.size(), 7u);
  EXPECT_EQ(Days[0], u"Sonntag");
  EXPECT_EQ(LocaleDateNames("en_US", false, true)[6], u"Sat");
}

// Day numbers count from 0001-01-01 as day 1; the reference day 730486 is
// 2001-01-01, and dates are placed by whole days from it.
TEST(LinuxLocale, DatesArePlacedByDaysFromTheReferenceDay) {
  const struct {
    TDateComponents Date;
    int32_t DayNum;
  } Cases[] = {
      {{2001, 1, 0, 1}, 730486}, {{1, 1, 0, 1}, 1},         {{1970, 1, 0, 1}, 719163},
      {{2000, 1, 0, 1}, 730120}, {{2001, 3, 0, 1}, 730545}, {{2000, 12, 0, 31}, 730485},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(DateToDayNum(C.Date), C.DayNum) << C.Date.Year << "-" << C.Date.Month << "-" << C.Date.Day;
    EXPECT_EQ(SecondsSinceReferenceDay(C.Date), double(C.DayNum - 730486) * 86400.0);
  }
  EXPECT_EQ(ReferenceDayNum, 730486);
}

// Sets TZ for one case and puts the old value back.
class TLocaleZoneEnv {
public:
  explicit TLocaleZoneEnv(const char* Zone) {
    const char* Old = std::getenv("TZ");
    FHad = Old != nullptr;
    if (Old) FOld = Old;
    setenv("TZ", Zone, 1);
    tzset();
  }
  ~TLocaleZoneEnv() {
    if (FHad)
      setenv("TZ", FOld.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

private:
  bool FHad = false;
  std::string FOld;
};

// A date is written as the calendar day it names, in the Gregorian calendar
// back to year 1, whatever the local time zone; style 0 writes nothing.
TEST(LinuxLocale, DatesAreWrittenAsCalendarDaysInAnyZone) {
  const struct {
    TDateComponents Date;
    int32_t Style;
    const char16_t* Text;
  } Cases[] = {
      {{2001, 1, 0, 1}, 4, u"Monday, January 1, 2001"},
      {{2001, 1, 0, 1}, 3, u"January 1, 2001"},
      {{1, 1, 0, 1}, 3, u"January 1, 1"},
      {{1582, 10, 0, 4}, 3, u"October 4, 1582"},
      {{1582, 10, 0, 10}, 3, u"October 10, 1582"},
      {{2024, 2, 0, 29}, 4, u"Thursday, February 29, 2024"},
      {{2001, 1, 0, 1}, 0, u""},
  };
  for (const char* Zone : {"UTC0", "<+14>-14", "<-12>12"}) {
    TLocaleZoneEnv Env(Zone);
    for (const auto& C : Cases) EXPECT_EQ(LocaleFormatDate("en_US", C.Date, C.Style), C.Text) << Zone;
  }
}

TEST(LinuxLocale, ZoneOffsetComesFromTheLocalZone) {
  const std::pair<const char*, int32_t> Cases[] = {
      {"UTC0", 0}, {"<+0530>-5:30", 19800}, {"EST5", -18000}, {"<-0345>3:45", -13500}};
  for (const auto& [Zone, Offset] : Cases) {
    TLocaleZoneEnv Env(Zone);
    EXPECT_EQ(SecondsFromGMT(), Offset) << Zone;
  }
}

TEST(LinuxLocale, LocalesAreNamedInTheLanguageAsked) {
  EXPECT_EQ(LocaleScreenName("de_DE", "en_US"), u"German (Germany)");
  EXPECT_EQ(LocaleScreenName("de_DE", "fr"), u"allemand (Allemagne)");
  EXPECT_EQ(LocaleScreenName("ja", "de"), u"Japanisch");
  EXPECT_EQ(LocaleScreenName("", "de"), u"");
}

TEST(LinuxLocale, LocaleListsHoldIdentifiersAndISOCodes) {
  const auto Has = [](const std::vector<String>& List, const char16_t* Item) {
    return std::find(List.begin(), List.end(), String(Item)) != List.end();
  };
  const auto Ids = LocaleInfoList(lit_IdList);
  EXPECT_TRUE(Has(Ids, u"de_DE") && Has(Ids, u"en_US") && Has(Ids, u"pt_BR"));
  const auto Languages = LocaleInfoList(lit_Language);
  EXPECT_GT(Languages.size(), 100u);
  EXPECT_TRUE(Has(Languages, u"de") && Has(Languages, u"en") && !Has(Languages, u"DE"));
  const auto Countries = LocaleInfoList(lit_Country);
  EXPECT_GT(Countries.size(), 100u);
  EXPECT_TRUE(Has(Countries, u"DE") && Has(Countries, u"US") && !Has(Countries, u"de"));
  EXPECT_TRUE(LocaleInfoList(TLocaleInfoType(7)).empty());
}

// The preferred language as an identifier, and its name in English whatever
// the user's language is.
TEST(LinuxLocale, PreferredLanguageAndItsEnglishName) {
  TLocaleEnv Env;
  setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_EQ(UserLanguageID(), u"de_DE");
  ASSERT_NE(GetUserLanguage, nullptr);
  EXPECT_EQ(GetUserLanguage(), u"German (Germany)");
  setenv("LANGUAGE", "fr:de", 1);
  EXPECT_EQ(UserLanguageID(), u"fr");
  EXPECT_EQ(GetUserLanguage(), u"French");
}

TEST(LinuxLocale, SystemVersionComesFromTheKernelRelease) {
  const struct {
    const char* Release;
    int32_t Major, Minor, Bugfix, Packed;
  } Cases[] = {
      {"6.1.0-18-amd64", 6, 1, 0, 60100},
      {"5.15.153.1-microsoft-standard-WSL2", 5, 15, 153, 51599},
      {"4.19", 4, 19, 0, 41900},
      {"6.7.0-rc1", 6, 7, 0, 60700},
      {"3.10.0-1160.el7.x86_64", 3, 10, 0, 31000},
      {"", 0, 0, 0, 0},
      {"v6.1", 0, 0, 0, 0},
      {"99999999999.2.3", 0x7FFFFFFF, 2, 3, 990203},
  };
  for (const auto& C : Cases) {
    const TOSVersion V = ParseOSRelease(C.Release);
    EXPECT_EQ(V.Major, C.Major) << C.Release;
    EXPECT_EQ(V.Minor, C.Minor) << C.Release;
    EXPECT_EQ(V.Bugfix, C.Bugfix) << C.Release;
    EXPECT_EQ(V.Packed(), C.Packed) << C.Release;
  }
  // Read at installation from the running kernel.
  struct utsname U;
  ASSERT_EQ(uname(&U), 0);
  EXPECT_EQ(OSVersion.Packed(), ParseOSRelease(U.release).Packed());
  EXPECT_GT(OSVersion.Major, 0);
}

}  // namespace
