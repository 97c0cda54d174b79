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

class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;

  using TStream::Read;
  using TStream::Write;

  int64_t GetPosition() override { return FPosition; }
  void SetPosition(int64_t P) override;
  int64_t GetSize() override { return FSize; }
  // Grows the block to exactly S (no growth rule); S <= 0 frees it.
  void SetSize(int64_t S) override;
  void Clear() override;
  // With a sized source: reads straight into the block; fewer bytes than the
  // source holds from its position raise EStreamReadError.
  int64_t Copy(TStream* Source, int64_t Count) override;
  int32_t Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) override;
  int32_t Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) override;

  // Makes room for data up to `NewEnd` and moves the size there when it was
  // below; false at 0x1FFFFFFF bytes or more, or when memory runs out.
  [[nodiscard]] bool AllocData(int64_t NewEnd);

  // The block; valid data is the first GetSize() bytes.
  uint8_t* GetMemory() { return FData.data(); }
  const uint8_t* GetMemory() const { return FData.data(); }
  int32_t GetCapacity() const { return int32_t(FData.size()); }
  // A copy of the valid data.
  TByteArray ToBytes() const { return TByteArray(FData.begin(), FData.begin() + FSize); }

protected:
  void Dispose() override;

private:
  int32_t FSize = 0;
  int32_t FPosition = 0;
  TByteArray FData;
};

// A memory stream over an 8-bit string. The string given to the constructor
// is the initial content; the caller's string is never changed by writes.
class TStringStream : public TStream {
public:
  explicit TStringStream(std::string S = {});

  using TStream::Read;
  using TStream::Write;

  int64_t GetPosition() override { return FPosition; }
  void SetPosition(int64_t P) override;
  int64_t GetSize() override { return FSize; }
  void SetSize(int64_t S) override;
  void Clear() override;
  int64_t Copy(TStream* Source, int64_t Count) override;
  int32_t Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) override;
  int32_t Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) override;

  [[nodiscard]] bool AllocData(int64_t NewEnd);

  // The valid data (the first GetSize() bytes of the string).
  std::string GetDataString() const { return FData.substr(0, size_t(FSize)); }
  int32_t GetCapacity() const { return int32_t(FData.size()); }

protected:
  void Dispose() override;

private:
  int32_t FSize = 0;
  int32_t FPosition = 0;
  std::string FData;
};
