#include "base/ByteStrUtils.h"

#include <algorithm>

#include "base/CaseFolding.h"
#include "base/TextUnits.h"
#include "base/UTF8.h"

namespace {

inline bool IsContinuation(uint8_t B) { return (B & 0xC0) == 0x80; }

inline int32_t FoldAscii(int32_t C) { return C >= 'A' && C <= 'Z' ? C + 32 : C; }

// Length of the sequence a lead byte C0..FD begins, and the value bits it
// carries; 0 for any other byte.
inline int32_t LeadLength(uint8_t B, int32_t& Value) {
  if (B >= 0xC0 && B <= 0xDF) return Value = B & 0x1F, 2;
  if (B >= 0xE0 && B <= 0xEF) return Value = B & 0x0F, 3;
  if (B >= 0xF0 && B <= 0xF7) return Value = B & 0x07, 4;
  if (B >= 0xF8 && B <= 0xFB) return Value = B & 0x03, 5;
  if (B >= 0xFC && B <= 0xFD) return Value = B & 0x01, 6;
  return 0;
}

struct TByteRange {
  int32_t Start, End;
};

TByteRange Clip(std::span<const uint8_t> Bytes, int32_t Start, int32_t End) {
  const int32_t Size = int32_t(std::min<size_t>(Bytes.size(), 0x7FFFFFFF));
  Start = std::max(Start, 0);
  End = std::min(End, Size);
  return {Start, std::max(Start, End)};
}

struct TUnitRange {
  int32_t Start, End;  // 0-based, end exclusive
};

TUnitRange ClipUnits(const String& S, int32_t Start, int32_t Count) {
  const TClippedRange R = ClipFrom1(S.size(), Start, Count);
  return {int32_t(R.Off), int32_t(R.Off + R.Len)};
}

// One code point of a byte range for comparing: ASCII as it is; otherwise -1
// for a failed read, a character that runs past End, or a value above 10FFFF.
template <bool Fold>
inline int32_t NextForCompare(std::span<const uint8_t> Bytes, int32_t& Pos, int32_t End) {
  const uint8_t B = Bytes[Pos];
  if (B < 0x80) {
    ++Pos;
    return Fold ? FoldAscii(B) : B;
  }
  const int32_t C = ReadUTF8CodePoint(Bytes, Pos);
  if (C < 0 || Pos > End || C > 0x10FFFF) return -1;
  return Fold ? FoldCodePoint(C) : C;
}

template <bool Fold>
int32_t CompareBytes(std::span<const uint8_t> A, std::span<const uint8_t> B, int32_t AStart, int32_t AEnd,
                     int32_t BStart, int32_t BEnd) {
  const TByteRange RA = Clip(A, AStart, AEnd);
  const TByteRange RB = Clip(B, BStart, BEnd);
  int32_t PA = RA.Start, PB = RB.Start;
  while (PA < RA.End && PB < RB.End) {
    const int32_t CA = NextForCompare<Fold>(A, PA, RA.End);
    const int32_t CB = NextForCompare<Fold>(B, PB, RB.End);
    if (CA != CB) return CA - CB;
  }
  if (PA < RA.End) return 1;
  return PB < RB.End ? -1 : 0;
}

template <bool Fold>
int32_t CompareWithString(std::span<const uint8_t> A, int32_t AStart, int32_t AEnd, const String& S, int32_t Start,
                          int32_t Count) {
  const TByteRange RA = Clip(A, AStart, AEnd);
  const TUnitRange RS = ClipUnits(S, Start, Count);
  int32_t PA = RA.Start, PS = RS.Start;
  while (PA < RA.End && PS < RS.End) {
    const int32_t CA = NextForCompare<Fold>(A, PA, RA.End);
    int32_t CS = S[PS++];
    if (IsHighSurrogate(CS) && PS < RS.End && IsLowSurrogate(S[PS])) CS = CombineSurrogates(CS, S[PS++]);
    if (Fold) CS = FoldCodePoint(CS);
    if (CA != CS) return CA - CS;
  }
  if (PA < RA.End) return 1;
  return PS < RS.End ? -1 : 0;
}

// Mixes the stored UTF-8 form of one UTF-16 unit.
inline uint32_t AddUnitHash(uint32_t H, int32_t U) {
  uint8_t Form[4];
  const uint8_t* End = PutUTF8(Form, uint32_t(U));
  for (const uint8_t* P = Form; P < End; ++P) H = AddHashByte(H, *P);
  return H;
}

// Decimal text of N into Out (at least 11 bytes); returns its length.
int32_t FormatInt(int32_t N, uint8_t* Out) {
  uint8_t Tmp[11];
  uint32_t M = N < 0 ? 0u - uint32_t(N) : uint32_t(N);
  int32_t L = 0;
  do {
    Tmp[L++] = uint8_t('0' + M % 10);
    M /= 10;
  } while (M != 0);
  int32_t K = 0;
  if (N < 0) Out[K++] = '-';
  while (L > 0) Out[K++] = Tmp[--L];
  return K;
}

}  // namespace

