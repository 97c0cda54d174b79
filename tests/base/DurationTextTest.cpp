#include "base/DurationText.h"

#include <gtest/gtest.h>

#include <climits>

#include "base/RefObject.h"
#include "base/StringList.h"

namespace {
constexpr int64_t SecondMs = 1000, MinuteMs = 60 * SecondMs, HourMs = 60 * MinuteMs;
}

TEST(DurationClockForm, HoursOnlyWhenPresent) {
  struct Case {
    int64_t Ms;
    const char16_t* Want;
  } Cases[] = {
      {HourMs + 2 * MinuteMs + 5 * SecondMs, u"1:02:05"},
      {65 * SecondMs, u"01:05"},
      {0, u"00:00"},
      {-65 * SecondMs, u"-01:05"},
      {HourMs - 1, u"59:59"},
      {HourMs, u"1:00:00"},
      {100 * HourMs + 999, u"100:00:00"},
      {-999, u"-00:00"},
      {INT64_MIN, u"-2562047788015:12:55"},
  };
  for (const Case& C : Cases) EXPECT_EQ(TimeFormat_HHMMSS(C.Ms), String(C.Want)) << C.Ms;
}

TEST(DurationFractionForm, DigitsAndSplits) {
  struct Case {
    int64_t Ms;
    int32_t Keep, MinDigits;
    bool SplitM, SplitH;
    const char16_t* Want;
  } Cases[] = {
      {HourMs + 2 * MinuteMs + 5500, 3, 1, true, true, u"1:02:05.5"},
      {65 * SecondMs, 3, 0, true, false, u"1:05"},
      {5250, 2, 2, false, false, u"5.25"},
      {1000, 3, 0, false, false, u"1"},
      {-250, 1, 1, true, true, u"-0.2"},
      {HourMs + 2 * MinuteMs + 5500, 3, 1, true, false, u"62:05.5"},  // minutes not reduced
      {HourMs + 2 * MinuteMs + 5500, 3, 1, false, true, u"3725.5"},   // hours need minutes split
      {5007, 2, 0, false, false, u"5"},                        // .00 kept digits then trimmed
      {5007, 3, 0, false, false, u"5.007"},
      {5000, 3, 3, false, false, u"5.000"},                    // zeros within MinDigits stay
      {5200, 0, 0, false, false, u"5"},
      {5200, 0, 2, false, false, u"5.00"},                     // padding after a cut
      {5200, -1, 0, false, false, u"5"},
      {5, 3, 1, false, false, u"0.005"},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(TimeMsToString(C.Ms, C.Keep, C.MinDigits, C.SplitM, C.SplitH), String(C.Want))
        << C.Ms << " keep " << C.Keep << " min " << C.MinDigits;
}

TEST(DurationParse, ShortTailsAndUnreadablePieces) {
  struct Case {
    const char16_t* Text;
    int64_t Want;
  } Cases[] = {
      {u"1:02:05.5", HourMs + 2 * MinuteMs + 5500},
      {u"-1:05", -65 * SecondMs},
      {u"90", 90 * SecondMs},
      {u"1.2345", 1234},
      {u"", 0},
      {u"5.05", 5050},
      {u"5.005", 5005},
      {u"9:1:02:05", HourMs + 2 * MinuteMs + 5 * SecondMs},  // parts before the hours ignored
      {u"x:30", 30 * SecondMs},
      {u"1:xx", MinuteMs},
      {u"1::5", HourMs + 5 * SecondMs},
      {u"5.", 5 * SecondMs},
      {u"5.2.9", 5200},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(TimeStringToMs(C.Text), C.Want) << testing::PrintToString(std::u16string(C.Text));
  // Pieces too large to scale must not overflow (the sanitizer aborts on it);
  // the sum wraps and the sign still applies.
  const uint64_t Big = 999999999999999999u;
  const int64_t Wrapped = int64_t(Big * 3600000u + Big * 60000u + Big * 1000u);
  EXPECT_EQ(TimeStringToMs(u"999999999999999999:999999999999999999:999999999999999999"), Wrapped);
  EXPECT_EQ(TimeStringToMs(u"-999999999999999999:999999999999999999:999999999999999999"),
            int64_t(0 - uint64_t(Wrapped)));
  // What the clock forms write reads back.
  for (int64_t Ms : {int64_t(0), 65 * SecondMs, HourMs + 2 * MinuteMs + 5500, -(3 * HourMs + 7)})
    EXPECT_EQ(TimeStringToMs(TimeMsToString(Ms, 3, 0, true, true)), Ms);
}

TEST(DurationParse, ListBySeparators) {
  auto Items = [](const String& S, const String& Sep, bool Delete) {
    TRef<TStringList> L = TRef<TStringList>::Adopt(CreateListBySeparators(S, Sep, Delete));
    std::vector<String> R;
    for (int32_t I = 0; I < L->GetCount(); ++I) R.push_back(L->GetString(I));
    return R;
  };
  using V = std::vector<String>;
  EXPECT_EQ(Items(u"", u":", true), V{u""});
  EXPECT_EQ(Items(u"a::b", u":", true), (V{u"a", u"", u"b"}));
  EXPECT_EQ(Items(u"a--b--", u"--", true), (V{u"a", u"b", u""}));
  EXPECT_EQ(Items(u"a:b:c", u":", false), (V{u"a", u":b", u":c"}));
  EXPECT_EQ(Items(u"a:b", u"", true), V{u"a:b"});
}

TEST(DurationCompact, WriteAndRead) {
  EXPECT_EQ(TimeMsToCompactStr(5250), u"5.25");
  EXPECT_EQ(TimeMsToCompactStr(5000), u"5.0");
  EXPECT_EQ(TimeMsToCompactStr(0), u"0.0");
  EXPECT_EQ(TimeMsToCompactStr(-1500), u"-1.5");
  EXPECT_EQ(TimeMsToCompactStr(7), u"0.007");

  struct Case {
    const char16_t* Text;
    bool Ok;
    int32_t Ms;
  } Cases[] = {
      {u"5.25", true, 5250}, {u"5.0", true, 5000},    {u"-1.5", true, -1500},
      {u"0.0005", true, 0},  {u"0.0015", true, 2},    {u"0.0025", true, 2},  // ties to even
      {u"2,5", false, 0},    {u"", false, 0},         {u"abc", false, 0},
      {u"5.25x", false, 0},  {u"1e999", false, 0},    {u"3000000", false, 0},  // beyond 32 bits
      {u"nan", false, 0},
  };
  for (const Case& C : Cases) {
    int32_t Ms = 77;
    EXPECT_EQ(CompactStrToTimeMs(C.Text, Ms), C.Ok) << testing::PrintToString(std::u16string(C.Text));
    EXPECT_EQ(Ms, C.Ms) << testing::PrintToString(std::u16string(C.Text));
  }
  for (int32_t Ms : {0, 1, 999, 5250, -1234567, INT32_MAX}) {
    int32_t Back = 0;
    ASSERT_TRUE(CompactStrToTimeMs(TimeMsToCompactStr(Ms), Back));
    EXPECT_EQ(Back, Ms);
  }
}

TEST(DurationCompact, SecondsAndMilliseconds) {
  EXPECT_EQ(SecAndMsToTimeMs(5, 250), 5250);
  EXPECT_EQ(SecAndMsToTimeMs(-5, 250), -4750);
  int32_t S = 0, Ms = 0;
  TimeMsToSecAndMs(5250, S, Ms);
  EXPECT_EQ(S, 5);
  EXPECT_EQ(Ms, 250);
  TimeMsToSecAndMs(-5250, S, Ms);
  EXPECT_EQ(S, -5);
  EXPECT_EQ(Ms, -250);
}
