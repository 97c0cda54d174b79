#include "base/DateTime.h"

#include <gtest/gtest.h>

#include "DateTimeTestTools.h"

#include <chrono>

namespace {

TDateComponents D(uint16_t Y, uint16_t M, uint16_t Day) { return DT(Y, M, Day); }

std::string ShowDateTime(const TDateTime& T) {
  char B[64];
  snprintf(B, sizeof B, "%04u-%02u-%02u %02u:%02u:%02u.%03u (dow %u)", T.Year, T.Month, T.Day, T.Hour, T.Minute,
           T.Second, T.Milliseconds, T.DayOfWeek);
  return B;
}

}  // namespace

TEST(DateTimeDayNumbers, KnownDays) {
  EXPECT_EQ(GetDayNum(1, 1, 1), 1);
  EXPECT_EQ(GetDayNum(1970, 1, 1), 719163);
  EXPECT_EQ(GetDayNum(2001, 1, 1), 730486);
  EXPECT_EQ(GetDayNum(2000, 3, 1) - GetDayNum(2000, 2, 28), 2);
  EXPECT_EQ(GetDayNum(1900, 3, 1) - GetDayNum(1900, 2, 28), 1);
  EXPECT_EQ(GetDayNum(2100, 3, 1) - GetDayNum(2100, 2, 28), 1);
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2023));
}

// Every day of the supported range against the standard library calendar,
// both directions, so the 400/100/4-year corrections and December 31 of leap
// years are all crossed.
TEST(DateTimeDayNumbers, WholeRangeMatchesIndependentCalendar) {
  using namespace std::chrono;
  const int32_t Epoch = 719163;  // 1970-01-01
  const int32_t Last = GetDayNum(9999, 12, 31);
  ASSERT_EQ(Last, sys_days(year(9999) / 12 / 31).time_since_epoch().count() + Epoch);
  int Failures = 0;
  for (int32_t N = 1; N <= Last && Failures < 5; ++N) {
    const year_month_day Ref{sys_days(days(N - Epoch))};
    uint16_t Y, M, Dd;
    DayNum2Date(N, Y, M, Dd);
    const bool Ok = Y == int(Ref.year()) && M == unsigned(Ref.month()) && Dd == unsigned(Ref.day()) &&
                    GetDayNum(Y, M, Dd) == N;
    if (!Ok) {
      ++Failures;
      ADD_FAILURE() << "day " << N << " gave " << Y << "-" << M << "-" << Dd;
    }
  }
}

TEST(DateTimeDayNumbers, DayOfWeekIgnoresStoredField) {
  EXPECT_EQ(GetDayOfWeek(D(2001, 1, 1)), TDayOfWeek::Mon);
  EXPECT_EQ(GetDayOfWeek(D(2026, 12, 13)), TDayOfWeek::Sun);
  EXPECT_EQ(GetDayOfWeek(D(2024, 2, 29)), TDayOfWeek::Thu);
  TDateComponents C = D(1970, 1, 1);
  C.DayOfWeek = 6;
  EXPECT_EQ(GetDayOfWeek(C), TDayOfWeek::Thu);
}

TEST(DateTimeCompare, FieldOrderAndDayOfWeekIgnored) {
  TDateTime A = DT(2024, 5, 17, 9, 3, 7, 250);
  TDateTime B = A;
  B.DayOfWeek = 3;
  EXPECT_EQ(CompareDateTime(A, B), 0);
  EXPECT_EQ(CompareDate(A, DT(2024, 5, 17, 23)), 0);
  // Each later field decides only when all earlier ones are equal.
  EXPECT_EQ(CompareDateTime(A, DT(2024, 5, 17, 9, 3, 7, 251)), -1);
  EXPECT_EQ(CompareDateTime(A, DT(2024, 5, 17, 9, 3, 6, 999)), 1);
  EXPECT_EQ(CompareDateTime(A, DT(2024, 5, 16, 23, 59, 59, 999)), 1);
  EXPECT_EQ(CompareDateTime(A, DT(2023, 12, 31, 23)), 1);
  EXPECT_EQ(CompareDate(D(2024, 4, 30), D(2024, 5, 1)), -1);
  EXPECT_EQ(CompareDate(D(2025, 1, 1), D(2024, 12, 31)), 1);
}

