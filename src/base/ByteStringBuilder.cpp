#include "base/ByteStringBuilder.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <new>

#include "base/BasicTypes.h"
#include "base/UTF8.h"

TByteStringBuilder::TByteStringBuilder(const TByteStringBuilder& O) : FLen(O.FLen) {
  if (O.FData) {
    FData = TByteStringBuf::Alloc(O.FData->Len);
    std::memcpy(FData->Bytes(), O.FData->Bytes(), size_t(O.FData->Len));
  }
}

int32_t TByteStringBuilder::Allocate(int32_t Pos, int32_t Size, int32_t Fill) {
  if (Size < 0) Size = 0;
  if (!FData) {
    FData = TByteStringBuf::Alloc(Size > 16 ? Size : 16);
    FLen = Size;
    Pos = 0;
  } else {
    // Taken as unsigned, a negative position appends.
    if (uint32_t(Pos) > uint32_t(FLen)) Pos = FLen;
    if (Size == 0) return Pos;
    const int64_t NewLen = int64_t(FLen) + Size;
    if (NewLen > INT32_MAX) throw std::bad_alloc();
    if (NewLen > FData->Len) {
      int64_t Cap = FData->Len > 0 ? FData->Len : 16;
      while (Cap < NewLen) Cap *= 2;
      if (Cap > INT32_MAX) Cap = INT32_MAX;
      FData = TByteStringBuf::Resize(FData, int32_t(Cap));
    }
    uint8_t* B = FData->Bytes();
    std::memmove(B + Pos + Size, B + Pos, size_t(FLen - Pos));
    FLen = int32_t(NewLen);
  }
  if (Fill >= 0 && Fill <= 255 && Size > 0) std::memset(FData->Bytes() + Pos, Fill, size_t(Size));
  return Pos;
}

int32_t TByteStringBuilder::Insert(int32_t Pos, const TByteString& S, int32_t Start, int32_t Count) {
  Count = S.GetSubLen(Start, Count);
  if (Start < 0) Start = 0;
  // S may share nothing with our buffer (byte strings are immutable), so the
  // source stays valid across the resize.
  const int32_t At = Allocate(Pos, Count, -1);
  if (Count > 0) std::memcpy(FData->Bytes() + At, S.Data() + Start, size_t(Count));
  return At;
}

int32_t TByteStringBuilder::InsertBytes(int32_t Pos, const TByteArray& Bytes, int32_t Start, int32_t Count) {
  const int32_t Len = int32_t(Bytes.size());
  if (Start < 0) Start = 0;
  if (Start >= Len || Count <= 0) Count = 0;
  else if (Count > Len - Start) Count = Len - Start;
  return InsertBytes(Pos, Count ? Bytes.data() + Start : nullptr, Count);
}

int32_t TByteStringBuilder::InsertBytes(int32_t Pos, const void* Bytes, int32_t Len) {
  if (Len < 0) Len = 0;
  // Bytes may point into our own buffer: copy them out before it moves.
  if (FData && Len > 0 && static_cast<const uint8_t*>(Bytes) >= FData->Bytes() &&
      static_cast<const uint8_t*>(Bytes) < FData->Bytes() + FData->Len) {
    TByteArray Tmp(static_cast<const uint8_t*>(Bytes), static_cast<const uint8_t*>(Bytes) + Len);
    return InsertBytes(Pos, Tmp.data(), Len);
  }
  const int32_t At = Allocate(Pos, Len, -1);
  if (Len > 0) std::memcpy(FData->Bytes() + At, Bytes, size_t(Len));
  return At;
}

int32_t TByteStringBuilder::InsertString(int32_t Pos, const String& S, int32_t Start, int32_t Count) {
  const int32_t Len = int32_t(S.size());
  if (Start < 1) Start = 1;
  if (Start > Len || Count <= 0) Count = 0;
  else if (Count > Len - Start + 1) Count = Len - Start + 1;
  // Plain ASCII (paths, names, keys) is its own UTF-8: one byte per unit,
  // copied without the encoder's two passes.
  const char16_t* From = Count ? S.data() + (Start - 1) : nullptr;
  char16_t Or = 0;
  for (int32_t I = 0; I < Count; ++I) Or |= From[I];
  if (Or < 0x80) {
    const int32_t At = Allocate(Pos, Count, -1);
    uint8_t* To = Count ? FData->Bytes() + At : nullptr;
    for (int32_t I = 0; I < Count; ++I) To[I] = uint8_t(From[I]);
    return At;
  }
  const int32_t Size = UTF8SizeEx(S, Start, Count);
  const int32_t At = Allocate(Pos, Size, -1);
  if (Size > 0) {
    int P = At;
    WideStringToUTF8B(S, Start, Count, std::span<uint8_t>(FData->Bytes(), size_t(FData->Len)), P, At + Size);
  }
  return At;
}

