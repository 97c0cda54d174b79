#include "platform/linux/LinuxLocale.h"

#include <gtest/gtest.h>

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
