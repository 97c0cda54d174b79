#include "base/SysString.h"

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>

#include "base/TextUnits.h"
#include "base/UTF8.h"

namespace {

inline int Sign(int V) { return V < 0 ? -1 : V > 0 ? 1 : 0; }

// Unicode services: ICU stands in for the platform's string services. Only
// this block names ICU.

// Canonically equivalent sequences compare equal; code-unit order otherwise,
// no locale collation. IgnoreCase compares the full case folds.
int UnicodeCompare(const char16_t* P1, std::size_t N1, const char16_t* P2, std::size_t N2, bool IgnoreCase) {
  UErrorCode Err = U_ZERO_ERROR;
  const uint32_t Options = IgnoreCase ? (U_COMPARE_IGNORE_CASE | U_FOLD_CASE_DEFAULT) : 0;
  const int32_t R = unorm_compare(P1, int32_t(N1), P2, int32_t(N2), Options, &Err);
  if (U_SUCCESS(Err)) return Sign(R);
  // Only an allocation failure gets here: fall back to literal order.
  const int L = std::u16string_view(P1, N1).compare(std::u16string_view(P2, N2));
  return Sign(L);
}

// Full case mapping under the root (neutral) locale; lone surrogates pass
// through unchanged.
String UnicodeMapCase(const char16_t* P, std::size_t N, bool Upper) {
  if (N == 0) return {};
  auto Map = [&](String& Dest, UErrorCode& Err) {
    return Upper ? u_strToUpper(Dest.data(), int32_t(Dest.size()), P, int32_t(N), "", &Err)
                 : u_strToLower(Dest.data(), int32_t(Dest.size()), P, int32_t(N), "", &Err);
  };
  String R(N + 8, u'\0');
  UErrorCode Err = U_ZERO_ERROR;
  int32_t Len = Map(R, Err);
  if (Err == U_BUFFER_OVERFLOW_ERROR) {
    R.assign(std::size_t(Len), u'\0');
    Err = U_ZERO_ERROR;
    Len = Map(R, Err);
  }
  if (U_FAILURE(Err)) return String(P, N);
  R.resize(std::size_t(Len));
  return R;
}

// Strict standard UTF-8: false for anything ill-formed, including encoded
// surrogates and overlong forms.
bool StrictUTF8ToUnits(const char* P, std::size_t N, String& Result) {
  Result.clear();
  if (N == 0) return true;
  UErrorCode Err = U_ZERO_ERROR;
  int32_t Len = 0;
  u_strFromUTF8(nullptr, 0, &Len, P, int32_t(N), &Err);
  if (Err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(Err)) return false;
  Result.assign(std::size_t(Len), u'\0');
  Err = U_ZERO_ERROR;
  u_strFromUTF8(Result.data(), Len, &Len, P, int32_t(N), &Err);
  if (U_FAILURE(Err)) {
    Result.clear();
    return false;
  }
  return true;
}

// End of ICU.

String SysRange(const std::string& A, int Start, int Count) {
  const TClippedRange C = ClipFrom1(A.size(), Start, Count);
  return DecodeString(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(A.data()) + C.Off, C.Len));
}

}  // namespace

int CompareString(const String& S1, const String& S2, bool IgnoreCase) {
  return UnicodeCompare(S1.data(), S1.size(), S2.data(), S2.size(), IgnoreCase);
}

int CompareString(const String& S1, int Len1, const String& S2, int Len2, bool IgnoreCase) {
  return CompareString(S1, 1, Len1, S2, 1, Len2, IgnoreCase);
}

int CompareString(const String& S1, int Start1, int Len1, const String& S2, int Start2, int Len2,
                  bool IgnoreCase) {
  const TClippedRange C1 = ClipFrom1(S1.size(), Start1, Len1);
  const TClippedRange C2 = ClipFrom1(S2.size(), Start2, Len2);
  return UnicodeCompare(S1.data() + C1.Off, C1.Len, S2.data() + C2.Off, C2.Len, IgnoreCase);
}

int CompareStringA(const std::string& S1, const std::string& S2, bool IgnoreCase) {
  return CompareString(SysToWide(S1), SysToWide(S2), IgnoreCase);
}

int CompareStringA(const std::string& S1, int Len1, const std::string& S2, int Len2, bool IgnoreCase) {
  return CompareString(SysRange(S1, 1, Len1), SysRange(S2, 1, Len2), IgnoreCase);
}

