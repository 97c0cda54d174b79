#include "base/ByteString.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "base/ByteStrUtils.h"
#include "base/ByteStringBuilder.h"
#include "base/UTF8.h"

const TByteString EmptyStr;

// ---------------------------------------------------------------------------
// Buffer

TByteStringBuf* TByteStringBuf::Alloc(int32_t Len) {
  if (Len < 0) Len = 0;
  void* P = std::calloc(1, sizeof(TByteStringBuf) + size_t(Len));
  if (!P) throw std::bad_alloc();
  auto* Buf = new (P) TByteStringBuf;
  Buf->RefCount.store(1, std::memory_order_relaxed);
  Buf->Len = Len;
  return Buf;
}

TByteStringBuf* TByteStringBuf::AllocUninit(int32_t Len) {
  if (Len < 0) Len = 0;
  void* P = std::malloc(sizeof(TByteStringBuf) + size_t(Len));
  if (!P) throw std::bad_alloc();
  auto* Buf = new (P) TByteStringBuf;
  Buf->RefCount.store(1, std::memory_order_relaxed);
  Buf->Len = Len;
  return Buf;
}

TByteStringBuf* TByteStringBuf::Resize(TByteStringBuf* Buf, int32_t NewLen) {
  if (!Buf) return Alloc(NewLen);
  if (NewLen < 0) NewLen = 0;
  const int32_t OldLen = Buf->Len;
  void* P = std::realloc(Buf, sizeof(TByteStringBuf) + size_t(NewLen));
  if (!P) throw std::bad_alloc();
  Buf = static_cast<TByteStringBuf*>(P);
  if (NewLen > OldLen) std::memset(Buf->Bytes() + OldLen, 0, size_t(NewLen - OldLen));
  Buf->Len = NewLen;
  return Buf;
}

void TByteStringBuf::Destroy(TByteStringBuf* Buf) noexcept {
  Buf->~TByteStringBuf();
  std::free(Buf);
}