int32_t TByteStringBuilder::InsertInt(int32_t Pos, int32_t N) {
  char Buf[11];
  const auto R = std::to_chars(Buf, Buf + sizeof Buf, N);
  return InsertBytes(Pos, Buf, int32_t(R.ptr - Buf));
}

int32_t TByteStringBuilder::InsertInt64(int32_t Pos, int64_t N) {
  char Buf[21];
  const auto R = std::to_chars(Buf, Buf + sizeof Buf, N);
  return InsertBytes(Pos, Buf, int32_t(R.ptr - Buf));
}

int32_t TByteStringBuilder::InsertFloat(int32_t Pos, double X, int32_t Decimals) {
  const std::string T = FloatToText(X, Decimals);
  return InsertBytes(Pos, T.data(), int32_t(T.size()));
}

int32_t TByteStringBuilder::InsertHex(int32_t Pos, uint64_t N, int32_t Digits) {
  if (Digits <= 0) return uint32_t(Pos) > uint32_t(GetLen()) ? GetLen() : Pos;
  static const char Hex[] = "0123456789ABCDEF";
  const int32_t At = Allocate(Pos, Digits, -1);
  uint8_t* P = FData->Bytes() + At;
  for (int32_t I = Digits - 1; I >= 0; --I) {
    P[I] = uint8_t(Hex[N & 15]);
    N >>= 4;
  }
  return At;
}

int32_t TByteStringBuilder::InsertGUID(int32_t Pos, const TGUID& G) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: the 32-bit value, the two 16-bit
  // values, then the eight bytes in order.
  const int32_t At = Allocate(Pos, 38, -1);
  TByteStringBuilder T;
  T.AddByte('{');
  T.InsertHex(-1, G.D1, 8);
  T.AddByte('-');
  T.InsertHex(-1, G.D2, 4);
  T.AddByte('-');
  T.InsertHex(-1, G.D3, 4);
  T.AddByte('-');
  for (int I = 0; I < 8; ++I) {
    if (I == 2) T.AddByte('-');
    T.InsertHex(-1, G.D4[I], 2);
  }
  T.AddByte('}');
  std::memcpy(FData->Bytes() + At, T.Data(), 38);
  return At;
}

int32_t TByteStringBuilder::InsertDataInt16LE(int32_t Pos, int32_t N) {
  const uint8_t B[2] = {uint8_t(N), uint8_t(N >> 8)};
  return InsertBytes(Pos, B, 2);
}

int32_t TByteStringBuilder::InsertDataInt32LE(int32_t Pos, int32_t N) {
  const uint32_t U = uint32_t(N);
  const uint8_t B[4] = {uint8_t(U), uint8_t(U >> 8), uint8_t(U >> 16), uint8_t(U >> 24)};
  return InsertBytes(Pos, B, 4);
}

int32_t TByteStringBuilder::Delete(int32_t Pos, int32_t Count) {
  if (!FData || Pos < 0 || Pos >= FLen || Count < 1) return 0;
  if (Count > FLen - Pos) Count = FLen - Pos;
  uint8_t* B = FData->Bytes();
  std::memmove(B + Pos, B + Pos + Count, size_t(FLen - Pos - Count));
  FLen -= Count;
  return Count;
}

String TByteStringBuilder::ToString(int32_t Start, int32_t Count) const {
  const int32_t Len = GetLen();
  if (Start < 0) Start = 0;
  if (Start >= Len || Count <= 0) return String();
  if (Count > Len - Start) Count = Len - Start;
  return UTF8ToWideStringB(std::span<const uint8_t>(FData->Bytes(), size_t(Len)), Start, Count);
}

TByteString TByteStringBuilder::ToByteString(int32_t Start, int32_t Count) const {
  const int32_t Len = GetLen();
  if (Start < 0) Start = 0;
  if (Start >= Len || Count <= 0) return TByteString();
  if (Count > Len - Start) Count = Len - Start;
  return Data2ByteString(FData->Bytes() + Start, Count);
}

void TByteStringBuilder::Clear() {
  TByteStringBuf::Release(std::exchange(FData, nullptr));
  FLen = 0;
}

void TByteStringBuilder::SetCapacity(int32_t N) {
  Clear();
  if (N > 0) FData = TByteStringBuf::Alloc(N);
}

TByteString TByteStringBuilder::Close() {
  TByteStringBuf* Buf = std::exchange(FData, nullptr);
  const int32_t Len = std::exchange(FLen, 0);
  if (!Buf) return TByteString();
  if (Len <= 0) {
    // No byte string is ever an empty buffer.
    TByteStringBuf::Release(Buf);
    return TByteString();
  }
  if (Buf->Len > Len) Buf = TByteStringBuf::Resize(Buf, Len);
  return TByteString::AdoptBuf(Buf);
}
