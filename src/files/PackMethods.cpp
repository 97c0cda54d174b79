#include "files/PackMethods.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "base/SysString.h"

namespace {

constexpr int32_t kMethodBufSize = 1048576;
constexpr int32_t kLevelMap[7] = {-1, 0, 1, 3, 5, 7, 9};

int32_t ZLevelOf(TPackLevel Level) {
  const int32_t I = int32_t(Level) + 1;
  return I >= 0 && I < 7 ? kLevelMap[I] : -1;
}

// Names compare as the string lists compare with IgnoreCase.
template <class F>
struct TMethodTable {
  std::vector<std::pair<String, F>> Entries;

  int32_t IndexOf(const String& Name) const {
    for (size_t I = 0; I < Entries.size(); ++I)
      if (CompareString(Entries[I].first, Name, true) == 0) return int32_t(I);
    return -1;
  }
  TMethodTable(std::initializer_list<std::pair<String, F>> BuiltIn) : Entries(BuiltIn) {}
  void Add(const String& Name, F Class) { Entries.emplace_back(Name, Class); }
  void Remove(const String& Name) {
    const int32_t I = IndexOf(Name);
    if (I >= 0) Entries.erase(Entries.begin() + I);
  }
  F Find(const String& Name) const {
    const int32_t I = IndexOf(Name);
    return I >= 0 ? Entries[size_t(I)].second : nullptr;
  }
};

// The built-in methods are in place before anything can look them up.
TMethodTable<TPackStreamClass>& PackTable() {
  static TMethodTable<TPackStreamClass> T{{u"Store", &TStoreStream::New}, {u"Deflate", &TDeflateMethodStream::New}};
  return T;
}

TMethodTable<TUnpackStreamClass>& UnpackTable() {
  static TMethodTable<TUnpackStreamClass> T{{u"ReStore", &TRestoreStream::New},
                                            {u"Inflate", &TInflateMethodStream::New}};
  return T;
}


}  // namespace

// ---- bases ----

int32_t TPackStream::Read(std::span<uint8_t>, int32_t, int32_t) { throw EPackError(u"Invalid Operation"); }

void TPackStream::DoProgress() {
  if (OnProgress) OnProgress(this);
}

void TPackStream::Advance(int64_t Count) {
  FPosition += Count;
  FSize = std::max(FSize, FPosition);
}

int32_t TUnpackStream::Write(std::span<const uint8_t>, int32_t, int32_t) {
  throw EUnpackError(u"Cannot write to read-only stream");
}

void TUnpackStream::DoProgress() {
  if (OnProgress) OnProgress(this);
}

// ---- Store ----

TStoreStream::TStoreStream(TStream* Dest, TPackLevel) : FDest(Dest), FStartPos(Dest->GetPosition()) {}

int32_t TStoreStream::Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) {
  if (Count <= 0) return 0;
  if (FDest->GetPosition() != FStartPos + FPosition) FDest->SetPosition(FStartPos + FPosition);
  const int32_t Put = FDest->Write(Buffer, Offset, Count);
  if (Put > 0) Advance(Put);
  return Put;
}

// ---- Deflate ----

TDeflateMethodStream::TDeflateMethodStream(TStream* Dest, TPackLevel Level)
    : FDest(Dest), FDestPos(Dest->GetPosition()) {
  ZCompressCheck(DeflateInit2(FZRec, ZLevelOf(Level), kZDeflated, -15, 8, 0));
  FInited = true;
  FBuffer.resize(kMethodBufSize);
  FZRec.next_out = FBuffer.data();
  FZRec.avail_out = kMethodBufSize;
}

void TDeflateMethodStream::WriteOut(int32_t Bytes) {
  if (FDest->GetPosition() != FDestPos) FDest->SetPosition(FDestPos);
  ZWriteOut(FDest, FBuffer.data(), Bytes);
  FDestPos += Bytes;
  FZRec.next_out = FBuffer.data();
  FZRec.avail_out = kMethodBufSize;
}

int32_t TDeflateMethodStream::Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) {
  if (Count <= 0) return 0;
  if (FFinished) throw EPackError(u"Invalid Operation");
  FZRec.next_in = Buffer.data() + Offset;
  FZRec.avail_in = uint32_t(Count);
  while (FZRec.avail_in > 0) {
    ZCompressCheck(Deflate(FZRec, kZNoFlush));
    if (FZRec.avail_out == 0) WriteOut(kMethodBufSize);
  }
  Advance(Count);
  DoProgress();
  return Count;
}

