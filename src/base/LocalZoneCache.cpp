#include "base/LocalZoneCache.h"

#include "base/Clock.h"

namespace {
constexpr int64_t kSecondsPerDay = 86400;

int64_t UnixDayOf(int64_t UnixTime) {
  int64_t Day = UnixTime / kSecondsPerDay;
  if (UnixTime % kSecondsPerDay < 0) --Day;  // floor for times before 1970
  return Day;
}
}  // namespace

int32_t TLocalZoneCache::OffsetAt(int64_t UnixTime) {
  const int64_t Day = UnixDayOf(UnixTime);
  TDaySlot& S = FSlots[uint64_t(Day) % kSlots];
  if (S.Day != Day) {
    // Days at the ends of the range would overflow the probes; they are
    // converted time by time.
    const bool InRange = Day > INT64_MIN / kSecondsPerDay + 1 && Day < INT64_MAX / kSecondsPerDay - 1;
    S.Day = Day;
    S.Uniform = false;
    if (InRange) {
      const int64_t First = Day * kSecondsPerDay;
      S.Offset = SecondsFromGMTAt(First);
      S.Uniform = SecondsFromGMTAt(First + kSecondsPerDay - 1) == S.Offset;
    }
  }
  return S.Uniform ? S.Offset : SecondsFromGMTAt(UnixTime);
}

void TLocalZoneCache::ToLocal(int64_t UnixTime, TDateTime& DT) {
  // SecondsToDateTime, with the calendar date of the last local day kept:
  // the three times of a file, and the files of a folder, mostly share days.
  int64_t Seconds = UnixTime + OffsetAt(UnixTime) + UnixEpochSeconds;
  if (Seconds < kSecondsPerDay) Seconds = kSecondsPerDay;
  DT.Second = uint16_t(Seconds % 60);
  DT.Minute = uint16_t(Seconds / 60 % 60);
  DT.Hour = uint16_t(Seconds / 3600 % 24);
  const int64_t Day = Seconds / kSecondsPerDay;
  if (Day != FDateDay) {
    FDateDay = Day;
    DayNum2Date(Day > INT32_MAX ? INT32_MAX : int32_t(Day), FYear, FMonth, FDay);
  }
  DT.Year = FYear;
  DT.Month = FMonth;
  DT.Day = FDay;
}
