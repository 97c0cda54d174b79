#include "files/StreamAdapters.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr int32_t kMinBlock = 256;
constexpr int32_t kMaxBlock = 1048576;
constexpr int32_t kDefBlock = 32768;

}  // namespace

// ---- TPartialStream ----

TPartialStream::TPartialStream(TStream* Source, int64_t Offset, int64_t Size, bool OwnsSource)
    : FSource(Source), FOwnsSource(false), FOffset(Offset), FSize(Size) {
  if (Offset < 0 || Size < 0 || Offset + Size > Source->GetSize()) {
    FSource = nullptr;
    throw EStreamError(u"Insufficient Source Size");
  }
  FOwnsSource = OwnsSource;
  SetProgressCallback(nullptr, kDefBlock);
  FSource->SetPosition(FOffset);
}

void TPartialStream::Dispose() {
  if (FOwnsSource) TRefObject::Free(FSource);
  FSource = nullptr;
  TStream::Dispose();
}

void TPartialStream::SetProgressCallback(TProgressCallBack Callback, int32_t BlockSize) {
  if (Callback) {
    FOnProgress = std::move(Callback);
    FBlockSize = std::clamp(BlockSize, kMinBlock, kMaxBlock);
  } else {
    FOnProgress = nullptr;
    FBlockSize = kDefBlock;
  }
  FBuffer.assign(size_t(FBlockSize), 0);
}

TStream* TPartialStream::ReleaseSource() {
  TStream* S = FSource;
  FSource = nullptr;
  FOwnsSource = false;
  return S;
}

void TPartialStream::Progress() {
  if (FOnProgress) FOnProgress(this);
}

int64_t TPartialStream::GetPosition() { return FSource->GetPosition() - FOffset; }

void TPartialStream::SetPosition(int64_t P) { FSource->SetPosition(FOffset + P); }

void TPartialStream::SetSize(int64_t) { throw EStreamError(u"Stream Cannot be resized"); }

int32_t TPartialStream::Transfer(int32_t Count, const std::function<int32_t(int32_t Done, int32_t Want)>& Step) {
  int64_t Pos = GetPosition();
  int32_t Done = 0;
  while (Done < Count && Pos < FSize) {
    const int32_t Want = int32_t(std::min<int64_t>({int64_t(Count - Done), FSize - Pos, int64_t(FBlockSize)}));
    const int32_t Moved = Step(Done, Want);
    Progress();
    if (Moved <= 0) break;
    Done += Moved;
    Pos += Moved;
  }
  return Done;
}

int32_t TPartialStream::Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) {
  return Transfer(Count, [&](int32_t Done, int32_t Want) { return FSource->Read(Buffer, Offset + Done, Want); });
}

int32_t TPartialStream::Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) {
  return Transfer(Count, [&](int32_t Done, int32_t Want) { return FSource->Write(Buffer, Offset + Done, Want); });
}

int64_t TPartialStream::Copy(TStream* From, int64_t Count) {
  // Bounded by the window like Write, so a copy never overwrites what lies
  // after the window in the source.
  Count = std::min(Count, FSize - GetPosition());
  int64_t Total = 0;
  while (Count > 0) {
    const int32_t Want = int32_t(std::min<int64_t>(Count, FBlockSize));
    const int32_t Got = From->Read(FBuffer, 0, Want);
    if (Got <= 0) break;
    Progress();
    const int32_t Put = FSource->Write(FBuffer, 0, Got);
    Total += std::max(Put, 0);
    if (Put < Got) throw EStreamWriteError();
    Progress();
    Count -= Got;
  }
  return Total;
}

// ---- TCachedReadStream ----

TCachedReadStream::TCachedReadStream(TStream* Source, bool OwnsSource, int32_t BlockSize)
    : FSource(Source), FOwnsSource(OwnsSource), FBlockSize(BlockSize < 65 ? 64 : BlockSize) {}

void TCachedReadStream::Dispose() {
  if (FOwnsSource) TRefObject::Free(FSource);
  FSource = nullptr;
  TMemoryStream::Dispose();
}