namespace {

// A new byte string holding a copy of Len bytes (the empty string for none).
TByteString NewByteString(const uint8_t* Src, int32_t Len) {
  if (Len <= 0) return TByteString();
  TByteStringBuf* Buf = TByteStringBuf::AllocUninit(Len);
  std::memcpy(Buf->Bytes(), Src, size_t(Len));
  return TByteString::AdoptBuf(Buf);
}

// Clips a 0-based range to Len bytes; false when nothing is left.
bool ClipRange(int32_t Len, int32_t& Start, int32_t& Count) {
  if (Start < 0) Start = 0;
  if (Start >= Len || Count <= 0) {
    Count = 0;
    return false;
  }
  if (Count > Len - Start) Count = Len - Start;
  return true;
}

inline bool IsDigit(uint8_t B) { return B >= '0' && B <= '9'; }

// Moves (P, Len) past blanks (32 and 8) and one sign; true for '-'.
bool SkipSign(const uint8_t*& P, int32_t& Len) {
  while (Len > 0 && (*P == 32 || *P == 8)) {
    ++P;
    --Len;
  }
  bool Neg = false;
  if (Len > 0 && (*P == '+' || *P == '-')) {
    Neg = *P == '-';
    ++P;
    --Len;
  }
  return Neg;
}

// Reads a 32-bit decimal; false leaves Out unchanged.
bool TryParseInt32(const uint8_t* P, int32_t Len, int32_t& Out) {
  const bool Neg = SkipSign(P, Len);
  if (Len <= 0) return false;
  uint32_t V = 0;
  for (int32_t I = 0; I < Len; ++I) {
    const uint8_t B = P[I];
    if (!IsDigit(B)) return false;
    if (V <= 214748363u) {
      V = V * 10 + (B - '0');
      continue;
    }
    // A value above 214748363 takes one more digit at most.
    if (I != Len - 1) return false;
    const int64_t Final = int64_t(V) * 10 + (B - '0');
    if (Final > (Neg ? 2147483648LL : 2147483647LL)) return false;
    Out = Neg ? int32_t(-Final) : int32_t(Final);
    return true;
  }
  Out = Neg ? int32_t(-int64_t(V)) : int32_t(V);
  return true;
}

int32_t ParseInt32(const uint8_t* P, int32_t Len, int32_t Default) {
  int32_t V = Default;
  TryParseInt32(P, Len, V);
  return V;
}

int64_t ParseInt64(const uint8_t* P, int32_t Len, int64_t Default) {
  const bool Neg = SkipSign(P, Len);
  if (Len <= 0) return Default;
  // The magnitude may reach 2^63 with a minus sign, so INT64_MIN reads too.
  const uint64_t Limit = Neg ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  uint64_t V = 0;
  for (int32_t I = 0; I < Len; ++I) {
    const uint8_t B = P[I];
    if (!IsDigit(B)) return Default;
    const unsigned D = B - '0';
    // Checked exactly, so a 20-digit text can never wrap into range.
    if (V > (Limit - D) / 10) return Default;
    V = V * 10 + D;
  }
  return Neg ? int64_t(0 - V) : int64_t(V);
}

// Digits, at most one '.', at least one digit before or after it, then
// optionally 'e' or 'E', an optional sign and the exponent's digits (a 32-bit
// value). The conversion is correctly rounded (std::from_chars); magnitudes
// beyond the Double range give infinity, those below it zero.
double ParseFloat(const uint8_t* P, int32_t Len, double Default) {
  const bool Neg = SkipSign(P, Len);
  if (Len <= 0) return Default;
  const char* const S = reinterpret_cast<const char*>(P);
  int32_t I = 0;
  while (I < Len && IsDigit(P[I])) ++I;
  const int32_t IntEnd = I;
  int32_t FracStart = I, FracEnd = I;
  if (I < Len && P[I] == '.') {
    FracStart = ++I;
    while (I < Len && IsDigit(P[I])) ++I;
    FracEnd = I;
  }
  if (IntEnd + (FracEnd - FracStart) == 0) return Default;
  int32_t Exponent = 0;
  if (I < Len) {
    if (P[I] != 'e' && P[I] != 'E') return Default;
    const uint8_t* E = P + I + 1;
    int32_t ELen = Len - I - 1;
    bool ENeg = false;
    if (ELen > 0 && (*E == '+' || *E == '-')) {
      ENeg = *E == '-';
      ++E;
      --ELen;
    }
    if (ELen <= 0) return Default;
    int64_t V = 0;
    for (int32_t K = 0; K < ELen; ++K) {
      if (!IsDigit(E[K])) return Default;
      V = V * 10 + (E[K] - '0');
      if (V > (ENeg ? 2147483648LL : 2147483647LL)) return Default;
    }
    Exponent = int32_t(ENeg ? -V : V);
  }
  // A plain copy for from_chars: the mantissa's digits and the exponent.
  std::string Text;
  Text.reserve(size_t(FracEnd) + 16);
  Text.append(S, size_t(IntEnd));
  if (IntEnd == 0) Text += '0';
  if (FracEnd > FracStart) {
    Text += '.';
    Text.append(S + FracStart, size_t(FracEnd - FracStart));
  }
  const size_t MantissaLen = Text.size();
  Text += 'e';
  Text += std::to_string(Exponent);
  double X = 0;
  const auto R = std::from_chars(Text.data(), Text.data() + Text.size(), X, std::chars_format::general);
  if (R.ec == std::errc::result_out_of_range) {
    // The decimal order of the first non-zero digit tells overflow from underflow.
    const std::string_view M(Text.data(), MantissaLen);
    const size_t Dot = M.find('.');
    const int64_t Point = int64_t(Dot == std::string_view::npos ? M.size() : Dot);
    const int64_t First = int64_t(M.find_first_not_of("0."));
    const int64_t Order = int64_t(Exponent) + (First < Point ? Point - First - 1 : Point - First);
    X = Order >= 0 ? HUGE_VAL : 0.0;
  } else if (R.ec != std::errc() || R.ptr != Text.data() + Text.size()) {
    return Default;
  }
  return Neg ? -X : X;
}

int32_t ParseHex(const uint8_t* P, int32_t Len, int32_t Default) {
  uint32_t V = 0;
  for (int32_t I = 0; I < Len; ++I) {
    const uint8_t B = P[I];
    uint32_t D;
    if (B >= '0' && B <= '9')
      D = B - '0';
    else if (B >= 'A' && B <= 'F')
      D = B - 'A' + 10;
    else if (B >= 'a' && B <= 'f')
      D = B - 'a' + 10;
    else
      return Default;
    V = V * 16 + D;
  }
  return int32_t(V);
}

}  // namespace

