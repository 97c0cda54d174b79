#include "base/Clock.h"

#include <gtest/gtest.h>

#include "DateTimeTestTools.h"
#include "ScopedTimeZone.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include "base/StrUtils.h"
#include "base/Threads.h"

namespace {

std::string ShowClockTime(const TDateTime& T) {
  char B[64];
  snprintf(B, sizeof B, "%04u-%02u-%02u %02u:%02u:%02u.%03u", T.Year, T.Month, T.Day, T.Hour, T.Minute, T.Second,
           T.Milliseconds);
  return B;
}

// Runs a test in a given zone and puts the process's zone back afterwards.
// Zones are given as POSIX rules so no zone database is needed.
class ClockZone : public ::testing::Test {
protected:
  static void UseZone(const char* Rule) { TScopedTimeZone::Use(Rule); }
  TScopedTimeZone Zone;
};

// Central Europe: UTC+1, summer UTC+2 from the last Sunday of March 01:00 UTC
// to the last Sunday of October 01:00 UTC.
constexpr const char* CentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
// Southern hemisphere: UTC+10, summer UTC+11 from October to April.
constexpr const char* EasternAustralia = "AEST-10AEDT,M10.1.0,M4.1.0/3";

}  // namespace

TEST(ClockSeconds, FixedPointsOfTheScale) {
  EXPECT_EQ(DateTimeToSeconds(DT(1, 1, 1)), 86400);
  EXPECT_EQ(DateTimeToSeconds(DT(1970, 1, 1)), UnixEpochSeconds);
  EXPECT_EQ(DateTimeToSeconds(DT(2001, 1, 1)), AbsEpochSeconds);
  EXPECT_EQ(DateTimeToSeconds(DT(2001, 1, 1, 1, 2, 3, 999)), AbsEpochSeconds + 3723);
  EXPECT_DOUBLE_EQ(GlobalDateTimeToAbs(DT(2001, 1, 2, 0, 0, 1, 500)), 86401.0);

  TDateTime T = DT(1999, 9, 9, 9, 9, 9, 123);
  T.DayOfWeek = 4;
  SecondsToDateTime(T, UnixEpochSeconds + 86399);
  EXPECT_EQ(ShowClockTime(T), "1970-01-01 23:59:59.123");  // milliseconds kept
  EXPECT_EQ(T.DayOfWeek, 4);

  TDateTime U;
  UnixTimeToDateTime(0, U, false);
  EXPECT_EQ(ShowClockTime(U), "1970-01-01 00:00:00.000");
  UnixTimeToDateTime(1715936587, U, false);
  EXPECT_EQ(ShowClockTime(U), "2024-05-17 09:03:07.000");
}

TEST(ClockSeconds, TimeOffsAcrossMonthAndYearEnds) {
  struct Case {
    TDateTime From;
    int32_t Seconds;
    const char* Want;
  } Cases[] = {
      {DT(2024, 2, 28, 23, 59, 30), 30, "2024-02-29 00:00:00.000"},
      {DT(2023, 2, 28, 23, 59, 30), 30, "2023-03-01 00:00:00.000"},
      {DT(2024, 2, 29, 23, 0, 0), 3600, "2024-03-01 00:00:00.000"},
      {DT(2024, 3, 1, 0, 0, 0), -1, "2024-02-29 23:59:59.000"},
      {DT(2023, 12, 31, 23, 59, 59), 1, "2024-01-01 00:00:00.000"},
      {DT(2024, 1, 1), -86400 * 365, "2023-01-01 00:00:00.000"},
  };
  for (const Case& C : Cases) {
    TDateTime T = C.From;
    TimeOffs(T, C.Seconds);
    EXPECT_EQ(ShowClockTime(T), C.Want) << ShowClockTime(C.From) << " + " << C.Seconds;
  }
}

