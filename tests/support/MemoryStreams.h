#pragma once
// Memory streams for tests: holding given bytes, or failing writes.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "base/RefObject.h"
#include "files/MemoryStream.h"

// A memory stream holding the bytes, at position 0.
inline TRef<TMemoryStream> StreamOf(std::span<const uint8_t> Bytes) {
  TRef<TMemoryStream> M = MakeRef<TMemoryStream>();
  if (!Bytes.empty()) M->WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
  M->SetPosition(0);
  return M;
}
inline TRef<TMemoryStream> StreamOf(std::string_view Bytes) {
  return StreamOf(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()));
}
inline TRef<TMemoryStream> StreamOf(std::initializer_list<uint8_t> Bytes) {
  return StreamOf(std::span<const uint8_t>(Bytes.begin(), Bytes.size()));
}

// Takes at most Limit bytes in all, then reports short writes.
class TShortStream : public TMemoryStream {
public:
  explicit TShortStream(int64_t Limit) : FLimit(Limit) {}
  using TStream::Write;
  int32_t Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) override {
    const int32_t Room = int32_t(std::max<int64_t>(0, std::min<int64_t>(Count, FLimit - GetSize())));
    return Room > 0 ? TMemoryStream::Write(Buffer, Offset, Room) : 0;
  }

private:
  int64_t FLimit;
};