int CompareStringA(const std::string& S1, int Start1, int Len1, const std::string& S2, int Start2, int Len2,
                   bool IgnoreCase) {
  return CompareString(SysRange(S1, Start1, Len1), SysRange(S2, Start2, Len2), IgnoreCase);
}

String MacUpperCase(const String& S, int Start, int Count) {
  const TClippedRange C = ClipFrom1(S.size(), Start, Count);
  return UnicodeMapCase(S.data() + C.Off, C.Len, true);
}

String MacLowerCase(const String& S, int Start, int Count) {
  const TClippedRange C = ClipFrom1(S.size(), Start, Count);
  return UnicodeMapCase(S.data() + C.Off, C.Len, false);
}

String WideUpperCase(const String& S) { return MacUpperCase(S, 1, INT_MAX); }
String WideUpperCase(const String& S, int Len) { return MacUpperCase(S, 1, Len); }
String WideUpperCase(const String& S, int Start, int Count) { return MacUpperCase(S, Start, Count); }
String WideLowerCase(const String& S) { return MacLowerCase(S, 1, INT_MAX); }
String WideLowerCase(const String& S, int Len) { return MacLowerCase(S, 1, Len); }
String WideLowerCase(const String& S, int Start, int Count) { return MacLowerCase(S, Start, Count); }

std::string WideToSys(const String& S) { return WideStringToUTF8(S); }
std::string WideToSysEx(const String& S, int Start, int Count) { return WideStringToUTF8Ex(S, Start, Count); }
String SysToWide(const std::string& A) { return SysRange(A, 1, INT_MAX); }
String SysToWideEx(const std::string& A, int Start, int Count) { return SysRange(A, Start, Count); }
std::string String2OEM(const String& S) { return WideToSys(S); }
String OEM2String(const std::string& A) { return SysToWide(A); }

bool IsStringUnicode(const String&) { return true; }
bool IsStringUnicode(const String&, int, int) { return true; }

TByteArray EncodeString(const String& S, int Start, int Count, uint32_t) { return StringToUTF8(S, Start, Count); }

String DecodeString(std::span<const uint8_t> Bytes, int Start, int Count, uint32_t) {
  const TClippedRange C = ClipFrom0(Bytes.size(), Start, Count);
  const uint8_t* P = Bytes.data() + C.Off;
  const std::size_t N = C.Len;
  String R;
  R.reserve(N);
  std::size_t I = 0;
  while (I < N) {
    const uint32_t V = NextUTF8Code(P, N, I);
    char16_t High, Low;
    if (EncodeSurrogates(V, High, Low)) {
      R += High;
      R += Low;
    } else
      R += High;
  }
  return R;
}

std::string MacWideToUTF8(const String& S) { return MacWideToUTF8(S, 1, INT_MAX); }

std::string MacWideToUTF8(const String& S, int Start, int Count) {
  const TClippedRange C = ClipFrom1(S.size(), Start, Count);
  String Units = S.substr(C.Off, C.Len);
  for (std::size_t I = 0; I < Units.size(); ++I) {
    const char16_t U = Units[I];
    if (IsHighSurrogate(U) && I + 1 < Units.size() && IsLowSurrogate(Units[I + 1])) {
      ++I;
    } else if (IsHighSurrogate(U) || IsLowSurrogate(U)) {
      Units.resize(I);
      break;
    }
  }
  return StringToSysPath(Units);
}

String MacUTF8ToWide(const std::string& A) { return MacUTF8ToWide(A, 1, INT_MAX); }

String MacUTF8ToWide(const std::string& A, int Start, int Count) {
  const TClippedRange C = ClipFrom1(A.size(), Start, Count);
  String R;
  if (!StrictUTF8ToUnits(A.data() + C.Off, C.Len, R)) R.clear();
  return R;
}

String PosixToString(std::span<const uint8_t> Bytes, int Start, int Count) {
  const TClippedRange C = ClipFrom0(Bytes.size(), Start, Count);
  const char* P = reinterpret_cast<const char*>(Bytes.data()) + C.Off;
  return SysPathToString(std::string(P, std::find(P, P + C.Len, '\0')));
}

String PosixToString(std::span<const char> Chars, int Start, int Count) {
  return PosixToString(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Chars.data()), Chars.size()),
                       Start, Count);
}

String PosixToString(const std::string& A) { return PosixToString(std::span<const char>(A), 0, INT_MAX); }

std::string StringToPosix(const String& S) {
  std::string R = StringToSysPath(S);
  R += '\0';
  return R;
}
