#include "base/DateTime.h"

#include <cmath>

int32_t DaysPerMonth[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

String ShortMonth[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                         u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
String LongMonth[12] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                        u"July",    u"August",   u"September", u"October", u"November", u"December"};
String ShortDays[7] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
String LongDays[7] = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};

namespace {

constexpr int64_t MsPerDay = 86400000;

int64_t FloorDiv(int64_t A, int64_t B) {
  int64_t Q = A / B;
  if ((A % B != 0) && ((A < 0) != (B < 0))) --Q;
  return Q;
}

// Decimal text of the last Len digits of Value, zero-padded to Len.
String LastDigits(uint32_t Value, int Len) {
  String S(size_t(Len), u'0');
  for (int I = Len - 1; I >= 0 && Value != 0; --I) {
    S[size_t(I)] = char16_t(u'0' + Value % 10);
    Value /= 10;
  }
  return S;
}

String Decimal(uint32_t Value) {
  String S;
  do {
    S.insert(S.begin(), char16_t(u'0' + Value % 10));
    Value /= 10;
  } while (Value != 0);
  return S;
}

String ZeroPadded(uint32_t Value, size_t Len) {
  String S = Decimal(Value);
  if (S.size() < Len) S.insert(0, Len - S.size(), u'0');
  return S;
}

// Month names are inflected when they follow a day number ("5 марта"): the
// rule covers the Russian month names and leaves names without those endings,
// all the English ones among them, unchanged.
String GenitiveMonth(String Name) {
  if (Name.empty()) return Name;
  char16_t& Last = Name.back();
  if (Last == u'\u0439' || Last == u'\u044C')
    Last = u'\u044F';
  else if (Last == u'\u0442')
    Name.push_back(u'\u0430');
  if (Name[0] >= u'\u0410' && Name[0] <= u'\u042F') Name[0] = char16_t(Name[0] + 0x20);
  return Name;
}

bool IsDayLetter(char16_t C) { return C == u'D' || C == u'd'; }
bool IsMonthLetter(char16_t C) { return C == u'M' || C == u'm'; }
bool IsYearLetter(char16_t C) { return C == u'Y' || C == u'y'; }

}  // namespace

bool IsLeapYear(int32_t Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }

int32_t GetDayNum(uint16_t Year, uint16_t Month, uint16_t Day) {
  const int32_t Y = int32_t(Year) - 1;
  int32_t N = Y * 365 + Y / 4 - Y / 100 + Y / 400 + Day;
  const int32_t* Lengths = DaysPerMonth[IsLeapYear(Year) ? 1 : 0];
  const int32_t Before = Month > 12 ? 11 : (Month == 0 ? 0 : Month - 1);
  for (int32_t I = 0; I < Before; ++I) N += Lengths[I];
  return N;
}

void DayNum2Date(int32_t N, uint16_t& Year, uint16_t& Month, uint16_t& Day) {
  int32_t n = (N < 1 ? 1 : N) - 1;
  int32_t Y = (n / 146097) * 400 + 1;
  n %= 146097;
  int32_t C = n / 36524;
  if (C == 4) C = 3;
  Y += C * 100;
  n -= C * 36524;
  const int32_t Q = n / 1461;
  Y += Q * 4;
  n -= Q * 1461;
  int32_t Yr = n / 365;
  if (Yr == 4) Yr = 3;
  Y += Yr;
  n -= Yr * 365;
  const int32_t* Lengths = DaysPerMonth[IsLeapYear(Y) ? 1 : 0];
  int32_t M = 0;
  while (M < 11 && n >= Lengths[M]) n -= Lengths[M++];
  Year = uint16_t(Y);
  Month = uint16_t(M + 1);
  Day = uint16_t(n + 1);
}

int32_t DateToDayNum(const TDateComponents& Date) { return GetDayNum(Date.Year, Date.Month, Date.Day); }

TDayOfWeek GetDayOfWeek(const TDateComponents& Date) {
  // Day numbers from 1 are positive for every 16-bit year, so mod is safe.
  return TDayOfWeek(DateToDayNum(Date) % 7);
}