int64_t TCachedReadStream::GetSize() { return FSource->GetSize(); }

void TCachedReadStream::SetSize(int64_t S) { FSource->SetSize(S); }

void TCachedReadStream::Clear() {
  TMemoryStream::Clear();
  FSpace = 0;
  FBlockFill.clear();
}

void TCachedReadStream::UpdateSpace(int64_t N) {
  if (FSpace >= N) return;
  int64_t Space = FSpace == 0 ? FBlockSize : FSpace;
  while (Space < N) Space *= 2;
  FSpace = int32_t(Space);
  TMemoryStream::SetSize(FSpace);
  FBlockFill.resize(size_t((FSpace - 1) / FBlockSize + 1), 0);
}

void TCachedReadStream::SetPosition(int64_t P) {
  const int64_t SrcSize = FSource->GetSize();
  if (P > SrcSize) P = SrcSize;
  UpdateSpace(P);
  TMemoryStream::SetPosition(P);
}

int32_t TCachedReadStream::Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) {
  if (Count < 1) return 0;
  const int64_t Pos = GetPosition();
  int64_t End = Pos + Count;
  const int64_t SrcSize = FSource->GetSize();
  if (SrcSize < End) {
    End = SrcSize;
    Count = int32_t(std::max<int64_t>(End - Pos, 0));
  }
  if (Count <= 0) return 0;
  UpdateSpace(End);
  uint8_t* Mirror = GetMemory();
  for (int64_t Block = Pos / FBlockSize; Block * FBlockSize < End; ++Block) {
    const int64_t BlockStart = Block * FBlockSize;
    int32_t& Fill = FBlockFill[size_t(Block)];
    // The bytes of this block that the range needs, counted from its start.
    const int32_t Needed = int32_t(std::min<int64_t>(End - BlockStart, FBlockSize));
    bool Dry = false;
    while (Fill < Needed) {
      FSource->SetPosition(BlockStart + Fill);
      const int32_t Got = FSource->Read(std::span<uint8_t>(Mirror + BlockStart + Fill, size_t(FBlockSize - Fill)), 0,
                                        FBlockSize - Fill);
      if (Got <= 0) {
        Dry = true;
        break;
      }
      Fill += Got;
    }
    if (Dry) break;
  }
  return TMemoryStream::Read(Buffer, Offset, Count);
}

// ---- TCryptStream ----

TCryptStream::TCryptStream(TStream* Source, bool OwnsSource, const std::string& Key)
    : FSource(Source), FOwnsSource(false), FKey(Key) {
  if (FKey.empty()) throw EStreamError(u"Empty cipher key");
  FOwnsSource = OwnsSource;
}

void TCryptStream::Dispose() {
  if (FOwnsSource) TRefObject::Free(FSource);
  FSource = nullptr;
  TStream::Dispose();
}

void TCryptStream::Apply(uint8_t* Data, int32_t Count, int64_t Pos) const {
  const int64_t Len = int64_t(FKey.size());
  size_t K = size_t(((Pos % Len) + Len) % Len);
  for (int32_t I = 0; I < Count; ++I) {
    Data[I] ^= uint8_t(FKey[K]);
    if (++K == FKey.size()) K = 0;
  }
}

int32_t TCryptStream::Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) {
  const int64_t Pos = FSource->GetPosition();
  const int32_t Got = FSource->Read(Buffer, Offset, Count);
  if (Got > 0) Apply(Buffer.data() + Offset, Got, Pos);
  return Got;
}

int32_t TCryptStream::Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) {
  Count = std::min<int64_t>(Count, int64_t(Buffer.size()) - Offset);
  if (Count < 1) return 0;
  TByteArray Tmp(Buffer.begin() + Offset, Buffer.begin() + Offset + Count);
  Apply(Tmp.data(), Count, FSource->GetPosition());
  return FSource->Write(Tmp, 0, Count);
}

// ---- TMemBlockStream ----

TMemBlockStream::TMemBlockStream(int32_t BlockSize) { SetBlockSize(BlockSize); }

