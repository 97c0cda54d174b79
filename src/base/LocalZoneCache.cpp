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
  SecondsToDateTime(DT, UnixTime + OffsetAt(UnixTime) + UnixEpochSeconds);
}
