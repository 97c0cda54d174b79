#include "base/UTF8.h"

#include <algorithm>

#include "base/SysString.h"
#include "base/TextUnits.h"

const TUTF8String UTF8Prefix("\xEF\xBB\xBF", 3);

namespace {

int UnitsSize(const char16_t* P, std::size_t N) {
  int Size = 0;
  for (std::size_t I = 0; I < N; ++I) Size += UTF8UnitSize(P[I]);
  return Size;
}

// Exact size first, one allocation, then fill.
template <typename TResult>
TResult EncodeUnits(const char16_t* P, std::size_t N) {
  TResult R(std::size_t(UnitsSize(P, N)), 0);
  auto* D = R.data();
  for (std::size_t I = 0; I < N; ++I) D = PutUTF8(D, P[I]);
  return R;
}

int EncodeIntoBuffer(const char16_t* P, std::size_t N, std::size_t Off, int Count, std::span<uint8_t> Buffer,
                     int& Pos, int BufEnd) {
  if (Count <= 0 || Off >= N) return 0;
  const std::size_t Avail = std::min<std::size_t>(std::size_t(Count), N - Off);
  const long long Limit = std::min<long long>((long long)Buffer.size(), BufEnd);
  std::size_t Done = 0;
  while (Done < Avail && Pos < Limit) {
    const char16_t C = P[Off + Done];
    const int Size = UTF8UnitSize(C);
    if (Pos + Size > Limit) break;
    PutUTF8(Buffer.data() + Pos, C);
    Pos += Size;
    ++Done;
  }
  return int(Done);
}

// Scans and decodes; false for malformed or truncated input.
bool DecodeBytes(const uint8_t* P, std::size_t N, String& Result) {
  Result.clear();
  int Pos = 0, Units = 0;
  switch (UTF8Scan(std::span<const uint8_t>(P, N), Pos, Units, int(std::min<std::size_t>(N, INT_MAX)))) {
    case usr_Empty:
      return true;
    case usr_Ascii:
      Result.assign(P, P + N);
      return true;
    case usr_UTF8:
      // Well-formed input: DecodeString decodes it exactly, an overlong form
      // or a value beyond Unicode as U+FFFD.
      Result = DecodeString(std::span<const uint8_t>(P, N));
      return true;
    default:
      return false;
  }
}

inline const uint8_t* BytesOf(const std::string& S) { return reinterpret_cast<const uint8_t*>(S.data()); }

String DecodeOrEmpty(const uint8_t* P, std::size_t N) {
  String R;
  if (!DecodeBytes(P, N, R)) R.clear();
  return R;
}

int LengthOf(const uint8_t* P, std::size_t N) {
  int Units = 0;
  std::size_t I = 0;
  while (I < N) {
    const uint8_t B = P[I];
    if (B < 0x80) {
      I += 1;
    } else if (B < 0xC0) {
      I += 1;
    } else if (B < 0xE0) {
      I += 2;
    } else if (B < 0xF0) {
      I += 3;
    } else if (B < 0xF8) {
      // Two units only for what the decoders turn into a pair: a whole
      // sequence of a value from 10000 to 10FFFF hex. An overlong form or a
      // value beyond Unicode decodes to one U+FFFD and counts one.
      if (I + 4 <= N && (P[I + 1] & 0xC0) == 0x80 && (P[I + 2] & 0xC0) == 0x80 && (P[I + 3] & 0xC0) == 0x80) {
        const uint32_t Code = uint32_t(B & 0x07) << 18 | uint32_t(P[I + 1] & 0x3F) << 12 |
                              uint32_t(P[I + 2] & 0x3F) << 6 | uint32_t(P[I + 3] & 0x3F);
        if (IsUTF8CodeValid(Code, 4)) ++Units;
      } else {
        ++Units;  // cut or broken: counted as before, without validating
      }
      I += 4;
    } else {
      I += 1;
    }
    ++Units;
  }
  return Units;
}

TUTF8String MapCase(const TUTF8String& S, int Start, int Count, bool Upper) {
  const TClippedRange C = ClipFrom1(S.size(), Start, Count);
  TUTF8String R;
  R.reserve(C.Len);
  const uint8_t* P = BytesOf(S) + C.Off;
  for (std::size_t I = 0; I < C.Len; ++I) {
    uint8_t B = P[I];
    if (B >= 0x80) {
      String W;
      if (DecodeBytes(P + I, C.Len - I, W))
        R += WideStringToUTF8(Upper ? WideUpperCase(W) : WideLowerCase(W));
      else
        R.append(reinterpret_cast<const char*>(P + I), C.Len - I);  // keep text we cannot map
      break;
    }
    if (Upper && B >= 'a' && B <= 'z')
      B -= 'a' - 'A';
    else if (!Upper && B >= 'A' && B <= 'Z')
      B += 'a' - 'A';
    R += char(B);
  }
  return R;
}

}  // namespace