void TMemBlockStream::Dispose() {
  Clear();
  TStream::Dispose();
}

void TMemBlockStream::Clear() {
  FPosition = 0;
  FSize = 0;
  FBlocks.clear();
  FBlocksCount = 0;
}

void TMemBlockStream::SetBlockSize(int32_t N) {
  N = std::clamp(N, kMinBlock, kMaxBlock);
  if (N == FBlockSize) return;
  Clear();
  FBlockSize = int32_t(std::bit_ceil(uint32_t(N)));
  FBlockMask = FBlockSize - 1;
  FBlockShift = std::countr_zero(uint32_t(FBlockSize));
}

bool TMemBlockStream::IsBlockAllocated(int32_t I) const {
  return I >= 0 && I < FBlocksCount && !FBlocks[size_t(I)].empty();
}

void TMemBlockStream::SetPosition(int64_t P) { FPosition = int32_t(std::clamp<int64_t>(P, 0, FSize)); }

void TMemBlockStream::SetBlocksCount(int32_t N) {
  if (N > int32_t(FBlocks.size())) {
    size_t Cap = std::max<size_t>(FBlocks.size(), 8);
    while (Cap < size_t(N)) Cap *= 2;
    FBlocks.resize(Cap);
  }
  for (int32_t I = FBlocksCount - 1; I >= N; --I) FBlocks[size_t(I)] = TByteArray();
  FBlocksCount = N;
}

void TMemBlockStream::SetSize(int64_t S) {
  if (S < 0) S = 0;
  if (S > INT32_MAX) return;  // beyond the 32-bit fields
  if (S == FSize) return;
  SetBlocksCount(S == 0 ? 0 : int32_t(((S - 1) >> FBlockShift) + 1));
  // A block that survives a shrink must not show its old tail after a later
  // growth: cut the last block's stale bytes to zero.
  if (S < FSize && S > 0) {
    TByteArray& Last = FBlocks[size_t((S - 1) >> FBlockShift)];
    const size_t Keep = size_t(((S - 1) & FBlockMask) + 1);
    if (!Last.empty()) std::fill(Last.begin() + Keep, Last.end(), 0);
  }
  FSize = int32_t(S);
  if (FPosition > FSize) FPosition = FSize;
}

void TMemBlockStream::Progress() {
  if (FOnProgress) FOnProgress(this);
}

int32_t TMemBlockStream::Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) {
  Count = std::min(Count, FSize - FPosition);
  if (Count <= 0) return 0;
  int32_t Done = 0;
  while (Done < Count) {
    const int32_t Block = FPosition >> FBlockShift;
    const int32_t In = FPosition & FBlockMask;
    const int32_t N = std::min(Count - Done, FBlockSize - In);
    uint8_t* Dst = Buffer.data() + Offset + Done;
    const TByteArray* B = Block < FBlocksCount ? &FBlocks[size_t(Block)] : nullptr;
    if (B && !B->empty())
      std::memcpy(Dst, B->data() + In, size_t(N));
    else
      std::memset(Dst, 0, size_t(N));
    Done += N;
    FPosition += N;
    if ((FPosition & FBlockMask) == 0) Progress();
  }
  Progress();
  return Count;
}

int32_t TMemBlockStream::Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) {
  if (Count <= 0) return 0;
  if (int64_t(FPosition) + Count > INT32_MAX) return 0;
  if (FPosition + Count > FSize) SetSize(FPosition + Count);
  int32_t Done = 0;
  while (Done < Count) {
    const int32_t Block = FPosition >> FBlockShift;
    const int32_t In = FPosition & FBlockMask;
    const int32_t N = std::min(Count - Done, FBlockSize - In);
    TByteArray& B = FBlocks[size_t(Block)];
    if (int32_t(B.size()) != FBlockSize) B.assign(size_t(FBlockSize), 0);
    std::memcpy(B.data() + In, Buffer.data() + Offset + Done, size_t(N));
    Done += N;
    FPosition += N;
    if ((FPosition & FBlockMask) == 0) Progress();
  }
  Progress();
  return Count;
}