void TDeflateMethodStream::Finish() {
  if (FFinished || !FInited) return;
  FFinished = true;
  FZRec.next_in = nullptr;
  FZRec.avail_in = 0;
  if (FDest->GetPosition() != FDestPos) FDest->SetPosition(FDestPos);
  int32_t Rc;
  do {
    Rc = ZCompressCheck(Deflate(FZRec, kZFinish));
    WriteOut(kMethodBufSize - int32_t(FZRec.avail_out));
  } while (Rc != kZStreamEnd);
}

void TDeflateMethodStream::Assign(TStream* Source) {
  Source->SetPosition(0);
  TByteArray Piece(kMethodBufSize);
  for (;;) {
    const int32_t Got = Source->Read(Piece, 0, kMethodBufSize);
    if (Got <= 0) break;
    Write(Piece, 0, Got);
  }
}

void TDeflateMethodStream::Dispose() {
  // A release cannot report failure; callers that must know call Finish.
  try {
    Finish();
  } catch (...) {
  }
  if (FInited) DeflateEnd(FZRec);
  FInited = false;
  FBuffer = TByteArray();
  TPackStream::Dispose();
}

// ---- ReStore ----

TRestoreStream::TRestoreStream(TStream* Source, int64_t Size)
    : TUnpackStream(Size), FSource(Source), FStartPos(Source->GetPosition()) {}

int32_t TRestoreStream::Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) {
  if (FSource->GetPosition() != FStartPos + FPosition) FSource->SetPosition(FStartPos + FPosition);
  const int32_t Got = FSource->Read(Buffer, Offset, Count);
  if (Got > 0) FPosition += Got;
  DoProgress();
  return Got;
}

// ---- Inflate ----

TInflateMethodStream::TInflateMethodStream(TStream* Source, int64_t Size)
    : TUnpackStream(Size), FSource(Source), FStartPos(Source->GetPosition()) {
  ZDecompressCheck(InflateInit2(FZRec, -15));
  FInited = true;
  FInBuf.resize(kMethodBufSize);
  FZRec.next_in = FInBuf.data();
  FZRec.avail_in = 0;
}

void TInflateMethodStream::Dispose() {
  if (FInited) InflateEnd(FZRec);
  FInited = false;
  FInBuf = TByteArray();
  TUnpackStream::Dispose();
}

int32_t TInflateMethodStream::Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) {
  if (Count <= 0 || FEnded) return 0;
  // Where the compressed bytes fetched so far end.
  const int64_t Fetched = FStartPos + int64_t(FZRec.total_in) + int64_t(FZRec.avail_in);
  if (FSource->GetPosition() != Fetched) FSource->SetPosition(Fetched);
  FZRec.next_out = Buffer.data() + Offset;
  FZRec.avail_out = uint32_t(Count);
  while (FZRec.avail_out > 0 && !FEnded) {
    if (FZRec.avail_in == 0) {
      const int32_t Got = FSource->Read(FInBuf, 0, kMethodBufSize);
      FZRec.next_in = FInBuf.data();
      FZRec.avail_in = uint32_t(std::max(Got, 0));
    }
    // Without input this reports "buffer error": the data ended early.
    if (ZInflateCheck(Inflate(FZRec, kZSyncFlush)) == kZStreamEnd) FEnded = true;
  }
  const int32_t Produced = Count - int32_t(FZRec.avail_out);
  FPosition += Produced;
  DoProgress();
  return Produced;
}

void TInflateMethodStream::SetPosition(int64_t P) {
  if (P == FPosition) return;
  if (P < FPosition) {
    ZDecompressCheck(InflateReset(FZRec));
    FZRec.next_in = FInBuf.data();
    FZRec.avail_in = 0;
    FPosition = 0;
    FEnded = false;
  }
  if (FPosition >= P) return;  // a target below 0 stays at the start
  TByteArray Tmp(size_t(std::min<int64_t>(P - FPosition, kMethodBufSize)));
  while (FPosition < P) {
    const int32_t Want = int32_t(std::min<int64_t>(P - FPosition, kMethodBufSize));
    if (Read(Tmp, 0, Want) <= 0) break;
  }
}

// ---- registries ----

void RegPackMethod(const String& Name, TPackStreamClass Class) { PackTable().Add(Name, Class); }
void UnRegPackMethod(const String& Name) { PackTable().Remove(Name); }
TPackStreamClass FindPackMethod(const String& Name) { return PackTable().Find(Name); }
void RegUnpackMethod(const String& Name, TUnpackStreamClass Class) { UnpackTable().Add(Name, Class); }
void UnRegUnpackMethod(const String& Name) { UnpackTable().Remove(Name); }
TUnpackStreamClass FindUnpackMethod(const String& Name) { return UnpackTable().Find(Name); }
