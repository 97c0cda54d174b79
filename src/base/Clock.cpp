#include "base/Clock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/StrUtils.h"

namespace {

constexpr int64_t UnixToAbs = AbsEpochSeconds - UnixEpochSeconds;  // 978307200

// Unix seconds of a local record, with the zone rules of that date.
int64_t LocalRecordToUnix(const TDateTime& DT) {
  tm T{};
  T.tm_year = int(DT.Year) - 1900;
  T.tm_mon = int(DT.Month) - 1;
  T.tm_mday = DT.Day;
  T.tm_hour = DT.Hour;
  T.tm_min = DT.Minute;
  T.tm_sec = DT.Second;
  T.tm_isdst = -1;
  errno = 0;
  const time_t U = mktime(&T);
  const int64_t AsUTC = DateTimeToSeconds(DT) - UnixEpochSeconds;
  if (U == time_t(-1) && errno != 0) return AsUTC - SecondsFromGMT();
  return int64_t(U);
}

String Num(uint32_t V) {
  char B[16];
  snprintf(B, sizeof B, "%u", V);
  return String(B, B + strlen(B));
}

}  // namespace

int64_t TimeGetTimeEx() {
  timespec Ts;
  clock_gettime(CLOCK_MONOTONIC, &Ts);
  return int64_t(Ts.tv_sec) * 1000 + Ts.tv_nsec / 1000000;
}

uint32_t TimeBeginPeriod(uint32_t) { return 0; }
uint32_t TimeEndPeriod(uint32_t) { return 0; }

namespace {
TDateTime CurrentTime(bool Local) {
  timespec Ts;
  clock_gettime(CLOCK_REALTIME, &Ts);
  int64_t S = int64_t(Ts.tv_sec) + UnixEpochSeconds;
  if (Local) S += SecondsFromGMTAt(Ts.tv_sec);
  TDateTime R;
  SecondsToDateTime(R, S);
  const long Ms = (Ts.tv_nsec + 500000) / 1000000;
  R.Milliseconds = uint16_t(Ms > 999 ? 999 : Ms);
  return R;
}
}  // namespace

TDateTime GetGlobalTime() { return CurrentTime(false); }
TDateTime GetLocalTime() { return CurrentTime(true); }

void LocalTimeToGlobalTime(const TDateTime& Local, TDateTime& Global) {
  Global = Local;
  SecondsToDateTime(Global, LocalRecordToUnix(Local) + UnixEpochSeconds);
}

void GlobalTimeToLocalTime(const TDateTime& Global, TDateTime& Local) {
  Local = Global;
  TimeOffs(Local, SecondsFromGMTAt(DateTimeToSeconds(Global) - UnixEpochSeconds));
}

int64_t DateTimeToSeconds(const TDateTime& DT) {
  return ((int64_t(DateToDayNum(DT)) * 24 + DT.Hour) * 60 + DT.Minute) * 60 + DT.Second;
}

void SecondsToDateTime(TDateTime& DT, int64_t Seconds) {
  if (Seconds < 86400) Seconds = 86400;
  DT.Second = uint16_t(Seconds % 60);
  const int64_t Minutes = Seconds / 60;
  DT.Minute = uint16_t(Minutes % 60);
  const int64_t Hours = Minutes / 60;
  DT.Hour = uint16_t(Hours % 24);
  const int64_t Day = Hours / 24;
  DayNum2Date(Day > INT32_MAX ? INT32_MAX : int32_t(Day), DT.Year, DT.Month, DT.Day);
}

void TimeOffs(TDateTime& DT, int32_t Seconds) { SecondsToDateTime(DT, DateTimeToSeconds(DT) + Seconds); }

void UnixTimeToDateTime(int64_t UnixTime, TDateTime& DT, bool Local) {
  SecondsToDateTime(DT, UnixTime + (Local ? SecondsFromGMTAt(UnixTime) : 0) + UnixEpochSeconds);
}

int32_t SecondsFromGMT() { return SecondsFromGMTAt(int64_t(time(nullptr))); }

int32_t SecondsFromGMTAt(int64_t UnixTime) {
  const time_t T = time_t(UnixTime);
  tm Parts{};
  if (!localtime_r(&T, &Parts)) return 0;
  return int32_t(Parts.tm_gmtoff);
}

double GlobalDateTimeToAbs(const TDateTime& DT) { return double(DateTimeToSeconds(DT) - AbsEpochSeconds); }

double LocalDateTimeToAbs(const TDateTime& DT) { return double(LocalRecordToUnix(DT) - UnixToAbs); }

void Dbg_WriteTime(const TDateTime& DT) {
  printf("%u/%u/%u %u:%u:%u.%u", DT.Year, DT.Month, DT.Day, DT.Hour, DT.Minute, DT.Second, DT.Milliseconds);
  fflush(stdout);
}

String SystemTimeToString(const TDateTime& DT) {
  const uint16_t F[8] = {DT.Year, DT.Month, 0, DT.Day, DT.Hour, DT.Minute, DT.Second, DT.Milliseconds};
  String R;
  for (int I = 0; I < 8; ++I) {
    if (I) R.push_back(u',');
    R += Num(F[I]);
  }
  return R;
}

TDateTime StringToSystemTime(const String& S) {
  const std::vector<int32_t> V = StrToIntArray(S);
  uint16_t F[8] = {};
  for (size_t I = 0; I < 8 && I < V.size(); ++I) F[I] = uint16_t(uint32_t(V[I]));
  TDateTime R;
  R.Year = F[0];
  R.Month = F[1];
  R.DayOfWeek = F[2];
  R.Day = F[3];
  R.Hour = F[4];
  R.Minute = F[5];
  R.Second = F[6];
  R.Milliseconds = F[7];
  return R;
}

TDateTime NowSystemTime() { return GetLocalTime(); }

uint32_t DayNumber(uint16_t Year, uint16_t Month, uint16_t Day) {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1) return 0;
  if (Day > DaysPerMonth[IsLeapYear(Year) ? 1 : 0][Month - 1]) return 0;
  // Days up to the scale's origin have no unsigned number; they count as
  // invalid so that ExpiredDate treats them as long past.
  const int32_t N = GetDayNum(Year, Month, Day) - GetDayNum(1899, 12, 30);
  return N > 0 ? uint32_t(N) : 0;
}

uint32_t NowDay() {
  const TDateTime Now = GetGlobalTime();
  return DayNumber(Now.Year, Now.Month, Now.Day);
}

bool ExpiredDate(uint16_t Year, uint16_t Month, uint16_t Day) { return NowDay() >= DayNumber(Year, Month, Day); }
