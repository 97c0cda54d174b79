#pragma once
// In-memory streams.
//
// Both keep a block whose length is the capacity and a 32-bit size and
// position; the position never leaves 0..Size. Writing past the end grows the
// block stepwise (16-byte steps up to 32, 64-byte steps up to 256, then
// doubling) so byte-by-byte appends stay cheap; growth stops below 0x1FFFFFFF
// bytes, after which writes return 0 (and typed writers raise).

#include <string>

#include "files/Stream.h"

// The body the two in-memory streams share over their block: a byte array or
// an 8-bit string. Defined for those two blocks only.
template <class TBlock>
class TBlockStream : public TStream {
public:
  using TStream::Read;
  using TStream::Write;

  int64_t GetPosition() override { return FPosition; }
  void SetPosition(int64_t P) override;
  int64_t GetSize() override { return FSize; }
  // Frees the block.
  void Clear() override;
  // With a sized source: reads straight into the block; fewer bytes than the
  // source holds from its position raise EStreamReadError.
  int64_t Copy(TStream* Source, int64_t Count) override;
  int32_t Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) override;
  int32_t Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) override;

  // Makes room for data up to `NewEnd` and moves the size there when it was
  // below; false at 0x1FFFFFFF bytes or more, or when memory runs out.
  [[nodiscard]] bool AllocData(int64_t NewEnd);
  int32_t GetCapacity() const { return int32_t(FData.size()); }

protected:
  TBlockStream() = default;
  explicit TBlockStream(TBlock Data);
  void Dispose() override;
  // S <= 0 clears. Otherwise the block is resized to exactly S when GrowBlock
  // is true (no growth rule), the size becomes S and the position is pulled
  // back within it.
  void SetBlockSize(int64_t S, bool GrowBlock);
  // Reads Count bytes from Source into the block at the position (the room
  // for them is made); returns the bytes read.
  virtual int32_t ReadIntoBlock(TStream* Source, int32_t Count) = 0;

  int32_t FSize = 0;
  int32_t FPosition = 0;
  TBlock FData;
};

extern template class TBlockStream<TByteArray>;
extern template class TBlockStream<std::string>;

class TMemoryStream : public TBlockStream<TByteArray> {
public:
  TMemoryStream() = default;

  // Grows the block to exactly S when it is smaller; S <= 0 frees it.
  void SetSize(int64_t S) override;

  // The block; valid data is the first GetSize() bytes.
  uint8_t* GetMemory() { return FData.data(); }
  const uint8_t* GetMemory() const { return FData.data(); }
  // A copy of the valid data.
  TByteArray ToBytes() const { return TByteArray(FData.begin(), FData.begin() + FSize); }

protected:
  int32_t ReadIntoBlock(TStream* Source, int32_t Count) override;
};

// A memory stream over an 8-bit string. The string given to the constructor
// is the initial content; the caller's string is never changed by writes.
class TStringStream : public TBlockStream<std::string> {
public:
  explicit TStringStream(std::string S = {});

  // Sets the string's length to S when the size is below S.
  void SetSize(int64_t S) override;

  // The valid data (the first GetSize() bytes of the string).
  std::string GetDataString() const { return FData.substr(0, size_t(FSize)); }

protected:
  // Through Source.ReadAnsiChars: the byte at position p is character p + 1.
  int32_t ReadIntoBlock(TStream* Source, int32_t Count) override;
};
