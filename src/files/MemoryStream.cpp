#include "files/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr int64_t kMaxMemoryStream = 0x1FFFFFFF;

// Shared logic of the two memory streams over their block type (a byte array
// or an 8-bit string; both are contiguous and resizable).
template <class TBlock>
bool AllocBlock(TBlock& Data, int32_t& Size, int64_t NewEnd) {
  if (NewEnd >= kMaxMemoryStream) return false;
  int64_t Cap = int64_t(Data.size());
  const int64_t OldCap = Cap;
  while (Cap < NewEnd) {
    if (Cap > 256)
      Cap *= 2;
    else if (Cap > 32)
      Cap += 64;
    else
      Cap += 16;
  }
  try {
    if (Cap > OldCap) Data.resize(size_t(Cap));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (Size < NewEnd) Size = int32_t(NewEnd);
  return true;
}

int32_t ClampPosition(int64_t P, int32_t Size) {
  if (P < 1) return 0;
  if (P > Size) return Size;
  return int32_t(P);
}

template <class TBlock>
int32_t ReadBlock(const TBlock& Data, int32_t Size, int32_t& Position, std::span<uint8_t> Buffer, int32_t Offset,
                  int32_t Count) {
  if (Offset < 0) Offset = 0;
  if (size_t(Offset) >= Buffer.size()) return 0;
  const int64_t N = std::min<int64_t>({Count, int64_t(Buffer.size()) - Offset, int64_t(Size) - Position});
  if (N < 1) return 0;
  std::memcpy(Buffer.data() + Offset, Data.data() + Position, size_t(N));
  Position += int32_t(N);
  return int32_t(N);
}

}  // namespace

// ---- TMemoryStream ----

bool TMemoryStream::AllocData(int64_t NewEnd) { return AllocBlock(FData, FSize, NewEnd); }

void TMemoryStream::SetPosition(int64_t P) { FPosition = ClampPosition(P, FSize); }

void TMemoryStream::SetSize(int64_t S) {
  if (S <= 0) {
    Clear();
    return;
  }
  if (S > std::numeric_limits<int32_t>::max()) return;  // beyond the 32-bit fields: ignored
  if (int64_t(FData.size()) < S) FData.resize(size_t(S));
  FSize = int32_t(S);
  if (FPosition > FSize) FPosition = FSize;
}

void TMemoryStream::Clear() {
  TByteArray().swap(FData);
  FSize = 0;
  FPosition = 0;
}

int32_t TMemoryStream::Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) {
  return ReadBlock(FData, FSize, FPosition, Buffer, Offset, Count);
}

int32_t TMemoryStream::Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) {
  if (Offset < 0) Offset = 0;
  if (size_t(Offset) >= Buffer.size()) return 0;
  // Never copy beyond the caller's buffer, whatever Count says.
  Count = int32_t(std::min<int64_t>(Count, int64_t(Buffer.size()) - Offset));
  if (Count <= 0) return 0;
  const int64_t End = int64_t(FPosition) + Count;
  if (End > FSize && !AllocData(End)) return 0;
  std::memcpy(FData.data() + FPosition, Buffer.data() + Offset, size_t(Count));
  FPosition += Count;
  if (FPosition > FSize) FSize = FPosition;
  return Count;
}

int64_t TMemoryStream::Copy(TStream* Source, int64_t Count) {
  const int64_t SrcSize = Source->GetSize();
  if (SrcSize < 0) return TStream::Copy(Source, Count);
  Count = std::min(Count, SrcSize - Source->GetPosition());
  if (Count <= 0) return 0;
  if (!AllocData(int64_t(FPosition) + Count)) throw EStreamWriteError();
  const int32_t Got = Source->Read(std::span<uint8_t>(FData.data() + FPosition, FData.size() - size_t(FPosition)),
                                   0, int32_t(Count));
  if (Got > 0) FPosition += Got;
  if (Got < Count) throw EStreamReadError();
  return Got;
}

void TMemoryStream::Dispose() {
  Clear();
  TStream::Dispose();
}

// ---- TStringStream ----

TStringStream::TStringStream(std::string S) : FData(std::move(S)) {
  FSize = int32_t(std::min<size_t>(FData.size(), size_t(std::numeric_limits<int32_t>::max())));
}

bool TStringStream::AllocData(int64_t NewEnd) { return AllocBlock(FData, FSize, NewEnd); }

void TStringStream::SetPosition(int64_t P) { FPosition = ClampPosition(P, FSize); }

void TStringStream::SetSize(int64_t S) {
  if (S <= 0) {
    Clear();
    return;
  }
  if (S > std::numeric_limits<int32_t>::max()) return;
  if (FSize < S) FData.resize(size_t(S));
  FSize = int32_t(S);
  if (FPosition > FSize) FPosition = FSize;
}

void TStringStream::Clear() {
  std::string().swap(FData);
  FSize = 0;
  FPosition = 0;
}

int32_t TStringStream::Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) {
  return ReadBlock(FData, FSize, FPosition, Buffer, Offset, Count);
}

int32_t TStringStream::Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) {
  if (Offset < 0) Offset = 0;
  if (size_t(Offset) >= Buffer.size()) return 0;
  Count = int32_t(std::min<int64_t>(Count, int64_t(Buffer.size()) - Offset));
  if (Count <= 0) return 0;
  const int64_t End = int64_t(FPosition) + Count;
  if (End > FSize && !AllocData(End)) return 0;
  std::memcpy(FData.data() + FPosition, Buffer.data() + Offset, size_t(Count));
  FPosition += Count;
  if (FPosition > FSize) FSize = FPosition;
  return Count;
}

int64_t TStringStream::Copy(TStream* Source, int64_t Count) {
  const int64_t SrcSize = Source->GetSize();
  if (SrcSize < 0) return TStream::Copy(Source, Count);
  Count = std::min(Count, SrcSize - Source->GetPosition());
  if (Count <= 0) return 0;
  if (!AllocData(int64_t(FPosition) + Count)) throw EStreamWriteError();
  // The byte at position p is character p + 1 of the string.
  const int32_t Got = Source->ReadAnsiChars(FData, FPosition + 1, int32_t(Count));
  if (Got > 0) FPosition += Got;
  if (Got < Count) throw EStreamReadError();
  return Got;
}

void TStringStream::Dispose() {
  Clear();
  TStream::Dispose();
}