std::string StringToSysPath(const String& S) {
  std::string R(S.size() * 3, '\0');
  char* D = R.data();
  for (std::size_t I = 0; I < S.size(); ++I) {
    uint32_t C = S[I];
    if (IsHighSurrogate(C) && I + 1 < S.size() && IsLowSurrogate(S[I + 1])) {
      C = uint32_t(CombineSurrogates(C, S[++I]));
    } else if (C >= SysByteEscapeFirst && C <= SysByteEscapeLast) {
      // A byte the system gave that is no UTF-8 goes back as it came.
      *D++ = char(C - SysByteEscapeBase);
      continue;
    } else if (IsHighSurrogate(C) || IsLowSurrogate(C)) {
      C = 0xFFFD;
    }
    D = PutUTF8(D, C);
  }
  R.resize(std::size_t(D - R.data()));
  return R;
}

String SysPathToString(const std::string& S) {
  String R;
  R.reserve(S.size());
  const auto* P = reinterpret_cast<const unsigned char*>(S.data());
  const std::size_t N = S.size();
  std::size_t I = 0;
  // Each byte of a malformed sequence stands for itself.
  auto Escape = [&](std::size_t Count) {
    for (std::size_t K = 0; K < Count; ++K) R += char16_t(SysByteEscapeBase + P[I + K]);
    I += Count;
  };
  while (I < N) {
    const unsigned char B = P[I];
    int Extra;
    uint32_t C;
    if (B < 0x80) {
      R += char16_t(B);
      ++I;
      continue;
    } else if (B >= 0xC2 && B <= 0xDF) {
      Extra = 1;
      C = B & 0x1F;
    } else if (B >= 0xE0 && B <= 0xEF) {
      Extra = 2;
      C = B & 0x0F;
    } else if (B >= 0xF0 && B <= 0xF4) {
      Extra = 3;
      C = B & 0x07;
    } else {
      Escape(1);
      continue;
    }
    bool Ok = true;
    for (int K = 1; Ok && K <= Extra; ++K) {
      if (I + K >= N || (P[I + K] & 0xC0) != 0x80)
        Ok = false;
      else
        C = (C << 6) | (P[I + K] & 0x3F);
    }
    if (!Ok || (Extra == 2 && C < 0x800) || (Extra == 3 && (C < 0x10000 || C > 0x10FFFF))) {
      Escape(1);
      continue;
    }
    // An encoded surrogate stands for itself only as half of a pair in the
    // system's 3+3-byte form; alone, its bytes are escaped, so that no name
    // decodes to the escape of another.
    if (Extra == 2 && C >= 0xD800 && C <= 0xDFFF) {
      const bool PairStart = C <= 0xDBFF && I + 5 < N && P[I + 3] == 0xED && (P[I + 4] & 0xF0) == 0xB0 &&
                             (P[I + 5] & 0xC0) == 0x80;
      const bool PairEnd = C >= 0xDC00 && !R.empty() && IsHighSurrogate(R.back());
      if (!PairStart && !PairEnd) {
        Escape(3);
        continue;
      }
    }
    if (C >= 0x10000) {
      C -= 0x10000;
      R += char16_t(0xD800 + (C >> 10));
      R += char16_t(0xDC00 + (C & 0x3FF));
    } else {
      R += char16_t(C);
    }
    I += std::size_t(Extra) + 1;
  }
  return R;
}

bool EncodeSurrogates(uint32_t Code, char16_t& High, char16_t& Low) {
  if (Code < 0x10000) {
    High = char16_t(Code);
    return false;
  }
  High = char16_t(((Code - 0x10000) >> 10) | 0xD800);
  Low = char16_t((Code & 0x3FF) | 0xDC00);
  return true;
}

int UTF8Size(const String& S) { return UnitsSize(S.data(), S.size()); }

int UTF8SizeEx(const String& S, int Start, int Count) {
  const TClippedRange C = ClipFrom1(S.size(), Start, Count);
  return UnitsSize(S.data() + C.Off, C.Len);
}

int CharsUTF8Size(std::span<const char16_t> Chars, int Start, int Count) {
  const TClippedRange C = ClipFrom0(Chars.size(), Start, Count);
  return UnitsSize(Chars.data() + C.Off, C.Len);
}

TUTF8String WideStringToUTF8(const String& S) { return EncodeUnits<TUTF8String>(S.data(), S.size()); }

TUTF8String WideStringToUTF8Ex(const String& S, int Start, int Count) {
  const TClippedRange C = ClipFrom1(S.size(), Start, Count);
  return EncodeUnits<TUTF8String>(S.data() + C.Off, C.Len);
}

TByteArray StringToUTF8(const String& S, int Start, int Count) {
  const TClippedRange C = ClipFrom1(S.size(), Start, Count);
  return EncodeUnits<TByteArray>(S.data() + C.Off, C.Len);
}

int WideStringToUTF8B(const String& S, int Start, int Count, std::span<uint8_t> Buffer, int& Pos, int BufEnd) {
  if (Start < 1 || Pos < 0) return 0;
  return EncodeIntoBuffer(S.data(), S.size(), std::size_t(Start) - 1, Count, Buffer, Pos, BufEnd);
}