TEST(DateTimeTimeComponents, NormalisesWithFloorCarries) {
  struct Case {
    std::vector<int32_t> Values;
    bool Ok;
    TTimeComponents Want;
  } Cases[] = {
      {{0, 0, 0, 1500}, true, {0, 0, 1, 500}},
      {{0, 90, 0, 0}, true, {1, 30, 0, 0}},
      {{1500}, true, {0, 0, 1, 500}},               // only milliseconds given
      {{2, 3}, true, {0, 0, 2, 3}},                 // seconds and milliseconds
      {{1, 0, 0, -1}, true, {0, 59, 59, 999}},      // a negative value borrows
      {{0, 0, -1, 0}, false, {0, 0, 0, 0}},         // borrowing below zero hours
      {{65535, 59, 59, 999}, true, {65535, 59, 59, 999}},
      {{65535, 60, 0, 0}, false, {0, 0, 0, 0}},     // carries past the last hour
      {{7, 1, 2, 3, 4}, true, {1, 2, 3, 4}},        // leading extras ignored
      {{}, true, {0, 0, 0, 0}},
  };
  for (const Case& C : Cases) {
    TTimeComponents T{9, 9, 9, 9};
    EXPECT_EQ(SetTimeComponents(T, std::span<const int32_t>(C.Values)), C.Ok) << ::testing::PrintToString(C.Values);
    EXPECT_EQ(T, C.Want) << ::testing::PrintToString(C.Values);
  }
  EXPECT_EQ(TimeComponents(0, 0, 0, 1500), (TTimeComponents{0, 0, 1, 500}));
  EXPECT_EQ(TimeComponents(0, 90, 0, 0), (TTimeComponents{1, 30, 0, 0}));
  EXPECT_EQ(TimeComonents2Ms({1, 2, 3, 4}), 3723004);
}

TEST(DateTimeIncrement, CrossesDayMonthAndYearEnds) {
  struct Case {
    TDateTime From;
    int64_t Ms;
    TDateTime Want;
  } Cases[] = {
      {DT(2024, 3, 1), -1, DT(2024, 2, 29, 23, 59, 59, 999)},
      {DT(2023, 3, 1), -1, DT(2023, 2, 28, 23, 59, 59, 999)},
      {DT(2023, 12, 31, 12), 86400000, DT(2024, 1, 1, 12)},
      {DT(2024, 1, 1, 12), -86400000, DT(2023, 12, 31, 12)},
      {DT(2024, 1, 1), -86400000 * 2LL, DT(2023, 12, 30)},  // exact whole negative days
      {DT(2024, 2, 28, 23, 59, 59, 500), 500, DT(2024, 2, 29)},
      {DT(2000, 1, 1), 366LL * 86400000, DT(2001, 1, 1)},
      {DT(2024, 5, 17, 9, 3, 7, 250), 0, DT(2024, 5, 17, 9, 3, 7, 250)},
      {DT(1, 1, 1, 0, 0, 0, 5), -5, DT(1, 1, 1)},
  };
  for (const Case& C : Cases) {
    TDateTime T = C.From;
    IncrementDateTime(T, C.Ms);
    EXPECT_EQ(ShowDateTime(T), ShowDateTime(C.Want)) << ShowDateTime(C.From) << " + " << C.Ms;
    DecrementDateTime(T, C.Ms);
    EXPECT_EQ(ShowDateTime(T), ShowDateTime(C.From)) << "back from " << ShowDateTime(C.Want);
  }
  TDateTime T = DT(2024, 3, 1);
  T.DayOfWeek = 5;
  IncrementDateTime(T, 86400000);
  EXPECT_EQ(T.DayOfWeek, 5);
}

TEST(DateTimeDayCount, BothDirections) {
  EXPECT_DOUBLE_EQ(DateTimeToDayCount(DT(1899, 12, 30)), 0.0);
  EXPECT_DOUBLE_EQ(DateTimeToDayCount(DT(1900, 1, 1, 6)), 2.25);
  EXPECT_DOUBLE_EQ(DateTimeToDayCount(DT(1899, 12, 29, 12)), -0.5);
  EXPECT_EQ(ShowDateTime(DayCountToDateTime(2.25)), ShowDateTime(DT(1900, 1, 1, 6)));
  EXPECT_EQ(ShowDateTime(DayCountToDateTime(0)), ShowDateTime(DT(1899, 12, 30)));
  EXPECT_EQ(ShowDateTime(DayCountToDateTime(-1.25)), ShowDateTime(DT(1899, 12, 29, 6)));
  // A fraction that rounds to a whole day must not leave hour 24.
  EXPECT_EQ(ShowDateTime(DayCountToDateTime(1.9999999999)), ShowDateTime(DT(1900, 1, 1)));
  const TDateTime Now = DT(2024, 5, 17, 9, 3, 7, 250);
  EXPECT_EQ(ShowDateTime(DayCountToDateTime(DateTimeToDayCount(Now))), ShowDateTime(Now));
}