namespace {
int Sign(int32_t D) { return D < 0 ? -1 : (D > 0 ? 1 : 0); }
}  // namespace

int CompareDate(const TDateComponents& A, const TDateComponents& B) {
  if (A.Year != B.Year) return Sign(int32_t(A.Year) - B.Year);
  if (A.Month != B.Month) return Sign(int32_t(A.Month) - B.Month);
  return Sign(int32_t(A.Day) - B.Day);
}

int CompareDateTime(const TDateTime& A, const TDateTime& B) {
  if (int R = CompareDate(A, B)) return R;
  if (A.Hour != B.Hour) return Sign(int32_t(A.Hour) - B.Hour);
  if (A.Minute != B.Minute) return Sign(int32_t(A.Minute) - B.Minute);
  if (A.Second != B.Second) return Sign(int32_t(A.Second) - B.Second);
  return Sign(int32_t(A.Milliseconds) - B.Milliseconds);
}

namespace {
int64_t TimeToMs64(const TTimeComponents& Time) {
  return ((int64_t(Time.Hour) * 60 + Time.Minute) * 60 + Time.Second) * 1000 + Time.Milliseconds;
}
}  // namespace

int32_t TimeComonents2Ms(const TTimeComponents& Time) {
  // 65535 hours do not fit in 32 bits as milliseconds; wrap as the 32-bit
  // product does rather than overflow.
  return int32_t(uint32_t(TimeToMs64(Time)));
}

bool SetTimeComponents(TTimeComponents& Time, std::span<const int32_t> Values) {
  int64_t V[4] = {0, 0, 0, 0};  // hours, minutes, seconds, milliseconds
  const size_t Count = Values.size() < 4 ? Values.size() : 4;
  for (size_t I = 0; I < Count; ++I) V[3 - I] = Values[Values.size() - 1 - I];
  const int64_t Base[4] = {0, 60, 60, 1000};
  for (int I = 3; I >= 1; --I) {
    const int64_t Carry = FloorDiv(V[I], Base[I]);
    V[I] -= Carry * Base[I];
    V[I - 1] += Carry;
  }
  if (V[0] < 0 || V[0] > 65535) {
    Time = TTimeComponents{};
    return false;
  }
  Time = TTimeComponents{uint16_t(V[0]), uint16_t(V[1]), uint16_t(V[2]), uint16_t(V[3])};
  return true;
}

bool SetTimeComponents(TTimeComponents& Time, std::initializer_list<int32_t> Values) {
  return SetTimeComponents(Time, std::span<const int32_t>(Values.begin(), Values.size()));
}

TTimeComponents TimeComponents(uint16_t Hour, uint16_t Minute, uint16_t Second, uint16_t Milliseconds) {
  TTimeComponents T;
  (void)SetTimeComponents(T, {Hour, Minute, Second, Milliseconds});
  return T;
}

void IncrementDateTime(TDateTime& DT, int64_t Ms) {
  const int64_t Days = FloorDiv(Ms, MsPerDay);
  int64_t Time = Ms - Days * MsPerDay + TimeToMs64(DT);
  int64_t Day = int64_t(DateToDayNum(DT)) + Days + FloorDiv(Time, MsPerDay);
  Time -= FloorDiv(Time, MsPerDay) * MsPerDay;
  if (Day < 1) Day = 1;
  if (Day > INT32_MAX) Day = INT32_MAX;
  DayNum2Date(int32_t(Day), DT.Year, DT.Month, DT.Day);
  DT.Hour = uint16_t(Time / 3600000);
  DT.Minute = uint16_t(Time / 60000 % 60);
  DT.Second = uint16_t(Time / 1000 % 60);
  DT.Milliseconds = uint16_t(Time % 1000);
}

void DecrementDateTime(TDateTime& DT, int64_t Ms) {
  // -INT64_MIN does not exist; one millisecond less keeps the value defined.
  IncrementDateTime(DT, Ms == INT64_MIN ? INT64_MAX : -Ms);
}

double DateTimeToDayCount(const TDateTime& DT) {
  return double(TimeToMs64(DT)) / double(MsPerDay) + double(DateToDayNum(DT) - GetDayNum(1899, 12, 30));
}

