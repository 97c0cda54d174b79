#pragma once
// Named pack and unpack methods: stream classes that turn bytes written to
// them into the stored form of a container item, and read an item back.
//
// The methods add no framing: "Store" / "ReStore" move bytes unchanged,
// "Deflate" / "Inflate" produce and read bare raw deflate (no header, no
// checksum). What a container records about an item (method, sizes, offset)
// is the container's business.
//
// Two registries map method names (any letter case) to factories; the
// built-in methods "Store", "Deflate" (pack) and "ReStore", "Inflate"
// (unpack) are registered, in that order, before the first lookup. The
// registries may be changed only while a single thread runs (start-up).
//
// A pack stream is complete only after `Finish` (run by its release when the
// caller did not); a release cannot report failure, so callers that must know
// that every byte reached the destination call `Finish` themselves. A short
// write to the destination raises EStreamWriteError.

#include <cstdint>
#include <functional>

#include "base/Exception.h"
#include "base/Types.h"
#include "files/Stream.h"
#include "files/ZLib.h"

VC_DECLARE_EXCEPTION(EPackError, TCommonException);
VC_DECLARE_EXCEPTION(EUnpackError, TCommonException);

// "Deflate" maps these to zlib levels -1, 0, 1, 3, 5, 7, 9.
enum TPackLevel : int8_t {
  plDefault = -1,
  plNone = 0,
  plFastest = 1,
  plFast = 2,
  plNormal = 3,
  plGood = 4,
  plBest = 5,
};

class TPackStream : public TStream {
public:
  TStreamEvent OnProgress;

  using TStream::Read;
  using TStream::Write;

  // Position and size count the unpacked bytes taken; setting them only
  // changes the counts (a method may give the position a meaning).
  int64_t GetPosition() override { return FPosition; }
  void SetPosition(int64_t P) override { FPosition = P; }
  int64_t GetSize() override { return FSize; }
  void SetSize(int64_t S) override { FSize = S; }
  // Raises EPackError "Invalid Operation".
  int32_t Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) override;
  // Completes the stored form; nothing for methods without an end mark.
  virtual void Finish() {}

protected:
  TPackStream() = default;
  virtual void DoProgress();
  // Counts Count more bytes taken: the position advances, the size follows.
  void Advance(int64_t Count);
  int64_t FPosition = 0;
  int64_t FSize = 0;
};

// Creates a new pack stream writing to Dest at its position (not owned);
// returns a new reference.
using TPackStreamClass = TPackStream* (*)(TStream* Dest, TPackLevel Level);

class TUnpackStream : public TStream {
public:
  TStreamEvent OnProgress;

  using TStream::Read;
  using TStream::Write;

  // Unpacked bytes delivered.
  int64_t GetPosition() override { return FPosition; }
  // The unpacked size given at creation.
  int64_t GetSize() override { return FSize; }
  void SetSize(int64_t) override {}
  // Raises EUnpackError "Cannot write to read-only stream".
  int32_t Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) override;

protected:
  explicit TUnpackStream(int64_t Size) : FSize(Size) {}
  virtual void DoProgress();
  int64_t FSize;
  int64_t FPosition = 0;
};

// Creates a new unpack stream reading from Source, which stands at the
// item's first stored byte (not owned); returns a new reference.
using TUnpackStreamClass = TUnpackStream* (*)(TStream* Source, int64_t Size);

// "Store": the bytes go to Dest unchanged, from Dest's position at creation.
// Setting the position only moves where the next write goes, so an item can
// be rewritten in place. A short write of Dest is passed on as the result.
class TStoreStream : public TPackStream {
public:
  TStoreStream(TStream* Dest, TPackLevel Level);
  static TPackStream* New(TStream* Dest, TPackLevel Level) { return new TStoreStream(Dest, Level); }

  using TStream::Write;

  int32_t Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) override;

private:
  TStream* FDest;
  int64_t FStartPos;
};

// "Deflate": raw deflate written to Dest through a 1 MiB output buffer.
// Position and size count the uncompressed bytes taken.
class TDeflateMethodStream : public TPackStream {
public:
  TDeflateMethodStream(TStream* Dest, TPackLevel Level);
  static TPackStream* New(TStream* Dest, TPackLevel Level) { return new TDeflateMethodStream(Dest, Level); }

  using TStream::Write;

  int32_t Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) override;
  // Writes all of Source from its start (its position is not restored).
  void Assign(TStream* Source) override;
  void Finish() override;

protected:
  void Dispose() override;

private:
  void WriteOut(int32_t Bytes);
  TStream* FDest;
  int64_t FDestPos;
  TZStreamRec FZRec;
  TByteArray FBuffer;
  bool FInited = false;
  bool FFinished = false;
};

// "ReStore": reads the bytes unchanged from Source, from its position at
// creation, moving Source back there when someone else moved it. Reads are
// bounded by Source (usually a window), not by the size.
class TRestoreStream : public TUnpackStream {
public:
  TRestoreStream(TStream* Source, int64_t Size);
  static TUnpackStream* New(TStream* Source, int64_t Size) { return new TRestoreStream(Source, Size); }

  using TStream::Read;

  // The source moves there at the next read.
  void SetPosition(int64_t P) override { FPosition = P; }
  int32_t Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) override;

private:
  TStream* FSource;
  int64_t FStartPos;
};

// "Inflate": raw deflate read from Source through a 1 MiB input buffer.
// Compressed input that ends before the data does raises EZDecompressionError
// "buffer error"; a backward position restarts, a forward one reads ahead.
class TInflateMethodStream : public TUnpackStream {
public:
  TInflateMethodStream(TStream* Source, int64_t Size);
  static TUnpackStream* New(TStream* Source, int64_t Size) { return new TInflateMethodStream(Source, Size); }

  using TStream::Read;

  void SetPosition(int64_t P) override;
  int32_t Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) override;

protected:
  void Dispose() override;

private:
  TStream* FSource;
  int64_t FStartPos;
  TByteArray FInBuf;
  TZStreamRec FZRec;
  bool FInited = false;
  bool FEnded = false;
};

// Registries. A name registered twice is stored twice; lookups and removal
// find the first. Lookups of unknown names give nil.
void RegPackMethod(const String& Name, TPackStreamClass Class);
void UnRegPackMethod(const String& Name);
TPackStreamClass FindPackMethod(const String& Name);
void RegUnpackMethod(const String& Name, TUnpackStreamClass Class);
void UnRegUnpackMethod(const String& Name);
TUnpackStreamClass FindUnpackMethod(const String& Name);
