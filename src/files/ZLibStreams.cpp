#include "files/ZLibStreams.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int32_t kRawWindowBits = -15;
constexpr int32_t kZlibWindowBits = 15;
constexpr int32_t kDefMemLevel = 8;
constexpr int32_t kStreamChunk = 32768;
constexpr int32_t kSkipBlock = 8192;

// Prepares Z for deflating: zlib format (window bits 15) or raw deflate
// (-15); raises EZCompressionError when zlib refuses.
void StartDeflate(TZStreamRec& Z, int32_t Level, int32_t WindowBits, int32_t MemLevel) {
  ZCompressCheck(WindowBits == kZlibWindowBits && MemLevel == kDefMemLevel
                     ? DeflateInit(Z, Level)
                     : DeflateInit2(Z, Level, kZDeflated, WindowBits, MemLevel, 0));
}

// The same for inflating; raises EZDecompressionError.
void StartInflate(TZStreamRec& Z, int32_t WindowBits) {
  ZDecompressCheck(WindowBits == kZlibWindowBits ? InflateInit(Z) : InflateInit2(Z, WindowBits));
}

TByteArray CompressBuf(std::span<const uint8_t> In, int32_t Level, int32_t WindowBits, int32_t MemLevel) {
  TZStreamRec Z;
  StartDeflate(Z, Level, WindowBits, MemLevel);
  const int64_t N = int64_t(In.size());
  TByteArray Out;
  try {
    Out.resize(size_t((N + N / 10 + 12 + 255) & ~int64_t(255)));
    Z.next_in = In.data();
    Z.avail_in = uint32_t(N);
    for (;;) {
      Z.next_out = Out.data() + Z.total_out;
      Z.avail_out = uint32_t(Out.size() - Z.total_out);
      const int32_t Rc = ZCompressCheck(Deflate(Z, kZFinish));
      if (Rc == kZStreamEnd) break;
      if (Z.avail_out == 0) Out.resize(Out.size() + 256);
    }
  } catch (...) {
    DeflateEnd(Z);
    throw;
  }
  const size_t Produced = Z.total_out;
  ZCompressCheck(DeflateEnd(Z));
  Out.resize(Produced);
  return Out;
}

TByteArray DecompressBuf(std::span<const uint8_t> In, int32_t OutEstimate, int32_t WindowBits) {
  TZStreamRec Z;
  StartInflate(Z, WindowBits);
  const size_t N = In.size();
  const size_t Delta = std::max<size_t>(256, (N + 255) & ~size_t(255));
  TByteArray Out;
  try {
    Out.resize(OutEstimate > 0 ? size_t(OutEstimate) : Delta);
    Z.next_in = In.data();
    Z.avail_in = uint32_t(N);
    for (;;) {
      Z.next_out = Out.data() + Z.total_out;
      Z.avail_out = uint32_t(Out.size() - Z.total_out);
      // With room left and no input, "buffer error" means the data ends early.
      const int32_t Rc = ZInflateCheck(Inflate(Z, kZNoFlush));
      if (Rc == kZStreamEnd) break;
      if (Z.avail_out == 0) Out.resize(Out.size() + Delta);
    }
  } catch (...) {
    InflateEnd(Z);
    throw;
  }
  const size_t Produced = Z.total_out;
  ZDecompressCheck(InflateEnd(Z));
  Out.resize(Produced);
  return Out;
}

std::span<const uint8_t> Bytes(const TByteString& S) { return {S.Data(), size_t(S.GetLen())}; }
TByteString ToByteString(const TByteArray& A) { return Data2ByteString(A.data(), int32_t(A.size())); }