uint32_t AddHashByte(uint32_t H, uint8_t B) {
  H += B;
  return H - ((H << 13) | (H >> 19));
}

uint32_t AddCodePointHash(uint32_t H, int32_t C) {
  if (C < 0 || C > 0x10FFFF) return H;
  if (C < 0x10000) return AddUnitHash(H, C);
  char16_t High, Low;
  EncodeSurrogates(uint32_t(C), High, Low);
  return AddUnitHash(AddUnitHash(H, High), Low);
}

int32_t ReadUTF8CodePoint(std::span<const uint8_t> Bytes, int32_t& Pos) {
  const int32_t Size = int32_t(std::min<size_t>(Bytes.size(), 0x7FFFFFFF));
  if (Pos < 0 || Pos >= Size) return -1;
  const uint8_t B = Bytes[Pos];
  if (B < 0x80) {
    ++Pos;
    return B;
  }
  int32_t Value = 0;
  const int32_t Len = LeadLength(B, Value);
  if (Len == 0) {  // a stray continuation byte, FE or FF: skip it and its tail
    ++Pos;
    while (Pos < Size && IsContinuation(Bytes[Pos])) ++Pos;
    return -1;
  }
  if (Len > Size - Pos) {
    Pos += Len;
    return -1;
  }
  int32_t P = Pos + 1;
  for (int32_t K = 1; K < Len; ++K, ++P) {
    if (!IsContinuation(Bytes[P])) {
      Pos = P;  // the offending byte is read as the next lead
      return -1;
    }
    Value = Value * 64 + (Bytes[P] & 0x3F);
  }
  Pos = P;
  if (IsHighSurrogate(Value) && P < Size) {
    int32_t Low = 0;
    const int32_t Len2 = Bytes[P] >= 0xE0 ? LeadLength(Bytes[P], Low) : 0;
    if (Len2 >= 3 && Len2 <= Size - P) {
      int32_t Q = P + 1;
      for (; Q < P + Len2 && IsContinuation(Bytes[Q]); ++Q) Low = Low * 64 + (Bytes[Q] & 0x3F);
      if (Q == P + Len2 && IsLowSurrogate(Low)) {
        Pos = Q;
        return CombineSurrogates(Value, Low);
      }
    }
  }
  return Value;
}

int32_t Num2TextBytes(int32_t N, std::span<uint8_t> Buf, int32_t Pos, int32_t Limit) {
  uint8_t Text[11];
  const int32_t L = FormatInt(N, Text);
  if (Pos < 0) Pos = 0;
  const int64_t Room = std::min<int64_t>(int64_t(Buf.size()), Limit);
  if (int64_t(Pos) + L > Room) return -L;
  std::copy(Text, Text + L, Buf.begin() + Pos);
  return L;
}

