/*
 * Cuts colon-separated identifiers into fields and converts fields to numbers strictly.
 * SplitIdentFields gives the pieces; the Read functions accept a field only as a whole and report
 * failure, while IdentFloat and IdentInt build on them and return a fallback instead.
 */
#include "slideshow/imagery/IdentFields.h"

#include <charconv>
#include <cfloat>
#include <cmath>
#include <string>

namespace {

// Numbers are ASCII whatever the locale; the whole field must be one.
bool AsciiOf(const String& S, std::string& A) {
  A.clear();
  for (char16_t C : S) {
    if (C > 0x7F) return false;
    A.push_back(char(C));
  }
  return !A.empty();
}

// V counts only when the result is true: "12px" is refused, yet V has already become 12. Leading
// blanks and a plus sign are refused too.
template <class T>
bool ReadWhole(const String& S, T& V) {
  std::string A;
  if (!AsciiOf(S, A)) return false;
  const auto R = std::from_chars(A.data(), A.data() + A.size(), V);
  return R.ec == std::errc() && R.ptr == A.data() + A.size();
}

}  // namespace

std::vector<String> SplitIdentFields(const String& ID, size_t Start, size_t LastField) {
  std::vector<String> Fields;
  // The added colon ends the last field, so find always succeeds. "a:b:c" with LastField 2 gives
  // "a" and "b:c", with 0 all three letters.
  const String S = ID + u":";
  size_t Pos = Start;
  while (Pos < S.size()) {
    if (Fields.size() + 1 == LastField) {
      Fields.push_back(Pos < ID.size() ? ID.substr(Pos) : String());
      break;
    }
    const size_t Colon = S.find(u':', Pos);
    Fields.push_back(S.substr(Pos, Colon - Pos));
    Pos = Colon + 1;
  }
  return Fields;
}

bool ReadIdentReal(const String& S, double& V) { return ReadWhole(S, V); }
bool ReadIdentInt(const String& S, int32_t& V) { return ReadWhole(S, V); }
bool ReadIdentUInt(const String& S, uint32_t& V) { return ReadWhole(S, V); }

bool ReadIdentFinite(const String& S, double& V) {
  // Reading into D keeps V untouched on failure.
  double D = 0;
  if (!ReadWhole(S, D) || !std::isfinite(D)) return false;
  V = D;
  return true;
}

float IdentFloat(const String& S) {
  double V = 0;
  // A number beyond the range of a float would become infinite.
  return ReadIdentFinite(S, V) && std::fabs(V) <= double(FLT_MAX) ? float(V) : 0.0f;
}

int32_t IdentInt(const String& S, int32_t Default) {
  int32_t V = 0;
  return ReadIdentInt(S, V) ? V : Default;
}