void CompressStreamImpl(TStream* In, TStream* Out, int32_t Level, int32_t WindowBits, int32_t MemLevel) {
  TZStreamRec Z;
  StartDeflate(Z, Level, WindowBits, MemLevel);
  std::vector<uint8_t> InBuf(kStreamChunk), OutBuf(kStreamChunk);
  try {
    for (;;) {
      const int32_t Got = In->Read(InBuf, 0, kStreamChunk);
      if (Got <= 0) break;
      Z.next_in = InBuf.data();
      Z.avail_in = uint32_t(Got);
      do {
        Z.next_out = OutBuf.data();
        Z.avail_out = kStreamChunk;
        const int32_t Rc = Deflate(Z, kZNoFlush);
        if (Rc < 0 && Rc != kZBufError) ZCompressCheck(Rc);
        ZWriteOut(Out, OutBuf.data(), kStreamChunk - int32_t(Z.avail_out));
      } while (Z.avail_in > 0 || Z.avail_out == 0);
    }
    int32_t Rc;
    do {
      Z.next_out = OutBuf.data();
      Z.avail_out = kStreamChunk;
      Rc = ZCompressCheck(Deflate(Z, kZFinish));
      ZWriteOut(Out, OutBuf.data(), kStreamChunk - int32_t(Z.avail_out));
    } while (Rc != kZStreamEnd);
  } catch (...) {
    DeflateEnd(Z);
    throw;
  }
  ZCompressCheck(DeflateEnd(Z));
}

void DecompressStreamImpl(TStream* In, TStream* Out, int32_t WindowBits, int64_t MaxOut = -1) {
  TZStreamRec Z;
  int64_t Written = 0;
  StartInflate(Z, WindowBits);
  std::vector<uint8_t> InBuf(kStreamChunk), OutBuf(kStreamChunk);
  try {
    bool Ended = false;
    while (!Ended) {
      const int32_t Got = In->Read(InBuf, 0, kStreamChunk);
      if (Got <= 0) throw EZDecompressionError(ZErrorText(kZBufError));
      Z.next_in = InBuf.data();
      Z.avail_in = uint32_t(Got);
      do {
        Z.next_out = OutBuf.data();
        Z.avail_out = kStreamChunk;
        // "Buffer error" here only means no progress with the room given.
        const int32_t Rc = Inflate(Z, kZNoFlush);
        if (Rc != kZBufError) ZInflateCheck(Rc);
        const int32_t Made = kStreamChunk - int32_t(Z.avail_out);
        Written += Made;
        if (MaxOut >= 0 && Written > MaxOut) throw EZDecompressionError(u"inflated data beyond its limit");
        ZWriteOut(Out, OutBuf.data(), Made);
        if (Rc == kZStreamEnd) Ended = true;
      } while (!Ended && (Z.avail_in > 0 || Z.avail_out == 0));
    }
  } catch (...) {
    InflateEnd(Z);
    throw;
  }
  ZDecompressCheck(InflateEnd(Z));
}

}  // namespace

// ---- buffers and byte strings ----

TByteArray ZCompress(std::span<const uint8_t> In, TZCompressionLevel Level) {
  return CompressBuf(In, ZLevels[Level], kZlibWindowBits, kDefMemLevel);
}
TByteArray DeflateBuf(std::span<const uint8_t> In, TZCompressionLevel Level) {
  return CompressBuf(In, ZLevels[Level], kRawWindowBits, kDefMemLevel);
}
TByteArray ZDecompress(std::span<const uint8_t> In, int32_t OutEstimate) {
  return DecompressBuf(In, OutEstimate, kZlibWindowBits);
}
TByteArray InflateBuf(std::span<const uint8_t> In, int32_t OutEstimate) {
  return DecompressBuf(In, OutEstimate, kRawWindowBits);
}

