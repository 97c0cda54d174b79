#include "ini/TextBuffer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/ByteStrUtils.h"
#include "base/SysString.h"
#include "base/UTF8.h"
#include "files/Stream.h"

namespace {

// Windows-1252 code points of the bytes 80 to 9F (the undefined five map to
// the C1 control of the same value); every other byte is its own code point.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

enum TUTF8Kind { uk_Plain, uk_HasLong, uk_Invalid };

// Length of the well-formed UTF-8 sequence at P (Avail bytes left), or 0 when
// P does not start one. Encoded surrogates count as well formed (the system
// stores characters beyond the BMP that way); overlong forms and values above
// U+10FFFF do not.
int32_t UTF8SequenceLen(const uint8_t* P, int32_t Avail) {
  const uint8_t B = P[0];
  if (B < 0x80) return 1;
  int32_t Len;
  uint8_t Lo = 0x80, Hi = 0xBF;  // range of the second byte
  if (B >= 0xC2 && B <= 0xDF) {
    Len = 2;
  } else if (B >= 0xE0 && B <= 0xEF) {
    Len = 3;
    if (B == 0xE0) Lo = 0xA0;
  } else if (B >= 0xF0 && B <= 0xF4) {
    Len = 4;
    if (B == 0xF0) Lo = 0x90;
    if (B == 0xF4) Hi = 0x8F;
  } else {
    return 0;
  }
  if (Avail < Len || P[1] < Lo || P[1] > Hi) return 0;
  for (int32_t K = 2; K < Len; ++K)
    if ((P[K] & 0xC0) != 0x80) return 0;
  return Len;
}

// Classifies the bytes: well-formed UTF-8 made of 1- to 3-byte sequences,
// well-formed with 4-byte sequences, or not wholly UTF-8.
TUTF8Kind ClassifyUTF8(const uint8_t* P, int32_t Len) {
  TUTF8Kind Kind = uk_Plain;
  int32_t I = 0;
  while (I < Len) {
    if (Len - I >= 8) {
      uint64_t W;
      std::memcpy(&W, P + I, 8);
      if ((W & 0x8080808080808080ull) == 0) {
        I += 8;
        continue;
      }
    }
    const int32_t N = UTF8SequenceLen(P + I, Len - I);
    if (N == 0) return uk_Invalid;
    if (N == 4) Kind = uk_HasLong;
    I += N;
  }
  return Kind;
}

void AppendUnit3(std::string& D, uint32_t C) {
  D += char(0xE0 | (C >> 12));
  D += char(0x80 | ((C >> 6) & 0x3F));
  D += char(0x80 | (C & 0x3F));
}

// Decodes sequence by sequence: well-formed UTF-8 stays UTF-8 (4-byte
// sequences become the stored form, two 3-byte surrogates), and only the bytes
// that are not part of a sequence are taken as Windows-1252. One stray legacy
// byte then costs one character, not the whole text.
TByteString DecodeMixed(const uint8_t* P, int32_t Len) {
  std::string D;
  D.reserve(size_t(Len) + size_t(Len) / 2);
  int32_t I = 0;
  while (I < Len) {
    const int32_t N = UTF8SequenceLen(P + I, Len - I);
    if (N >= 1 && N <= 3) {
      D.append(reinterpret_cast<const char*>(P + I), size_t(N));
    } else if (N == 4) {
      const uint32_t C = (uint32_t(P[I] & 0x07) << 18) | (uint32_t(P[I + 1] & 0x3F) << 12) |
                         (uint32_t(P[I + 2] & 0x3F) << 6) | uint32_t(P[I + 3] & 0x3F);
      AppendUnit3(D, 0xD800 + ((C - 0x10000) >> 10));
      AppendUnit3(D, 0xDC00 + ((C - 0x10000) & 0x3FF));
    } else {
      const uint8_t B = P[I];
      const char16_t C = B <= 0x9F ? Cp1252High[B - 0x80] : char16_t(B);
      if (C < 0x800) {
        D += char(0xC0 | (C >> 6));
        D += char(0x80 | (C & 0x3F));
      } else {
        AppendUnit3(D, C);
      }
      I += 1;
      continue;
    }
    I += N;
  }
  return Data2ByteString(D.data(), int32_t(D.size()));
}

// Reads up to Count bytes into Dest; returns how many arrived (a stream may
// hand out fewer per call than it holds).
int64_t ReadAll(TStream* Stream, uint8_t* Dest, int64_t Count) {
  int64_t Done = 0;
  while (Done < Count) {
    const int32_t Chunk = int32_t(std::min<int64_t>(Count - Done, 0x40000000));
    const int32_t Got = Stream->Read(std::span<uint8_t>(Dest + Done, size_t(Chunk)), 0, Chunk);
    if (Got <= 0) break;
    Done += Got;
  }
  return Done;
}

// A buffer for Len bytes about to be read; Zeroed when a short read must
// leave zeros behind the bytes that arrived.
TByteString NewBytes(int32_t Len, bool Zeroed) {
  if (Len <= 0) return TByteString();
  return TByteString::AdoptBuf(Zeroed ? TByteStringBuf::Alloc(Len) : TByteStringBuf::AllocUninit(Len));
}

}  // namespace