int CharsToUTF8B(std::span<const char16_t> Chars, int Start, int Count, std::span<uint8_t> Buffer, int& Pos,
                 int BufEnd) {
  if (Start < 0 || Pos < 0) return 0;
  return EncodeIntoBuffer(Chars.data(), Chars.size(), std::size_t(Start), Count, Buffer, Pos, BufEnd);
}

TUTF8ScanResult UTF8Scan(std::span<const uint8_t> Bytes, int& Pos, int& UnitCount, int EndPos) {
  if (Pos < 0) Pos = 0;
  UnitCount = 0;
  const long long End = std::min<long long>(EndPos, (long long)Bytes.size());
  if (Pos >= End) return usr_Empty;
  bool Ascii = true;
  while (Pos < End) {
    const uint8_t B = Bytes[std::size_t(Pos)];
    if (B < 0x80) {
      ++UnitCount;
      ++Pos;
      continue;
    }
    int Len, Units = 1;
    if (B < 0xC0)
      return usr_InvalidChar;
    else if (B < 0xE0)
      Len = 2;
    else if (B < 0xF0)
      Len = 3;
    else if (B < 0xF8) {
      Len = 4;
      Units = 2;
    } else
      return usr_InvalidChar;
    if (Pos + Len > End) return usr_NotEnoughtData;
    uint32_t Code = 0;
    UTF8LeadExtra(B, Code);
    for (int K = 1; K < Len; ++K) {
      const uint8_t C = Bytes[std::size_t(Pos + K)];
      if ((C & 0xC0) != 0x80) return usr_InvalidChar;
      Code = (Code << 6) | (C & 0x3F);
    }
    // An overlong form or a value beyond Unicode decodes to one U+FFFD.
    if (!IsUTF8CodeValid(Code, Len)) Units = 1;
    Ascii = false;
    UnitCount += Units;
    Pos += Len;
  }
  return Ascii ? usr_Ascii : usr_UTF8;
}

String UTF8ToWideString(const TUTF8String& S) { return DecodeOrEmpty(BytesOf(S), S.size()); }

String UTF8ToWideStringEx(const TUTF8String& S, int Start, int Count) {
  const TClippedRange C = ClipFrom1(S.size(), Start, Count);
  return DecodeOrEmpty(BytesOf(S) + C.Off, C.Len);
}

String UTF8ToWideStringB(std::span<const uint8_t> Bytes, int Start, int Count) {
  const TClippedRange C = ClipFrom0(Bytes.size(), Start, Count);
  return DecodeOrEmpty(Bytes.data() + C.Off, C.Len);
}

bool UTF8ToWideStringBErr(std::span<const uint8_t> Bytes, int Start, int Count, String& Result) {
  const TClippedRange C = ClipFrom0(Bytes.size(), Start, Count);
  return DecodeBytes(Bytes.data() + C.Off, C.Len, Result);
}

int UTF8Length(const TUTF8String& S) { return LengthOf(BytesOf(S), S.size()); }

int UTF8LengthEx(const TUTF8String& S, int Start, int Count) {
  const TClippedRange C = ClipFrom1(S.size(), Start, Count);
  return LengthOf(BytesOf(S) + C.Off, C.Len);
}

int UTF8LengthB(std::span<const uint8_t> Bytes, int Start, int Count) {
  const TClippedRange C = ClipFrom0(Bytes.size(), Start, Count);
  return LengthOf(Bytes.data() + C.Off, C.Len);
}

int UCharLen(uint8_t B) {
  if (B < 0x80) return 1;
  if (B < 0xC0) return 0;
  if (B < 0xE0) return 2;
  if (B < 0xF0) return 3;
  if (B < 0xF8) return 4;
  return 0;
}

uint32_t UCharOrd(const std::string& S, int& Pos) {
  if (Pos < 1 || std::size_t(Pos) > S.size()) return 0;
  std::size_t I = std::size_t(Pos) - 1;
  const uint32_t V = NextUTF8Code(BytesOf(S), S.size(), I);
  Pos = int(I) + 1;
  return V;
}

std::string UTF8ToSys(const TUTF8String& S) { return UTF8ToSysEx(S, 1, INT_MAX); }

std::string UTF8ToSysEx(const TUTF8String& S, int Start, int Count) {
  return WideStringToUTF8(UTF8ToWideStringEx(S, Start, Count));
}

TUTF8String SysToUTF8(const std::string& A) { return SysToUTF8Ex(A, 1, INT_MAX); }

TUTF8String SysToUTF8Ex(const std::string& A, int Start, int Count) {
  const TClippedRange C = ClipFrom1(A.size(), Start, Count);
  return WideStringToUTF8(DecodeString(std::span<const uint8_t>(BytesOf(A) + C.Off, C.Len)));
}

TUTF8String UTF8UpperCase(const TUTF8String& S) { return MapCase(S, 1, INT_MAX, true); }
TUTF8String UTF8UpperCaseEx(const TUTF8String& S, int Start, int Count) { return MapCase(S, Start, Count, true); }
TUTF8String UTF8LowerCase(const TUTF8String& S) { return MapCase(S, 1, INT_MAX, false); }
TUTF8String UTF8LowerCaseEx(const TUTF8String& S, int Start, int Count) { return MapCase(S, Start, Count, false); }