// ---------------------------------------------------------------------------
// TByteString

bool TByteString::Clip(int32_t& Start, int32_t& Count) const { return ClipRange(GetLen(), Start, Count); }

int32_t TByteString::GetSubLen(int32_t Start, int32_t Count) const {
  Clip(Start, Count);
  return Count;
}

String TByteString::ToString(int32_t Start, int32_t Count) const {
  if (!Clip(Start, Count)) return String();
  return UTF8ToWideStringB(std::span<const uint8_t>(Data(), size_t(GetLen())), Start, Count);
}

int32_t TByteString::ToIntDef(int32_t Default, int32_t Start, int32_t Count) const {
  if (!Clip(Start, Count)) return Default;
  return ParseInt32(Data() + Start, Count, Default);
}

int64_t TByteString::ToInt64Def(int64_t Default, int32_t Start, int32_t Count) const {
  if (!Clip(Start, Count)) return Default;
  return ParseInt64(Data() + Start, Count, Default);
}

bool TByteString::ParseSign(int32_t& Start, int32_t& Count) const {
  if (!Clip(Start, Count)) return false;
  const uint8_t* P = Data() + Start;
  const bool Neg = SkipSign(P, Count);
  Start = int32_t(P - Data());
  return Neg;
}

bool TByteString::ToBool(int32_t Start, int32_t Count) const {
  if (Start < 0) return false;
  return Clip(Start, Count) && Count == 1 && GetChar(Start) == '1';
}

bool TByteString::ToBoolDef(bool Default, int32_t Start, int32_t Count) const {
  if (Start < 0 || !Clip(Start, Count) || Count != 1) return Default;
  switch (GetChar(Start)) {
    case '0':
      return false;
    case '1':
      return true;
    default:
      return Default;
  }
}

double TByteString::ToFloatDef(double Default, int32_t Start, int32_t Count) const {
  if (!Clip(Start, Count)) return Default;
  return ParseFloat(Data() + Start, Count, Default);
}

int32_t TByteString::HexToIntDef(int32_t Default, int32_t Start, int32_t Count) const {
  if (!Clip(Start, Count)) return 0;
  return ParseHex(Data() + Start, Count, Default);
}

TByteString TByteString::Copy(int32_t Start, int32_t Count, bool Unique) const {
  if (!Clip(Start, Count)) return TByteString();
  if (!Unique && Start == 0 && Count == GetLen()) return *this;
  return NewByteString(Data() + Start, Count);
}

int32_t TByteString::Move(int32_t Start, int32_t Count, TByteArray& Buf, int32_t BufPos) const {
  if (!Clip(Start, Count) || BufPos < 0 || size_t(BufPos) >= Buf.size()) return 0;
  if (size_t(Count) > Buf.size() - size_t(BufPos)) Count = int32_t(Buf.size() - size_t(BufPos));
  std::memcpy(Buf.data() + BufPos, Data() + Start, size_t(Count));
  return Count;
}

bool TByteString::IsEqual(const TByteString& Other, int32_t Start, int32_t Count) const {
  if (FBuf == Other.FBuf) return Start < 1 && Count >= GetLen();
  return IsEqualBytes(Other.Data(), Other.GetLen(), Start, Count);
}

bool TByteString::IsEqualBytes(const TByteArray& Bytes, int32_t Start, int32_t Count) const {
  return IsEqualBytes(Bytes.data(), int32_t(Bytes.size()), Start, Count);
}