int32_t CompareUTF8Bytes(std::span<const uint8_t> A, std::span<const uint8_t> B, int32_t AStart, int32_t AEnd,
                         int32_t BStart, int32_t BEnd) {
  return CompareBytes<false>(A, B, AStart, AEnd, BStart, BEnd);
}

int32_t CompareUTF8BytesFoldCase(std::span<const uint8_t> A, std::span<const uint8_t> B, int32_t AStart, int32_t AEnd,
                                 int32_t BStart, int32_t BEnd) {
  return CompareBytes<true>(A, B, AStart, AEnd, BStart, BEnd);
}

int32_t CompareUTF8BytesWithString(std::span<const uint8_t> A, int32_t AStart, int32_t AEnd, const String& S,
                                   int32_t Start, int32_t Count) {
  return CompareWithString<false>(A, AStart, AEnd, S, Start, Count);
}

int32_t CompareUTF8BytesWithStringFoldCase(std::span<const uint8_t> A, int32_t AStart, int32_t AEnd, const String& S,
                                           int32_t Start, int32_t Count) {
  return CompareWithString<true>(A, AStart, AEnd, S, Start, Count);
}

uint32_t AddHash(uint32_t H, std::span<const uint8_t> Bytes, int32_t Start, int32_t End) {
  const TByteRange R = Clip(Bytes, Start, End);
  for (int32_t I = R.Start; I < R.End; ++I) H = AddHashByte(H, Bytes[I]);
  return H;
}

uint32_t GetHash(std::span<const uint8_t> Bytes, int32_t Start, int32_t End) { return AddHash(0, Bytes, Start, End); }

uint32_t GetNumHash(int32_t N) {
  uint8_t Text[11];
  const int32_t L = FormatInt(N, Text);
  return GetHash(std::span<const uint8_t>(Text, size_t(L)), 0, L);
}

uint32_t GetUTF8Hash(std::span<const uint8_t> Bytes, int32_t Start, int32_t End) {
  const TByteRange R = Clip(Bytes, Start, End);
  uint32_t H = 0;
  int32_t P = R.Start;
  while (P < R.End) {
    if (Bytes[P] < 0x80) {
      H = AddHashByte(H, Bytes[P++]);
      continue;
    }
    H = AddCodePointHash(H, ReadUTF8CodePoint(Bytes, P));
  }
  return H;
}

uint32_t GetUTF8HashFoldCase(std::span<const uint8_t> Bytes, int32_t Start, int32_t End) {
  const TByteRange R = Clip(Bytes, Start, End);
  uint32_t H = 0;
  int32_t P = R.Start;
  while (P < R.End) {
    const int32_t C = ReadUTF8CodePoint(Bytes, P);
    if (C < 0) continue;
    if (C < 0x80)
      H = AddHashByte(H, uint8_t(FoldAscii(C)));
    else if (C <= 0x10FFFF)
      H = AddCodePointHash(H, FoldCodePoint(C));
  }
  return H;
}

uint32_t GetStringHash(const String& S, int32_t Start, int32_t Count) {
  const TUnitRange R = ClipUnits(S, Start, Count);
  uint32_t H = 0;
  for (int32_t I = R.Start; I < R.End; ++I) H = AddUnitHash(H, S[I]);
  return H;
}

uint32_t GetStringHashFoldCase(const String& S, int32_t Start, int32_t Count) {
  const TUnitRange R = ClipUnits(S, Start, Count);
  uint32_t H = 0;
  int32_t I = R.Start;
  while (I < R.End) {
    int32_t C = S[I++];
    if (C < 0x80) {
      H = AddHashByte(H, uint8_t(FoldAscii(C)));
      continue;
    }
    if (IsHighSurrogate(C) && I < R.End && IsLowSurrogate(S[I])) C = CombineSurrogates(C, S[I++]);
    H = AddCodePointHash(H, FoldCodePoint(C));
  }
  return H;
}
