#pragma once
// Small streams and helpers shared by the compression and pack-method tests.

#include <algorithm>
#include <cstdint>
#include <span>

#include "base/Types.h"
#include "files/MemoryStream.h"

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

// Everything S delivers from its position, read in pieces of Chunk bytes (an
// odd size, so that reads end inside the data's internal blocks).
inline TByteArray ReadAll(TStream* S, int32_t Chunk = 7001) {
  TByteArray Out;
  TByteArray Buf(static_cast<size_t>(Chunk));
  for (;;) {
    const int32_t Got = S->Read(Buf, Chunk);
    if (Got <= 0) break;
    Out.insert(Out.end(), Buf.begin(), Buf.begin() + Got);
  }
  return Out;
}
