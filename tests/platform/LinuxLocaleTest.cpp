#include "platform/linux/LinuxLocale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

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

}  // namespace
