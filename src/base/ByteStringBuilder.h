#pragma once
// TByteStringBuilder: the growable buffer that produces byte strings.
//
// The builder owns one buffer whose length is its capacity and uses the first
// GetLen bytes of it. Close hands that very buffer over as a TByteString
// (trimmed to the bytes in use) and leaves the builder empty, so building a
// string costs no final copy. The first buffer holds at least 16 bytes and
// the capacity doubles, so appending is amortised constant time; numbers and
// UTF-16 text are written straight into the buffer after sizing the gap.
//
// Every insertion takes a position; a negative position or one beyond GetLen
// appends. Insertions return the position the new bytes start at. A builder
// belongs to one user at a time.

#include "base/ByteString.h"

class TByteStringBuilder {
public:
  TByteStringBuilder() = default;
  TByteStringBuilder(const TByteStringBuilder& O);
  TByteStringBuilder(TByteStringBuilder&& O) noexcept
      : FData(std::exchange(O.FData, nullptr)), FLen(std::exchange(O.FLen, 0)) {}
  TByteStringBuilder& operator=(TByteStringBuilder O) noexcept {
    std::swap(FData, O.FData);
    std::swap(FLen, O.FLen);
    return *this;
  }
  ~TByteStringBuilder() { TByteStringBuf::Release(FData); }

  // Opens a gap of Size bytes at Pos and returns its position. Fill 0 to 255
  // fills the gap; a negative Fill leaves it for the caller to write.
  int32_t Allocate(int32_t Pos, int32_t Size, int32_t Fill = 0);
  int32_t Insert(int32_t Pos, const TByteString& S, int32_t Start = 0, int32_t Count = ByteStrMaxCount);
  int32_t InsertBytes(int32_t Pos, const TByteArray& Bytes, int32_t Start = 0,
                      int32_t Count = ByteStrMaxCount);
  int32_t InsertBytes(int32_t Pos, const void* Bytes, int32_t Len);
  // A UTF-16 range (from 1) as UTF-8.
  int32_t InsertString(int32_t Pos, const String& S, int32_t Start = 1, int32_t Count = ByteStrMaxCount);
  int32_t InsertInt(int32_t Pos, int32_t N);
  int32_t InsertInt64(int32_t Pos, int64_t N);
  // The text FloatToText (base/BasicTypes.h) gives for X with Decimals.
  int32_t InsertFloat(int32_t Pos, double X, int32_t Decimals);
  // Exactly Digits upper-case hex digits of the low bits of N, zero-padded;
  // nothing for Digits of 0 or less.
  int32_t InsertHex(int32_t Pos, uint64_t N, int32_t Digits);
  int32_t InsertGUID(int32_t Pos, const TGUID& G);
  // 2 or 4 bytes, least significant first.
  int32_t InsertDataInt16LE(int32_t Pos, int32_t N);
  int32_t InsertDataInt32LE(int32_t Pos, int32_t N);
  int32_t AddByte(uint8_t B) {
    if (FData && FLen < FData->Len) {
      FData->Bytes()[FLen] = B;
      return FLen++;
    }
    return Allocate(-1, 1, B);
  }
  // Removes up to Count bytes at Pos; returns how many went. The capacity
  // stays.
  int32_t Delete(int32_t Pos, int32_t Count);

  int32_t GetLen() const { return FData ? FLen : 0; }
  int32_t GetCapacity() const { return FData ? FData->Len : 0; }
  // The bytes in use; nil without a buffer.
  const uint8_t* Data() const { return FData ? FData->Bytes() : nullptr; }
  // A range of the built bytes decoded from UTF-8 (empty when malformed).
  String ToString(int32_t Start = 0, int32_t Count = ByteStrMaxCount) const;
  // A range of the built bytes copied into a new byte string.
  TByteString ToByteString(int32_t Start = 0, int32_t Count = ByteStrMaxCount) const;

  // Drops the buffer.
  void Clear();
  // Empties the builder and gives it a zeroed buffer of exactly N bytes.
  void SetCapacity(int32_t N);
  // Returns the built bytes (sharing the buffer) and leaves the builder empty.
  TByteString Close();

private:
  TByteStringBuf* FData = nullptr;  // length = capacity
  int32_t FLen = 0;
};