// The offset of the record's own moment must be used, not today's: run in
// summer or winter, one of these cases catches a fixed offset.
TEST_F(ClockZone, LocalAndGlobalUseTheOffsetOfTheRecordsDate) {
  UseZone(CentralEurope);
  struct Case {
    TDateTime Local;
    const char* Global;
  } Cases[] = {
      {DT(2024, 1, 15, 12, 0, 0, 250), "2024-01-15 11:00:00.250"},
      {DT(2024, 7, 15, 12, 0, 0, 250), "2024-07-15 10:00:00.250"},
      // Either side of the spring change (01:00 UTC, 31 March 2024).
      {DT(2024, 3, 31, 1, 59, 59), "2024-03-31 00:59:59.000"},
      {DT(2024, 3, 31, 3, 0, 0), "2024-03-31 01:00:00.000"},
      // Either side of the autumn change (01:00 UTC, 27 October 2024).
      {DT(2024, 10, 27, 1, 59, 59), "2024-10-26 23:59:59.000"},
      {DT(2024, 10, 27, 4, 0, 0), "2024-10-27 03:00:00.000"},
      {DT(2024, 1, 1, 0, 30), "2023-12-31 23:30:00.000"},
  };
  for (const Case& C : Cases) {
    TDateTime G;
    LocalTimeToGlobalTime(C.Local, G);
    EXPECT_EQ(ShowClockTime(G), C.Global) << ShowClockTime(C.Local);
    TDateTime Back;
    GlobalTimeToLocalTime(G, Back);
    EXPECT_EQ(ShowClockTime(Back), ShowClockTime(C.Local));
    EXPECT_DOUBLE_EQ(LocalDateTimeToAbs(C.Local), GlobalDateTimeToAbs(G));
  }

  TDateTime L;
  GlobalTimeToLocalTime(DT(2024, 3, 31, 0, 59, 59), L);
  EXPECT_EQ(ShowClockTime(L), "2024-03-31 01:59:59.000");
  GlobalTimeToLocalTime(DT(2024, 3, 31, 1, 0, 0), L);
  EXPECT_EQ(ShowClockTime(L), "2024-03-31 03:00:00.000");

  UnixTimeToDateTime(1705320000, L, true);  // 2024-01-15 12:00 UTC
  EXPECT_EQ(ShowClockTime(L), "2024-01-15 13:00:00.000");
  UnixTimeToDateTime(1721044800, L, true);  // 2024-07-15 12:00 UTC
  EXPECT_EQ(ShowClockTime(L), "2024-07-15 14:00:00.000");
  EXPECT_EQ(SecondsFromGMTAt(1705320000), 3600);
  EXPECT_EQ(SecondsFromGMTAt(1721044800), 7200);
}

TEST_F(ClockZone, SouthernSummerSpansTheYearEnd) {
  UseZone(EasternAustralia);
  TDateTime G;
  LocalTimeToGlobalTime(DT(2024, 1, 15, 12), G);
  EXPECT_EQ(ShowClockTime(G), "2024-01-15 01:00:00.000");
  LocalTimeToGlobalTime(DT(2024, 7, 15, 12), G);
  EXPECT_EQ(ShowClockTime(G), "2024-07-15 02:00:00.000");
  LocalTimeToGlobalTime(DT(2024, 7, 15, 5), G);
  EXPECT_EQ(ShowClockTime(G), "2024-07-14 19:00:00.000");
}

TEST_F(ClockZone, CurrentTimeAgreesWithTheSystemClock) {
  UseZone("XYZ-5:30");  // a fixed UTC+5:30 zone
  EXPECT_EQ(SecondsFromGMT(), 5 * 3600 + 1800);
  // time() may read a coarse clock that lags the precise one by a tick, so the
  // bounds come from the same clock the system time is read from.
  const auto RealSeconds = [] {
    timespec Now{};
    clock_gettime(CLOCK_REALTIME, &Now);
    return int64_t(Now.tv_sec) + UnixEpochSeconds;
  };
  const int64_t Before = RealSeconds();
  const TDateTime G = GetGlobalTime();
  const TDateTime L = GetLocalTime();
  const int64_t After = RealSeconds();
  EXPECT_GE(DateTimeToSeconds(G), Before);
  EXPECT_LE(DateTimeToSeconds(G), After);
  EXPECT_LE(G.Milliseconds, 999);
  const int64_t Shift = DateTimeToSeconds(L) - DateTimeToSeconds(G);
  EXPECT_GE(Shift, 5 * 3600 + 1800 - 1);
  EXPECT_LE(Shift, 5 * 3600 + 1800 + 1);
  EXPECT_LE(std::abs(DateTimeToSeconds(NowSystemTime()) - DateTimeToSeconds(L)), 1);
}

