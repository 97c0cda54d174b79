#include "files/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {
constexpr int64_t kMaxMemoryStream = 0x1FFFFFFF;
}  // namespace

template <class TBlock>
TBlockStream<TBlock>::TBlockStream(TBlock Data) : FData(std::move(Data)) {
  FSize = int32_t(std::min<size_t>(FData.size(), size_t(std::numeric_limits<int32_t>::max())));
}

template <class TBlock>
bool TBlockStream<TBlock>::AllocData(int64_t NewEnd) {
  if (NewEnd >= kMaxMemoryStream) return false;
  int64_t Cap = int64_t(FData.size());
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
    if (Cap > OldCap) FData.resize(size_t(Cap));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (FSize < NewEnd) FSize = int32_t(NewEnd);
  return true;
}

template <class TBlock>
void TBlockStream<TBlock>::SetPosition(int64_t P) {
  FPosition = P < 1 ? 0 : P > FSize ? FSize : int32_t(P);
}

template <class TBlock>
void TBlockStream<TBlock>::SetBlockSize(int64_t S, bool GrowBlock) {
  if (S <= 0) {
    Clear();
    return;
  }
  if (S > std::numeric_limits<int32_t>::max()) return;  // beyond the 32-bit fields: ignored
  if (GrowBlock) FData.resize(size_t(S));
  FSize = int32_t(S);
  if (FPosition > FSize) FPosition = FSize;
}

template <class TBlock>
void TBlockStream<TBlock>::Clear() {
  TBlock().swap(FData);
  FSize = 0;
  FPosition = 0;
}

template <class TBlock>
int32_t TBlockStream<TBlock>::Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) {
  if (Offset < 0) Offset = 0;
  if (size_t(Offset) >= Buffer.size()) return 0;
  const int64_t N = std::min<int64_t>({Count, int64_t(Buffer.size()) - Offset, int64_t(FSize) - FPosition});
  if (N < 1) return 0;
  std::memcpy(Buffer.data() + Offset, FData.data() + FPosition, size_t(N));
  FPosition += int32_t(N);
  return int32_t(N);
}

template <class TBlock>
int32_t TBlockStream<TBlock>::Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) {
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

template <class TBlock>
int64_t TBlockStream<TBlock>::Copy(TStream* Source, int64_t Count) {
  const int64_t SrcSize = Source->GetSize();
  if (SrcSize < 0) return TStream::Copy(Source, Count);
  Count = std::min(Count, SrcSize - Source->GetPosition());
  if (Count <= 0) return 0;
  if (!AllocData(int64_t(FPosition) + Count)) throw EStreamWriteError();
  const int32_t Got = ReadIntoBlock(Source, int32_t(Count));
  if (Got > 0) FPosition += Got;
  if (Got < Count) throw EStreamReadError();
  return Got;
}

template <class TBlock>
void TBlockStream<TBlock>::Dispose() {
  Clear();
  TStream::Dispose();
}

template class TBlockStream<TByteArray>;
template class TBlockStream<std::string>;

// ---- TMemoryStream ----

void TMemoryStream::SetSize(int64_t S) { SetBlockSize(S, int64_t(FData.size()) < S); }

int32_t TMemoryStream::ReadIntoBlock(TStream* Source, int32_t Count) {
  return Source->Read(std::span<uint8_t>(FData.data() + FPosition, FData.size() - size_t(FPosition)), 0, Count);
}

// ---- TStringStream ----

TStringStream::TStringStream(std::string S) : TBlockStream(std::move(S)) {}

void TStringStream::SetSize(int64_t S) { SetBlockSize(S, FSize < S); }

int32_t TStringStream::ReadIntoBlock(TStream* Source, int32_t Count) {
  return Source->ReadAnsiChars(FData, FPosition + 1, Count);
}
