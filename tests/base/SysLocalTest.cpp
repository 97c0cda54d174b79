#include "base/SysLocal.h"

#include <gtest/gtest.h>

namespace {

String FakeLanguage() { return u"German (Germany)"; }
String CommaSeparator(int32_t) { return u","; }
String EmptySeparator(int32_t) { return String(); }
String StyleDate(const TDateComponents& D, int32_t Style) {
  return u"style" + String(1, char16_t(u'0' + Style)) + u"/" + String(1, char16_t(u'0' + D.Day));
}
std::vector<String> FakeNames(bool Months, bool Short) {
  std::vector<String> N;
  const int Count = Months ? 12 : 6;  // one weekday short: the last keeps its default
  for (int I = 0; I < Count; ++I) N.push_back(String(Short ? u"s" : u"l") + String(Months ? u"M" : u"D") + char16_t(u'a' + I));
  if (Months) N[3].clear();  // an empty entry keeps its default
  return N;
}

struct SysLocalFixture : testing::Test {
  ~SysLocalFixture() override {
    GetUserLanguage = nullptr;
    GetLocalizedSeparator = nullptr;
    GetLocalizedDate = nullptr;
    GetLocalizedDateComponents = nullptr;
    FullLanguageName = u"English";
    DecimalSeparator = u'.';
    SetDateConverters(nullptr, nullptr);
    for (int I = 0; I < 12; ++I) {
      LongMonth[I] = SavedLongMonth[I];
      ShortMonth[I] = SavedShortMonth[I];
    }
    for (int I = 0; I < 7; ++I) {
      LongDays[I] = SavedLongDays[I];
      ShortDays[I] = SavedShortDays[I];
    }
  }
  SysLocalFixture() {
    for (int I = 0; I < 12; ++I) {
      SavedLongMonth[I] = LongMonth[I];
      SavedShortMonth[I] = ShortMonth[I];
    }
    for (int I = 0; I < 7; ++I) {
      SavedLongDays[I] = LongDays[I];
      SavedShortDays[I] = ShortDays[I];
    }
  }
  String SavedLongMonth[12], SavedShortMonth[12], SavedLongDays[7], SavedShortDays[7];
};

TEST_F(SysLocalFixture, FillsTheGlobalsFromTheHooks) {
  GetUserLanguage = &FakeLanguage;
  GetLocalizedSeparator = &CommaSeparator;
  GetLocalizedDate = &StyleDate;
  GetLocalizedDateComponents = &FakeNames;
  const String OldSaturday = LongDays[6];
  const String OldApril = LongMonth[3];
  InitSysLocal();
  EXPECT_EQ(FullLanguageName, u"German (Germany)");
  EXPECT_EQ(DecimalSeparator, u',');
  EXPECT_EQ(LongDays[0], u"lDa");  // the platform's first name is Sunday
  EXPECT_EQ(ShortDays[5], u"sDf");
  EXPECT_EQ(LongDays[6], OldSaturday);
  EXPECT_EQ(LongMonth[0], u"lMa");
  EXPECT_EQ(ShortMonth[11], u"sMl");
  EXPECT_EQ(LongMonth[3], OldApril);
  const TDateComponents D{2024, 5, 0, 7};
  EXPECT_EQ(DateToStringLocal(D, true), u"style3/7");
  EXPECT_EQ(DateToStringLocal(D, false), u"style1/7");
}

TEST_F(SysLocalFixture, EmptySeparatorFallsBackToThePoint) {
  GetLocalizedSeparator = &EmptySeparator;
  DecimalSeparator = u',';
  InitSysLocal();
  EXPECT_EQ(DecimalSeparator, u'.');
}

TEST(SysLocal, StyleNamesCompareExactly) {
  const struct {
    const char16_t* Name;
    int32_t Style;
  } Cases[] = {{u"Short", 1}, {u"Medium", 2}, {u"Long", 3}, {u"Full", 4}, {u"long", 2}, {u"", 2}, {u"Other", 2}};
  for (const auto& C : Cases) EXPECT_EQ(DateStyleOfName(C.Name), C.Style);
}

}  // namespace