bool TByteString::IsEqualBytes(const uint8_t* Bytes, int32_t BytesLen, int32_t Start, int32_t Count) const {
  if (Start < 0) Start = 0;
  if (Start > BytesLen) Start = BytesLen;
  if (Count < 0) Count = 0;
  if (Count > BytesLen - Start) Count = BytesLen - Start;
  if (Count != GetLen()) return false;
  return Count == 0 || std::memcmp(Data(), Bytes + Start, size_t(Count)) == 0;
}

int32_t TByteString::ScanTo(int32_t Pos, const TCodeSet& Set) const {
  const int32_t Len = GetLen();
  if (Pos < 0) Pos = 0;
  while (Pos < Len && !Set.Contains(GetChar(Pos))) ++Pos;
  return Pos < Len ? Pos : Len;
}

int32_t TByteString::ScanWhile(int32_t Pos, const TCodeSet& Set) const {
  const int32_t Len = GetLen();
  if (Pos < 0) Pos = 0;
  while (Pos < Len && Set.Contains(GetChar(Pos))) ++Pos;
  return Pos < Len ? Pos : Len;
}

namespace {

std::span<const uint8_t> Span(const uint8_t* P, int32_t Len) { return {P, size_t(Len > 0 ? Len : 0)}; }

// A (Start, Count) range of Len bytes as start and end positions, both
// inside 0..Len, for the primitives that take start and end.
struct TEnds {
  int32_t Start, End;
};
TEnds Ends(int32_t Len, int32_t Start, int32_t Count) {
  if (!ClipRange(Len, Start, Count)) return {0, 0};
  return {Start, Start + Count};
}

}  // namespace

int32_t TByteString::Compare(const TByteString& Other, int32_t Start, int32_t Count) const {
  const TEnds R = Ends(Other.GetLen(), Start, Count);
  return CompareUTF8Bytes(Span(Data(), GetLen()), Span(Other.Data(), Other.GetLen()), 0, GetLen(), R.Start,
                          R.End);
}

int32_t TByteString::CompareFoldCase(const TByteString& Other, int32_t Start, int32_t Count) const {
  const TEnds R = Ends(Other.GetLen(), Start, Count);
  return CompareUTF8BytesFoldCase(Span(Data(), GetLen()), Span(Other.Data(), Other.GetLen()), 0, GetLen(),
                                  R.Start, R.End);
}

int32_t TByteString::CompareBytes(const TByteArray& Bytes, int32_t Start, int32_t Count) const {
  const TEnds R = Ends(int32_t(Bytes.size()), Start, Count);
  return CompareUTF8Bytes(Span(Data(), GetLen()), Bytes, 0, GetLen(), R.Start, R.End);
}

int32_t TByteString::CompareBytesFoldCase(const TByteArray& Bytes, int32_t Start, int32_t Count) const {
  const TEnds R = Ends(int32_t(Bytes.size()), Start, Count);
  return CompareUTF8BytesFoldCase(Span(Data(), GetLen()), Bytes, 0, GetLen(), R.Start, R.End);
}

int32_t TByteString::CompareString(const String& S, int32_t SStart, int32_t SCount) const {
  return CompareUTF8BytesWithString(Span(Data(), GetLen()), 0, GetLen(), S, SStart, SCount);
}

int32_t TByteString::CompareStringFoldCase(const String& S, int32_t SStart, int32_t SCount) const {
  return CompareUTF8BytesWithStringFoldCase(Span(Data(), GetLen()), 0, GetLen(), S, SStart, SCount);
}

int32_t TByteString::CompareSubstring(int32_t Start, int32_t Count, const String& S, int32_t SStart,
                                      int32_t SCount) const {
  const TEnds R = Ends(GetLen(), Start, Count);
  return CompareUTF8BytesWithString(Span(Data(), GetLen()), R.Start, R.End, S, SStart, SCount);
}

int32_t TByteString::CompareSubstringFoldCase(int32_t Start, int32_t Count, const String& S, int32_t SStart,
                                              int32_t SCount) const {
  const TEnds R = Ends(GetLen(), Start, Count);
  return CompareUTF8BytesWithStringFoldCase(Span(Data(), GetLen()), R.Start, R.End, S, SStart, SCount);
}