TByteString ZCompressStr(const TByteString& S, TZCompressionLevel Level) {
  return ToByteString(ZCompress(Bytes(S), Level));
}
TByteString DeflateStr(const TByteString& S, TZCompressionLevel Level) {
  return ToByteString(DeflateBuf(Bytes(S), Level));
}
TByteString ZDecompressStr(const TByteString& S) { return ToByteString(ZDecompress(Bytes(S))); }
TByteString InflateStr(const TByteString& S) { return ToByteString(InflateBuf(Bytes(S))); }
void ZFastCompressString(TByteString& S, TZCompressionLevel Level) { S = ZCompressStr(S, Level); }
void ZFastDecompressString(TByteString& S) { S = ZDecompressStr(S); }
void ZSendToBrowser(TByteString& S) { S = ToByteString(CompressBuf(Bytes(S), 1, kRawWindowBits, 9)); }

// ---- stream to stream ----

void ZCompressStream(TStream* InStream, TStream* OutStream, TZCompressionLevel Level) {
  CompressStreamImpl(InStream, OutStream, ZLevels[Level], kZlibWindowBits, kDefMemLevel);
}
void DeflateStream(TStream* InStream, TStream* OutStream, TZCompressionLevel Level) {
  CompressStreamImpl(InStream, OutStream, ZLevels[Level], kRawWindowBits, kDefMemLevel);
}
void ZDecompressStream(TStream* InStream, TStream* OutStream) {
  DecompressStreamImpl(InStream, OutStream, kZlibWindowBits);
}
void InflateStream(TStream* InStream, TStream* OutStream) {
  DecompressStreamImpl(InStream, OutStream, kRawWindowBits);
}
void InflateStream(TStream* InStream, TStream* OutStream, int64_t MaxOut) {
  DecompressStreamImpl(InStream, OutStream, kRawWindowBits, MaxOut);
}

// ---- TZDecompressionStream ----

TZDecompressionStream::TZDecompressionStream(TStream* Source) : TCustomZStream(Source) { Init(kZlibWindowBits); }

TZDecompressionStream::TZDecompressionStream(TStream* Source, int32_t WindowBits) : TCustomZStream(Source) {
  Init(WindowBits);
}

void TZDecompressionStream::Init(int32_t WindowBits) {
  StartInflate(FZRec, WindowBits);
  FZRec.next_in = FBuffer;
  FZRec.avail_in = 0;
  FInited = true;
}

void TZDecompressionStream::Dispose() {
  if (FInited) InflateEnd(FZRec);
  FInited = false;
  TCustomZStream::Dispose();
}

int64_t TZDecompressionStream::GetPosition() { return int64_t(FZRec.total_out); }

int32_t TZDecompressionStream::Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) {
  if (Count <= 0 || FEnded) return 0;
  FZRec.next_out = Buffer.data() + Offset;
  FZRec.avail_out = uint32_t(Count);
  if (FStream->GetPosition() != FStreamPos) FStream->SetPosition(FStreamPos);
  while (FZRec.avail_out > 0 && !FEnded) {
    bool SourceEnded = false;
    if (FZRec.avail_in == 0) {
      const int32_t Got = FStream->Read(std::span<uint8_t>(FBuffer, kBufferSize), 0, kBufferSize);
      if (Got <= 0) {
        // zlib may still hold output of input it took in before (an earlier
        // read ended with a full buffer): it is delivered first.
        SourceEnded = true;
      } else {
        FZRec.next_in = FBuffer;
        FZRec.avail_in = uint32_t(Got);
        FStreamPos = FStream->GetPosition();
        DoProgress();
      }
    }
    const uint32_t Before = FZRec.avail_out;
    const int32_t Rc = Inflate(FZRec, kZNoFlush);
    if (Rc == kZBufError) break;  // nothing more to deliver without input
    if (ZInflateCheck(Rc) == kZStreamEnd) FEnded = true;
    if (SourceEnded && FZRec.avail_out == Before) break;
  }
  if (FEnded && FZRec.avail_in > 0) {
    // Input after the end of the data is not ours to deliver.
    FZRec.avail_in = 0;
    FStreamPos = FStream->GetPosition();
  }
  return Count - int32_t(FZRec.avail_out);
}

int32_t TZDecompressionStream::Write(std::span<const uint8_t>, int32_t, int32_t) {
  throw EZDecompressionError(kInvalidZStreamOperation);
}

