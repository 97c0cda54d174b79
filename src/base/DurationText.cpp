#include "base/DurationText.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "base/BasicTypes.h"
#include "base/StringList.h"

namespace {

String Num(uint64_t V) {
  const std::string S = std::to_string(V);
  return String(S.begin(), S.end());
}

String TwoDigits(uint64_t V) {
  String S = Num(V);
  if (S.size() < 2) S.insert(S.begin(), u'0');
  return S;
}

uint64_t Magnitude(int64_t V) { return V < 0 ? uint64_t(0) - uint64_t(V) : uint64_t(V); }

std::vector<String> SplitBy(const String& S, const String& Sep, bool DeleteSeparators) {
  std::vector<String> Parts;
  if (Sep.empty()) return {S};
  size_t Start = 0;
  size_t SearchFrom = 0;
  for (;;) {
    const size_t P = S.find(Sep, SearchFrom);
    if (P == String::npos) break;
    Parts.push_back(S.substr(Start, P - Start));
    Start = DeleteSeparators ? P + Sep.size() : P;
    SearchFrom = P + Sep.size();
  }
  Parts.push_back(S.substr(Start));
  return Parts;
}

// Plain decimal digits only; anything else reads as 0.
int64_t PieceValue(const String& S) {
  if (S.empty() || S.size() > 18) return 0;
  int64_t V = 0;
  for (char16_t C : S) {
    if (C < u'0' || C > u'9') return 0;
    V = V * 10 + (C - u'0');
  }
  return V;
}

}  // namespace

String TimeFormat_HHMMSS(int64_t Ms) {
  const uint64_t S = Magnitude(Ms) / 1000;
  const uint64_t M = S / 60;
  const uint64_t H = M / 60;
  String R = H != 0 ? Num(H) + u':' + TwoDigits(M % 60) + u':' + TwoDigits(S % 60)
                    : TwoDigits(M) + u':' + TwoDigits(S % 60);
  return Ms < 0 ? u'-' + R : R;
}

String TimeMsToString(int64_t Ms, int32_t KeepDigits, int32_t MinDigits, bool SplitMinutes, bool SplitHours) {
  const uint64_t A = Magnitude(Ms);
  String F = Num(1000 + A % 1000).substr(1);  // three digits with leading zeros
  const uint64_t S = A / 1000;
  const uint64_t M = S / 60;
  const uint64_t H = M / 60;
  if (int64_t(F.size()) > KeepDigits) F.resize(KeepDigits > 0 ? size_t(KeepDigits) : 0);
  while (int64_t(F.size()) < MinDigits) F.push_back(u'0');
  while (!F.empty() && int64_t(F.size()) > MinDigits && F.back() == u'0') F.pop_back();
  String R;
  if (SplitMinutes && M != 0) {
    if (SplitHours && H != 0)
      R = Num(H) + u':' + TwoDigits(M % 60) + u':' + TwoDigits(S % 60);
    else
      R = Num(M) + u':' + TwoDigits(S % 60);
  } else
    R = Num(S);
  if (!F.empty()) R += u'.' + F;
  return Ms < 0 ? u'-' + R : R;
}

int64_t TimeStringToMs(const String& S) {
  String T = S;
  const bool Negative = !T.empty() && T[0] == u'-';
  if (Negative) T.erase(0, 1);
  const std::vector<String> Parts = SplitBy(T, u":", true);
  const size_t N = Parts.size();
  const std::vector<String> Sec = SplitBy(Parts[N - 1], u".", true);
  // Pieces of up to 18 digits can overflow once scaled; the sum wraps in
  // unsigned arithmetic instead of overflowing, since the text may be anything.
  uint64_t R = uint64_t(PieceValue(Sec[0])) * 1000u;
  if (Sec.size() > 1) {
    const String Frac = Sec[1].substr(0, 3);
    const uint64_t Scale[4] = {0, 100, 10, 1};
    R += uint64_t(PieceValue(Frac)) * Scale[Frac.size()];
  }
  if (N >= 2) R += uint64_t(PieceValue(Parts[N - 2])) * 60000u;
  if (N >= 3) R += uint64_t(PieceValue(Parts[N - 3])) * 3600000u;
  return int64_t(Negative ? 0 - R : R);
}

TStringList* CreateListBySeparators(const String& S, const String& Separator, bool DeleteSeparators) {
  TStringList* L = new TStringList;
  for (const String& Part : SplitBy(S, Separator, DeleteSeparators)) L->Add(Part);
  return L;
}

String TimeMsToCompactStr(int32_t Ms) {
  String R = FloatToStr(Ms * 0.001, 3);
  if (R.find(u'.') == String::npos) R += u".0";
  return R;
}

bool CompactStrToTimeMs(const String& S, int32_t& Ms) {
  Ms = 0;
  if (S.empty()) return false;
  std::string A;
  for (char16_t C : S) {
    if (C > 0x7F) return false;
    A.push_back(char(C));
  }
  double V = 0;
  const auto [End, Err] = std::from_chars(A.data(), A.data() + A.size(), V);
  if (Err != std::errc() || End != A.data() + A.size() || !std::isfinite(V)) return false;
  const double R = std::nearbyint(V * 1000);
  if (R < double(INT32_MIN) || R > double(INT32_MAX)) return false;
  Ms = int32_t(R);
  return true;
}

int32_t SecAndMsToTimeMs(int32_t Sec, int32_t Ms) { return int32_t(uint32_t(Sec) * 1000u + uint32_t(Ms)); }

void TimeMsToSecAndMs(int32_t TimeMs, int32_t& Sec, int32_t& Ms) {
  Sec = TimeMs / 1000;
  Ms = TimeMs % 1000;
}