TEST(ClockTick, NeverGoesBack) {
  int64_t Last = TimeGetTimeEx();
  for (int I = 0; I < 1000; ++I) {
    const int64_t Now = TimeGetTimeEx();
    ASSERT_GE(Now, Last);
    Last = Now;
  }
  // The 32-bit tick is the same count with the wrap.
  const uint32_t Tick = TimeGetTime();
  const uint32_t Wide = uint32_t(TimeGetTimeEx());
  EXPECT_LE(Wide - Tick, 50u);
  EXPECT_EQ(TimeBeginPeriod(1), 0u);
  EXPECT_EQ(TimeEndPeriod(1), 0u);
}

TEST(ClockDebugOut, PlainNumbersWithoutLineEnd) {
  testing::internal::CaptureStdout();
  Dbg_WriteTime(DT(2024, 5, 7, 9, 3, 0, 42));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "2024/5/7 9:3:0.42");
}

TEST(ClockCommaText, WritesAndReadsTheEightFields) {
  TDateTime T = DT(2024, 5, 17, 9, 3, 7, 250);
  T.DayOfWeek = 5;
  EXPECT_EQ(SystemTimeToString(T), u"2024,5,0,17,9,3,7,250");
  T.DayOfWeek = 0;
  EXPECT_EQ(StringToSystemTime(SystemTimeToString(T)), T);

  const TDateTime R = StringToSystemTime(u"2024,5,3,17,9,3,7,250,99");  // extra numbers ignored
  EXPECT_EQ(R.DayOfWeek, 3);
  EXPECT_EQ(R.Milliseconds, 250);
  EXPECT_EQ(StringToSystemTime(u"70000,-1").Year, 70000 % 65536);
  EXPECT_EQ(StringToSystemTime(u"70000,-1").Month, 65535);
  EXPECT_EQ(StringToSystemTime(u"2024,5"), DT(2024, 5, 0));  // missing fields are 0
  EXPECT_EQ(StringToSystemTime(u""), TDateTime{});
  EXPECT_THROW(StringToSystemTime(u"2024,x,1"), EConvertError);
}

TEST(ClockDayNumber, ScaleAndValidity) {
  struct Case {
    uint16_t Y, M, D;
    uint32_t Want;
  } Cases[] = {
      {1899, 12, 30, 0}, {1899, 12, 31, 1}, {1900, 1, 1, 2},   {1900, 3, 1, 61},
      {2023, 2, 29, 0},  {2024, 2, 29, 45351}, {2024, 13, 1, 0}, {2024, 0, 1, 0},
      {2024, 4, 31, 0},  {2024, 1, 0, 0},   {0, 1, 1, 0},      {10000, 1, 1, 0},
      {1800, 1, 1, 0},  // before the origin: no unsigned number
      {9999, 12, 31, 2958465},
  };
  for (const Case& C : Cases) EXPECT_EQ(DayNumber(C.Y, C.M, C.D), C.Want) << C.Y << "-" << C.M << "-" << C.D;
}

TEST(ClockDayNumber, ExpiryAgainstToday) {
  TDateTime Today = GetGlobalTime();
  if (Today.Hour == 23 && Today.Minute == 59) GTEST_SKIP() << "too close to midnight UTC to be stable";
  TDateTime Tomorrow = Today;
  TimeOffs(Tomorrow, 86400);
  TDateTime Yesterday = Today;
  TimeOffs(Yesterday, -86400);
  EXPECT_EQ(NowDay(), DayNumber(Today.Year, Today.Month, Today.Day));
  EXPECT_TRUE(ExpiredDate(Today.Year, Today.Month, Today.Day));
  EXPECT_TRUE(ExpiredDate(Yesterday.Year, Yesterday.Month, Yesterday.Day));
  EXPECT_FALSE(ExpiredDate(Tomorrow.Year, Tomorrow.Month, Tomorrow.Day));
  EXPECT_TRUE(ExpiredDate(2023, 2, 29));
  EXPECT_TRUE(ExpiredDate(1800, 1, 1));
}
