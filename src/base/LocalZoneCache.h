#pragma once
// Unix times to local records in bulk, as UnixTimeToDateTime(T, DT, true)
// gives them, asking the C library's zone about once per UTC day seen rather
// than once per time.
//
// A day whose first and last second have the same offset keeps that offset
// throughout: no zone changes its offset and back again within one day (the
// closest offset changes in the zone database are days apart). A day holding
// a change is converted time by time, so transitions give exactly the
// library's result. Meant for one batch (a folder listing): the cache does not
// notice a change of TZ while it lives. Not shared between threads.

#include <cstdint>

#include "base/DateTime.h"

class TLocalZoneCache {
public:
  // The local zone's offset from GMT in seconds at a Unix time (see
  // SecondsFromGMTAt).
  int32_t OffsetAt(int64_t UnixTime);
  // Sets the record's date and time from Unix seconds in local time;
  // milliseconds and day of week keep their values.
  void ToLocal(int64_t UnixTime, TDateTime& DT);

private:
  struct TDaySlot {
    int64_t Day = INT64_MIN;  // Unix day number, INT64_MIN when empty
    int32_t Offset = 0;
    bool Uniform = false;     // false: the offset changes within the day
  };
  static constexpr int kSlots = 8;  // ctime, atime and mtime seldom share a day
  TDaySlot FSlots[kSlots];
  // The calendar date of the local day last converted.
  int64_t FDateDay = -1;
  uint16_t FYear = 0, FMonth = 0, FDay = 0;
};