TDateTime DayCountToDateTime(double D) {
  TDateTime R;
  if (!std::isfinite(D)) D = 0;
  // Beyond these bounds the day number is clamped below anyway; the bound keeps
  // the conversion to an integer defined for any value.
  constexpr double Bound = 4e9;
  if (D > Bound) D = Bound;
  if (D < -Bound) D = -Bound;
  const double Whole = std::trunc(D);
  int64_t Days = int64_t(Whole);
  int64_t Ms = int64_t(std::nearbyint(std::fabs(D - Whole) * double(MsPerDay)));
  if (Ms >= MsPerDay) {  // a fraction that rounds up to midnight starts the next day
    Ms -= MsPerDay;
    ++Days;
  }
  int64_t N = Days + GetDayNum(1899, 12, 30);
  if (N < 1) N = 1;
  if (N > INT32_MAX) N = INT32_MAX;
  DayNum2Date(int32_t(N), R.Year, R.Month, R.Day);
  R.Milliseconds = uint16_t(Ms % 1000);
  R.Second = uint16_t(Ms / 1000 % 60);
  R.Minute = uint16_t(Ms / 60000 % 60);
  R.Hour = uint16_t(Ms / 3600000);
  return R;
}

String DateToString(const TDateComponents& Date, const String& Mask) {
  const String M = Mask.empty() ? String(u"DD.MM.YYYY") : Mask;
  String R;
  size_t I = 0;
  while (I < M.size()) {
    const char16_t C = M[I];
    if (C == u'"' || C == u'\'') {
      ++I;
      if (I < M.size() && M[I] == C) {
        R.push_back(C);
        ++I;
        continue;
      }
      const size_t Close = M.find(C, I);
      const size_t End = Close == String::npos ? M.size() : Close;
      R.append(M, I, End - I);
      I = Close == String::npos ? M.size() : Close + 1;
      continue;
    }
    bool (*Same)(char16_t) = IsDayLetter(C)     ? IsDayLetter
                             : IsMonthLetter(C) ? IsMonthLetter
                             : IsYearLetter(C)  ? IsYearLetter
                                                : nullptr;
    if (!Same) {
      R.push_back(C);
      ++I;
      continue;
    }
    size_t N = 0;
    while (I + N < M.size() && Same(M[I + N])) ++N;
    const bool AtStart = R.empty();
    I += N;
    if (Same == IsYearLetter) {
      R += N == 2 ? LastDigits(Date.Year, 2) : Decimal(Date.Year);
    } else {
      const bool IsDay = Same == IsDayLetter;
      const uint32_t Value = IsDay ? Date.Day : Date.Month;
      const bool NameInRange = IsDay || (Date.Month >= 1 && Date.Month <= 12);
      if (N == 1)
        R += Decimal(Value);
      else if (N == 2)
        R += LastDigits(Value, 2);
      else if ((N == 3 || N == 4) && NameInRange) {
        if (IsDay) {
          const int W = int(GetDayOfWeek(Date));
          R += N == 3 ? ShortDays[W] : LongDays[W];
        } else {
          const String& Name = N == 3 ? ShortMonth[Date.Month - 1] : LongMonth[Date.Month - 1];
          R += (N == 4 && !AtStart) ? GenitiveMonth(Name) : Name;
        }
      } else
        R += LastDigits(Value, int(N));
    }
  }
  return R;
}

String TimeToString(const TTimeComponents& Time, TTimeFormat Format) {
  String R;
  const uint16_t Fields[4] = {Time.Hour, Time.Minute, Time.Second, Time.Milliseconds};
  for (int P = tfc_Hour; P <= tfc_Millisecond; ++P) {
    if (!Format.Has(TTimeFormatComponents(P))) continue;
    const bool IsMs = P == tfc_Millisecond;
    if (!R.empty()) R.push_back(IsMs ? u'.' : u':');
    R += ZeroPadded(Fields[P], IsMs ? 3 : 2);
  }
  return R;
}

String DateTimeToString(const TDateTime& DT, const String& Mask, TTimeFormat Format) {
  return DateToString(DT, Mask) + u' ' + TimeToString(DT, Format);
}