uint32_t TByteString::GetUTF8Hash(int32_t Start, int32_t Count) const {
  const TEnds R = Ends(GetLen(), Start, Count);
  return ::GetUTF8Hash(Span(Data(), GetLen()), R.Start, R.End);
}

uint32_t TByteString::GetUTF8HashFoldCase(int32_t Start, int32_t Count) const {
  const TEnds R = Ends(GetLen(), Start, Count);
  return ::GetUTF8HashFoldCase(Span(Data(), GetLen()), R.Start, R.End);
}

// ---------------------------------------------------------------------------
// Free functions

TByteString StringToByteString(const String& S, int32_t Start, int32_t Count) {
  TByteStringBuilder B;
  B.InsertString(0, S, Start, Count);
  return B.Close();
}

TByteString IntToByteString(int32_t N) {
  TByteStringBuilder B;
  B.InsertInt(0, N);
  return B.Close();
}

TByteString Int64ToByteString(int64_t N) {
  TByteStringBuilder B;
  B.InsertInt64(0, N);
  return B.Close();
}

TByteString FloatToByteString(double X, int32_t Decimals) {
  TByteStringBuilder B;
  B.InsertFloat(0, X, Decimals);
  return B.Close();
}

TByteString GUIDToByteString(const TGUID& G) {
  TByteStringBuilder B;
  B.InsertGUID(0, G);
  return B.Close();
}

TByteString IntListToByteString(const std::vector<int32_t>& Ints, int32_t Start, int32_t Count, uint8_t Sep) {
  if (!ClipRange(int32_t(Ints.size()), Start, Count)) return TByteString();
  TByteStringBuilder B;
  for (int32_t I = Start; I < Start + Count; ++I) {
    if (I > Start) B.AddByte(Sep);
    B.InsertInt(-1, Ints[size_t(I)]);
  }
  return B.Close();
}

TByteString FloatListToByteString(const std::vector<double>& Floats, int32_t Start, int32_t Count,
                                  int32_t Decimals, uint8_t Sep) {
  if (!ClipRange(int32_t(Floats.size()), Start, Count)) return TByteString();
  TByteStringBuilder B;
  for (int32_t I = Start; I < Start + Count; ++I) {
    if (I > Start) B.AddByte(Sep);
    B.InsertFloat(-1, Floats[size_t(I)], Decimals);
  }
  return B.Close();
}

TByteString ByteString(const TByteArray& Bytes) { return NewByteString(Bytes.data(), int32_t(Bytes.size())); }

TByteArray GetBytes(const TByteString& S) { return TByteArray(S.Data(), S.Data() + S.GetLen()); }

TByteString ByteStringCopy(const TByteArray& Bytes, int32_t Start, int32_t Count) {
  if (!ClipRange(int32_t(Bytes.size()), Start, Count)) return TByteString();
  return NewByteString(Bytes.data() + Start, Count);
}

TByteString Data2ByteString(const void* Data, int32_t Len) {
  return NewByteString(static_cast<const uint8_t*>(Data), Len);
}

namespace {

template <class It>
TByteString ConcatRange(It First, It Last) {
  int64_t Total = 0;
  for (It I = First; I != Last; ++I) Total += I->GetLen();
  if (Total == 0) return TByteString();
  if (Total > INT32_MAX) throw std::bad_alloc();
  TByteStringBuf* Buf = TByteStringBuf::AllocUninit(int32_t(Total));
  uint8_t* Dst = Buf->Bytes();
  for (It I = First; I != Last; ++I) {
    if (I->GetLen() == 0) continue;
    std::memcpy(Dst, I->Data(), size_t(I->GetLen()));
    Dst += I->GetLen();
  }
  return TByteString::AdoptBuf(Buf);
}

}  // namespace

TByteString ByteStringConcat(const TByteString& A, const TByteString& B) {
  const TByteString Parts[2] = {A, B};
  return ConcatRange(std::begin(Parts), std::end(Parts));
}

TByteString ByteStringConcatEx(std::initializer_list<TByteString> Parts) {
  return ConcatRange(Parts.begin(), Parts.end());
}

TByteString ByteStringConcatEx(const TByteStringArray& Parts) { return ConcatRange(Parts.begin(), Parts.end()); }