void TZDecompressionStream::Skip(int64_t Count) {
  uint8_t Tmp[kSkipBlock];
  while (Count > 0) {
    const int32_t Want = int32_t(std::min<int64_t>(Count, kSkipBlock));
    if (Read(std::span<uint8_t>(Tmp, kSkipBlock), 0, Want) != Want) throw EStreamReadError();
    Count -= Want;
  }
}

int64_t TZDecompressionStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int64_t Cur = GetPosition();
  if (Origin == TSeekOrigin::soBeginning && Offset == 0) {
    ZDecompressCheck(InflateReset(FZRec));
    FZRec.next_in = FBuffer;
    FZRec.avail_in = 0;
    FEnded = false;
    FStreamPos = FStartPos;
  } else if (Origin == TSeekOrigin::soBeginning && Offset == Cur) {
    // Already there.
  } else if (Origin == TSeekOrigin::soBeginning && Offset > Cur) {
    Skip(Offset - Cur);
  } else if (Origin == TSeekOrigin::soCurrent && Offset >= 0) {
    Skip(Offset);
  } else if (Origin == TSeekOrigin::soEnd && Offset == 0) {
    uint8_t Tmp[kSkipBlock];
    while (Read(std::span<uint8_t>(Tmp, kSkipBlock), 0, kSkipBlock) > 0) {
    }
  } else {
    throw EZDecompressionError(kInvalidZStreamOperation);
  }
  return GetPosition();
}

void TZDecompressionStream::SetPosition(int64_t P) { Seek(P, TSeekOrigin::soBeginning); }

// ---- TInflateStream ----

TInflateStream::TInflateStream(TStream* Source, int64_t Size)
    : TZDecompressionStream(Source, kRawWindowBits), FSize(Size) {}

void TInflateStream::SetPosition(int64_t P) {
  if (P == FPosition) return;
  TZDecompressionStream::SetPosition(P);
  FPosition = P;
}

void TInflateStream::SetSize(int64_t) { throw EZDecompressionError(kInvalidZStreamOperation); }

int32_t TInflateStream::Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) {
  const int32_t Got = TZDecompressionStream::Read(Buffer, Offset, Count);
  FPosition += Got;
  return Got;
}

// ---- TZCompressionStream ----

TZCompressionStream::TZCompressionStream(TStream* Dest, TZCompressionLevel Level) : TCustomZStream(Dest) {
  Init(ZLevels[Level], kZlibWindowBits, kDefMemLevel);
}

TZCompressionStream::TZCompressionStream(TStream* Dest, int32_t Level, int32_t WindowBits, int32_t MemLevel)
    : TCustomZStream(Dest) {
  Init(Level, WindowBits, MemLevel);
}

void TZCompressionStream::Init(int32_t Level, int32_t WindowBits, int32_t MemLevel) {
  StartDeflate(FZRec, Level, WindowBits, MemLevel);
  FZRec.next_out = FBuffer;
  FZRec.avail_out = kBufferSize;
  FInited = true;
}

void TZCompressionStream::Dispose() {
  // A release cannot report failure; callers that must know call Finish.
  if (!FFinished) {
    try {
      Finish();
    } catch (...) {
    }
  }
  if (FInited) DeflateEnd(FZRec);
  FInited = false;
  TCustomZStream::Dispose();
}

void TZCompressionStream::FlushBuffer(int32_t Bytes) {
  if (FStream->GetPosition() != FStreamPos) FStream->SetPosition(FStreamPos);
  ZWriteOut(FStream, FBuffer, Bytes);
  FZRec.next_out = FBuffer;
  FZRec.avail_out = kBufferSize;
  FStreamPos = FStream->GetPosition();
  DoProgress();
}