TByteString DecodeTextBytes(const uint8_t* Bytes, int32_t Len, uint32_t CodePage) {
  if (Len <= 0) return TByteString();
  if (CodePage == CP_UTF8_TEXT || ClassifyUTF8(Bytes, Len) == uk_Plain) return Data2ByteString(Bytes, Len);
  return DecodeMixed(Bytes, Len);
}

TReadTextResult ReadTextBytes(TByteString& Data, TStream* Stream, uint32_t CodePage) {
  Data = TByteString();
  TReadTextResult Result = rtr_ReadError;
  if (!Stream) return Result;
  try {
    const int64_t StartPos = Stream->GetPosition();
    const int64_t N = Stream->GetSize() - StartPos;
    if (N < 0 || N >= MaxTextDataSize) return rtr_ReadError;
    uint8_t Head[3] = {0, 0, 0};
    int64_t HeadLen = 0;
    if (N >= 2) HeadLen = ReadAll(Stream, Head, std::min<int64_t>(3, N));
    if (HeadLen == 3 && std::memcmp(Head, UTF8_PREF, 3) == 0) {
      const int32_t Rest = int32_t(N - 3);
      TByteString Bytes = NewBytes(Rest, false);  // a short read keeps only what arrived
      const int64_t Got = Rest > 0 ? ReadAll(Stream, const_cast<uint8_t*>(Bytes.Data()), Rest) : 0;
      if (Got < Rest) {
        Data = Bytes.Copy(0, int32_t(Got), true);
        return rtr_ReadError;
      }
      Data = std::move(Bytes);
      return rtr_UTF8Pref;
    }
    if (HeadLen >= 2 && Head[0] == UTF16_PREF[0] && Head[1] == UTF16_PREF[1]) {
      Stream->SetPosition(StartPos + 2);
      const int64_t Units = (N - 2) / 2;
      String S(size_t(Units), u'\0');
      const int64_t Got = Units > 0 ? ReadAll(Stream, reinterpret_cast<uint8_t*>(S.data()), Units * 2) : 0;
      if (Got < Units * 2) return rtr_ReadError;
      // The units are little-endian on disk; this build runs on little-endian
      // hosts only (checked below).
      static_assert(std::endian::native == std::endian::little);
      const TByteArray U = StringToUTF8(S);
      Data = ByteString(U);
      return rtr_UTF16Pref;
    }
    Stream->SetPosition(StartPos);
    TByteString Raw = NewBytes(int32_t(N), CodePage == CP_UTF8_TEXT);
    uint8_t* RawData = const_cast<uint8_t*>(Raw.Data());
    const int64_t Got = N > 0 ? ReadAll(Stream, RawData, N) : 0;
    if (Got == N) Result = rtr_DefaultCodePage;
    if (CodePage == CP_UTF8_TEXT)
      Data = std::move(Raw);  // a short read keeps the zero tail
    else if (Got == N && ClassifyUTF8(RawData, int32_t(N)) == uk_Plain)
      Data = std::move(Raw);  // well-formed text passes unchanged, without a copy
    else
      Data = DecodeTextBytes(RawData, int32_t(Got), CodePage);
    return Result;
  } catch (...) {
    Data = TByteString();
    return Result;
  }
}

TReadTextResult ReadTextData(TByteArray& Data, TStream* Stream, uint32_t CodePage) {
  TByteString S;
  const TReadTextResult R = ReadTextBytes(S, Stream, CodePage);
  Data.assign(S.Data(), S.Data() + S.GetLen());
  return R;
}

// ---- TText ----

uint8_t TText::GetChar(int32_t Index) const {
  return Index >= 0 && Index < Range.Finish ? Data[size_t(Index)] : 0;
}

TByteString TText::GetText(const TTextRange& R) const {
  const int32_t S = std::max(0, R.Start);
  const int32_t F = std::min<int32_t>(R.Finish, int32_t(Data.size()));
  return F > S ? Data2ByteString(Data.data() + S, F - S) : TByteString();
}