// The name tables are writable globals; tests that swap them restore them.
class DateTimeText : public ::testing::Test {
protected:
  void SetUp() override {
    for (int I = 0; I < 12; ++I) SavedLong[I] = LongMonth[I];
  }
  void TearDown() override {
    for (int I = 0; I < 12; ++I) LongMonth[I] = SavedLong[I];
  }
  String SavedLong[12];
};

TEST_F(DateTimeText, MaskTokens) {
  const TDateComponents Mar5 = D(2024, 3, 5);
  const TDateComponents Dec17 = D(2005, 12, 17);
  struct Case {
    TDateComponents Date;
    const char16_t* Mask;
    const char16_t* Want;
  } Cases[] = {
      {Mar5, u"", u"05.03.2024"},
      {Mar5, u"DD.MM.YYYY", u"05.03.2024"},
      {Mar5, u"D MMMM YY", u"5 March 24"},
      {Mar5, u"DDDD", u"Tuesday"},
      {Mar5, u"ddd, d mmm yyyy", u"Tue, 5 Mar 2024"},
      {Mar5, u"dD/mM/yY", u"05/03/24"},        // mixed case is one token
      {Mar5, u"YYY Y YYYYY", u"2024 2024 2024"},  // every other year length is the full year
      {Dec17, u"YY", u"05"},
      {Dec17, u"D.M", u"17.12"},
      {Dec17, u"DDDDD-MMMMMM", u"00017-000012"},
      {Mar5, u"\"DD\" DD", u"DD 05"},           // quoted text is copied
      {Mar5, u"'MM'-MM", u"MM-03"},
      {Mar5, u"D''M", u"5'3"},                  // doubled quote writes one
      {Mar5, u"D \"\" M", u"5 \" 3"},
      {Mar5, u"D 'open MM", u"5 open MM"},      // unclosed quote runs to the end
      {Mar5, u"'it''s' D", u"its 5"},           // no escapes inside literal text
      {D(2024, 0, 5), u"D MMM", u"5 000"},      // month name out of range: digits
      {D(2024, 13, 5), u"MMMM", u"0013"},
      {Mar5, u"x@#", u"x@#"},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(DateToString(C.Date, C.Mask), String(C.Want)) << testing::PrintToString(std::u16string(C.Mask));
}

TEST_F(DateTimeText, LongMonthTakesGenitiveAfterOtherText) {
  const char16_t* Russian[12] = {u"Январь", u"Февраль", u"Март",     u"Апрель",  u"Май",    u"Июнь",
                                 u"Июль",   u"Август",  u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};
  for (int I = 0; I < 12; ++I) LongMonth[I] = Russian[I];
  struct Case {
    uint16_t Month;
    const char16_t* Mask;
    const char16_t* Want;
  } Cases[] = {
      {1, u"MMMM", u"Январь"},            // at the start: as in the table
      {1, u"D MMMM", u"1 января"},        // ь -> я
      {3, u"D MMMM", u"1 марта"},         // т -> та
      {5, u"D MMMM", u"1 мая"},           // й -> я
      {5, u"MMMM YYYY", u"Май 2024"},
      {1, u"'x'MMMM", u"xянваря"},       // literal text before counts as text
      {1, u"\"\"MMMM", u"\"января"},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(DateToString(D(2024, C.Month, 1), C.Mask), String(C.Want))
        << testing::PrintToString(std::u16string(C.Mask));
  // English names have none of the inflected endings.
  for (int I = 0; I < 12; ++I) LongMonth[I] = SavedLong[I];
  EXPECT_EQ(DateToString(D(2024, 8, 1), u"D MMMM"), u"1 August");
}

TEST(DateTimeTimeText, ChosenParts) {
  const TTimeComponents T{9, 5, 7, 42};
  EXPECT_EQ(TimeToString(T, TF_HourMinuteSecondMillisecond), u"09:05:07.042");
  EXPECT_EQ(TimeToString(T, TF_HourMinuteSecond), u"09:05:07");
  EXPECT_EQ(TimeToString(T, TF_HourMinute), u"09:05");
  EXPECT_EQ(TimeToString(T, {tfc_Second, tfc_Millisecond}), u"07.042");
  EXPECT_EQ(TimeToString(T, {tfc_Millisecond}), u"042");
  EXPECT_EQ(TimeToString(T, {tfc_Hour, tfc_Second}), u"09:07");
  EXPECT_EQ(TimeToString(T, {}), u"");
  EXPECT_EQ(TimeToString({123, 0, 0, 0}, TF_HourMinute), u"123:00");
  EXPECT_EQ(DateTimeToString(DT(2024, 5, 17, 9, 3, 7, 250), u"", TF_HourMinuteSecond), u"17.05.2024 09:03:07");
}