int32_t TZCompressionStream::Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) {
  if (Count <= 0) return 0;
  if (FFinished) throw EZCompressionError(kInvalidZStreamOperation);
  FZRec.next_in = Buffer.data() + Offset;
  FZRec.avail_in = uint32_t(Count);
  while (FZRec.avail_in > 0) {
    ZCompressCheck(Deflate(FZRec, kZNoFlush));
    if (FZRec.avail_out == 0) FlushBuffer(kBufferSize);
  }
  return Count;
}

void TZCompressionStream::Finish() {
  if (FFinished) return;
  FFinished = true;
  FZRec.next_in = nullptr;
  FZRec.avail_in = 0;
  int32_t Rc;
  do {
    Rc = ZCompressCheck(Deflate(FZRec, kZFinish));
    const int32_t Produced = kBufferSize - int32_t(FZRec.avail_out);
    if (Produced > 0) FlushBuffer(Produced);
  } while (Rc != kZStreamEnd);
}

int64_t TZCompressionStream::GetPosition() { return int64_t(FZRec.total_in); }

void TZCompressionStream::SetPosition(int64_t P) {
  if (P != GetPosition()) throw EZCompressionError(kInvalidZStreamOperation);
}

void TZCompressionStream::SetSize(int64_t) { throw EZCompressionError(kInvalidZStreamOperation); }

int32_t TZCompressionStream::Read(std::span<uint8_t>, int32_t, int32_t) {
  throw EZCompressionError(kInvalidZStreamOperation);
}

float TZCompressionStream::GetCompressionRate() {
  if (FZRec.total_in == 0) return 0;
  return float((1.0 - double(FZRec.total_out) / double(FZRec.total_in)) * 100.0);
}

TDeflateStream::TDeflateStream(TStream* Dest, TZCompressionLevel Level)
    : TZCompressionStream(Dest, ZLevels[Level], kRawWindowBits, kDefMemLevel) {}

// ---- TInflator ----

unsigned TInflator::InFunc(void* Desc, unsigned char** Buf) {
  auto* Self = static_cast<TInflator*>(Desc);
  *Buf = Self->FInBuf.data();
  // Exceptions must not unwind through zlib's C frames: keep and rethrow.
  try {
    const int32_t Got = Self->FSource->Read(Self->FInBuf, 0, int32_t(Self->FInBuf.size()));
    if (Self->OnProgress) Self->OnProgress(Self);
    return Got > 0 ? unsigned(Got) : 0;
  } catch (...) {
    Self->FError = std::current_exception();
    return 0;
  }
}

int TInflator::OutFunc(void* Desc, unsigned char* Buf, unsigned Len) {
  auto* Self = static_cast<TInflator*>(Desc);
  try {
    const int32_t Put = Self->FDest->WriteBuffer(Buf, int32_t(Len));
    if (Self->OnProgress) Self->OnProgress(Self);
    return Put == int32_t(Len) ? 0 : 1;
  } catch (...) {
    Self->FError = std::current_exception();
    return 1;
  }
}

void TInflator::Perform(TStream* Source, TStream* Dest) {
  constexpr size_t kBuf = 32768;
  FSource = Source;
  FDest = Dest;
  FError = nullptr;
  FInBuf.assign(kBuf, 0);
  FWindow.assign(kBuf, 0);
  FZRec = TZStreamRec{};
  auto Release = [this] {
    FInBuf = TByteArray();
    FWindow = TByteArray();
  };
  const int32_t InitRc = InflateBackInit_(FZRec, 15, FWindow.data(), ZLibVersionText(), int32_t(sizeof(TZStreamRec)));
  if (InitRc < 0) {
    Release();
    ZDecompressCheck(InitRc);
  }
  const int32_t Rc = InflateBack(FZRec, &InFunc, this, &OutFunc, this);
  InflateBackEnd(FZRec);
  Release();
  if (FError) std::rethrow_exception(std::exchange(FError, nullptr));
  if (Rc != kZOk && Rc != kZStreamEnd) ZDecompressCheck(Rc < 0 ? Rc : kZDataError);
}
