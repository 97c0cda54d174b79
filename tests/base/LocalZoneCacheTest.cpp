#include "base/LocalZoneCache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "ScopedTimeZone.h"
#include "base/Clock.h"

namespace {

// Runs a test in given zones (POSIX rules) and puts the process's zone back
// afterwards.
class LocalZoneCacheTest : public ::testing::Test {
protected:
  static void UseZone(const char* Rule) { TScopedTimeZone::Use(Rule); }
  // Every time through one cache, against the library's own conversion.
  static void ExpectSameAsLibrary(const std::vector<int64_t>& Times) {
    TLocalZoneCache Zone;
    for (const int64_t T : Times) {
      TDateTime Want, Got;
      UnixTimeToDateTime(T, Want, true);
      Zone.ToLocal(T, Got);
      ASSERT_EQ(Got, Want) << "at Unix time " << T << " in " << getenv("TZ");
      ASSERT_EQ(Zone.OffsetAt(T), SecondsFromGMTAt(T)) << "at Unix time " << T;
    }
  }
  TScopedTimeZone Zone;
};

// 2024 changes of central Europe: 03-31 01:00 UTC and 10-27 01:00 UTC.
constexpr int64_t SpringForward2024 = 1711846800;
constexpr int64_t FallBack2024 = 1729990800;

}  // namespace

TEST_F(LocalZoneCacheTest, ClockChangesGiveTheOffsetOfEachSide) {
  UseZone("CET-1CEST,M3.5.0,M10.5.0/3");
  struct Case {
    int64_t Unix;
    int32_t Offset;
    TDateTime Local;
  } Cases[] = {
      {SpringForward2024 - 1, 3600, {{2024, 3, 0, 31}, {1, 59, 59, 0}}},
      {SpringForward2024, 7200, {{2024, 3, 0, 31}, {3, 0, 0, 0}}},
      {SpringForward2024 - 3600, 3600, {{2024, 3, 0, 31}, {1, 0, 0, 0}}},  // same day, cached before the change
      {FallBack2024 - 1, 7200, {{2024, 10, 0, 27}, {2, 59, 59, 0}}},
      {FallBack2024, 3600, {{2024, 10, 0, 27}, {2, 0, 0, 0}}},
      {FallBack2024 + 21 * 3600, 3600, {{2024, 10, 0, 27}, {23, 0, 0, 0}}},
      {1705316400, 3600, {{2024, 1, 0, 15}, {12, 0, 0, 0}}},
      {1721037600, 7200, {{2024, 7, 0, 15}, {12, 0, 0, 0}}},
  };
  TLocalZoneCache Zone;
  for (int Pass = 0; Pass < 2; ++Pass) {  // the second pass answers from the cache
    for (const Case& C : Cases) {
      TDateTime Got;
      Zone.ToLocal(C.Unix, Got);
      EXPECT_EQ(Got, C.Local) << "at Unix time " << C.Unix;
      EXPECT_EQ(Zone.OffsetAt(C.Unix), C.Offset) << "at Unix time " << C.Unix;
    }
  }
}

TEST_F(LocalZoneCacheTest, MatchesTheLibraryEveryHourAndAroundEveryChange) {
  std::vector<int64_t> Times;
  // A leap year hour by hour from two starts, so days fall into every slot in
  // turn and slots are reused; then seconds around the day edges and changes,
  // and times before 1970.
  for (int64_t T = 1704067200; T < 1704067200 + 366 * 86400; T += 3600) Times.push_back(T);
  for (int64_t T = 1704067200 + 1799; T < 1704067200 + 366 * 86400; T += 7 * 3600 + 13) Times.push_back(T);
  for (const int64_t Edge : {SpringForward2024, FallBack2024, int64_t(1711843200), int64_t(1729987200)}) {
    for (int64_t D = -3601; D <= 3601; D += 1) Times.push_back(Edge + D);
  }
  for (int64_t T = -86400 * 400; T < 86400; T += 86400 / 3 + 7) Times.push_back(T);
  for (const char* Rule : {"CET-1CEST,M3.5.0,M10.5.0/3", "AEST-10AEDT,M10.1.0,M4.1.0/3", "UTC0",
                           "<+0530>-5:30", "EST5EDT,M3.2.0,M11.1.0"}) {
    UseZone(Rule);
    ExpectSameAsLibrary(Times);
  }
}