String TText::GetString(const TTextRange& R) const { return GetText(R).ToString(); }

void TText::Clear() {
  Data.clear();
  Range = EMPTYRANGE;
}

void TText::SetPos(int32_t P) { Range.Start = std::clamp(P, 0, Range.Finish); }

void TText::Init(TByteArray AData, int32_t Pos, int32_t Size) {
  Data = std::move(AData);
  Range.Finish = Size >= 1 ? std::min<int32_t>(int32_t(Data.size()), Size) : 0;
  Range.Start = 0;
  SetPos(Pos);
}

void TText::SetByteString(const TByteString& S, int32_t Start, int32_t Count) {
  const TByteString Part = (Start < 1 && S.GetLen() <= Count) ? S : S.Copy(Start, Count);
  Init(GetBytes(Part), 0, Part.GetLen());
}

void TText::SetString(const String& S, int32_t Start, int32_t Count) {
  TByteArray U = StringToUTF8(S, Start, Count);
  const int32_t Len = int32_t(U.size());
  Init(std::move(U), 0, Len);
}

bool TText::ScanWhile(const TCodeSet& Set) {
  while (Range.Start < Range.Finish) {
    if (!Set.Contains(Data[size_t(Range.Start)])) return true;
    ++Range.Start;
  }
  return false;
}

bool TText::ScanTo(const TCodeSet& Set) {
  while (Range.Start < Range.Finish) {
    if (Set.Contains(Data[size_t(Range.Start)])) return true;
    ++Range.Start;
  }
  return false;
}

bool TText::NextLine(TTextRange& R) {
  R.Start = Range.Start;
  if (Range.Start >= Range.Finish) {
    R.Finish = Range.Start;
    return false;
  }
  static constexpr TCodeSet LineEnds{10, 13};
  ScanTo(LineEnds);
  const int32_t P = Range.Start;
  R.Finish = P;
  if (P + 1 < Range.Finish) {
    const int Sum = Data[size_t(P)] + Data[size_t(P) + 1];
    Range.Start = (Sum == 23 && Data[size_t(P)] != Data[size_t(P) + 1]) ? P + 2 : P + 1;
  } else {
    Range.Start = Range.Finish;
  }
  return true;
}

void TText::CarretPos(int32_t& X, int32_t& Y) const {
  TText Copy;
  Copy.Data = Data;
  Copy.Range = {0, Range.Finish};
  X = 0;
  Y = -1;
  TTextRange R;
  while (Copy.Range.Start <= Range.Start && Copy.NextLine(R)) {
    X = Range.Start - R.Start;
    ++Y;
  }
}

int32_t TText::CmpString(const TTextRange& R, const String& S, bool IgnoreCase) const {
  if (R.Finish <= R.Start) return S.empty() ? 0 : -1;
  const std::span<const uint8_t> Bytes(Data.data(), Data.size());
  return IgnoreCase ? CompareUTF8BytesWithStringFoldCase(Bytes, R.Start, R.Finish, S, 1, int32_t(S.size()))
                    : CompareUTF8BytesWithString(Bytes, R.Start, R.Finish, S, 1, int32_t(S.size()));
}

void TText::InDel(const TTextRange& R, const TByteString& S) {
  const int32_t L = int32_t(Data.size());
  const int32_t D = S.GetLen() - (R.Finish - R.Start);
  if (D > 0) Data.resize(size_t(L + D));
  if (D != 0 && L > R.Finish)
    std::memmove(Data.data() + R.Finish + D, Data.data() + R.Finish, size_t(L - R.Finish));
  if (S.GetLen() > 0) std::memcpy(Data.data() + R.Start, S.Data(), size_t(S.GetLen()));
  if (D < 0) Data.resize(size_t(L + D));
  if (Range.Start >= R.Finish) Range.Start += D;
  if (Range.Finish >= R.Finish) Range.Finish += D;
}

void TText::InDelString(const TTextRange& R, const String& S) { InDel(R, StringToByteString(S)); }

bool ReadText(TText& Text, TStream* Stream, bool FreeStream) {
  TByteArray Bytes;
  const TReadTextResult R = ReadTextData(Bytes, Stream, DEFTEXTCODEPAGE);
  if (R != rtr_ReadError)
    Text.Init(std::move(Bytes), 0, 0x7FFFFFFF);
  else
    Text.Clear();
  if (FreeStream) TRefObject::Free(Stream);
  return R != rtr_ReadError;
}

bool ReadTextFromFile(TText& Text, const String& FileName) {
  TStream* S = ReadFile(FileName);
  if (!S) {
    Text.Clear();
    return false;
  }
  return ReadText(Text, S, true);
}
