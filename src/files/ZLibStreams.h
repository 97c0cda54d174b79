#pragma once
// Compression and decompression with zlib: whole buffers, byte strings,
// stream-to-stream copies and the streaming classes.
//
// Two formats occur: zlib format (header, deflate data, Adler-32 trailer)
// and raw deflate (no header or trailer). gzip framing is never used.
//
// A compression stream is complete only after `Finish` (which its release runs
// when the caller did not): that writes the end of the compressed data. A
// release cannot report failure, so callers that must know that every byte
// reached the destination call `Finish` themselves. Every write to a
// destination must take all its bytes; a short write raises EStreamWriteError
// and is never taken for success.

#include <cstdint>
#include <exception>
#include <functional>
#include <span>

#include "base/ByteString.h"
#include "files/ZLib.h"
#include "files/ZipIOStream.h"

// ---- buffers and byte strings ----
// zlib format / raw deflate (memory level 8) at the level of ZLevels.
TByteArray ZCompress(std::span<const uint8_t> In, TZCompressionLevel Level = zcDefault);
TByteArray DeflateBuf(std::span<const uint8_t> In, TZCompressionLevel Level = zcDefault);
// The output starts at OutEstimate bytes (or about the input size when 0)
// and grows as needed. Damaged input raises EZDecompressionError ("data
// error"); input that ends before the data does raises "buffer error".
TByteArray ZDecompress(std::span<const uint8_t> In, int32_t OutEstimate = 0);
TByteArray InflateBuf(std::span<const uint8_t> In, int32_t OutEstimate = 0);

TByteString ZCompressStr(const TByteString& S, TZCompressionLevel Level = zcDefault);
TByteString DeflateStr(const TByteString& S, TZCompressionLevel Level = zcDefault);
TByteString ZDecompressStr(const TByteString& S);
TByteString InflateStr(const TByteString& S);
// In place: S becomes its zlib form / is restored from it.
void ZFastCompressString(TByteString& S, TZCompressionLevel Level = zcDefault);
void ZFastDecompressString(TByteString& S);
// In place: raw deflate at level 1 with memory level 9.
void ZSendToBrowser(TByteString& S);

// ---- stream to stream ----
// From InStream's position to its end into OutStream at its position. The
// decompressing forms stop at the end of the compressed data, even when input
// remains, and raise "buffer error" when the input ends first.
void ZCompressStream(TStream* InStream, TStream* OutStream, TZCompressionLevel Level = zcDefault);
void DeflateStream(TStream* InStream, TStream* OutStream, TZCompressionLevel Level = zcDefault);
void ZDecompressStream(TStream* InStream, TStream* OutStream);
void InflateStream(TStream* InStream, TStream* OutStream);
// As InflateStream; raises EZDecompressionError before more than MaxOut
// bytes are written.
void InflateStream(TStream* InStream, TStream* OutStream, int64_t MaxOut);

// ---- streams ----

// Delivers zlib-format data read from Source, from its position at creation,
// inflated. Forward only, apart from a restart at position 0. A source that
// ends early gives short reads (then 0), never an error; bytes after the end
// of the compressed data are not delivered.
class TZDecompressionStream : public TCustomZStream {
public:
  explicit TZDecompressionStream(TStream* Source);

  using TStream::Read;
  using TStream::Write;

  // Bytes delivered so far.
  int64_t GetPosition() override;
  // 0 restarts; a later position skips forward (EStreamReadError when the
  // data ends first); the current position does nothing; any other raises
  // EZDecompressionError "Invalid ZStream operation!".
  void SetPosition(int64_t P) override;
  int64_t GetSize() override { return -1; }
  void SetSize(int64_t) override {}
  int32_t Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) override;
  int32_t Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) override;

  // Beginning: as SetPosition. Current: a non-negative distance skips forward.
  // End with 0: reads to the end of the data. Anything else raises
  // EZDecompressionError. Returns the new position.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin);

protected:
  TZDecompressionStream(TStream* Source, int32_t WindowBits);
  void Dispose() override;
  void Skip(int64_t Count);

private:
  void Init(int32_t WindowBits);
  bool FEnded = false;
  bool FInited = false;
};

// Raw deflate data; reports the size given by the creator (-1 when unknown)
// and the bytes delivered as its position.
class TInflateStream : public TZDecompressionStream {
public:
  TInflateStream(TStream* Source, int64_t Size);

  using TStream::Read;

  int64_t GetPosition() override { return FPosition; }
  void SetPosition(int64_t P) override;
  int64_t GetSize() override { return FSize; }
  // Raises EZDecompressionError.
  void SetSize(int64_t S) override;
  int32_t Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) override;

private:
  int64_t FSize;
  int64_t FPosition = 0;
};

// Takes bytes by Write and writes them in zlib format to Dest at its
// position. Read, SetSize and moving the position raise EZCompressionError.
class TZCompressionStream : public TCustomZStream {
public:
  TZCompressionStream(TStream* Dest, TZCompressionLevel Level);

  using TStream::Read;
  using TStream::Write;

  // Bytes taken in.
  int64_t GetPosition() override;
  void SetPosition(int64_t P) override;
  int64_t GetSize() override { return -1; }
  void SetSize(int64_t S) override;
  int32_t Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) override;
  int32_t Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) override;

  // Writes the end of the compressed data; nothing after the first call.
  // Raises when zlib fails or the destination takes fewer bytes.
  void Finish();
  // Percent saved: 0 before any input, else (1 - out / in) x 100.
  float GetCompressionRate();

protected:
  TZCompressionStream(TStream* Dest, int32_t Level, int32_t WindowBits, int32_t MemLevel);
  void Dispose() override;

private:
  void Init(int32_t Level, int32_t WindowBits, int32_t MemLevel);
  void FlushBuffer(int32_t Bytes);
  bool FFinished = false;
  bool FInited = false;
};

// The same producing raw deflate (memory level 8).
class TDeflateStream : public TZCompressionStream {
public:
  TDeflateStream(TStream* Dest, TZCompressionLevel Level);
};

// Inflates raw deflate data from Source (from its position) into Dest (at
// its position) through zlib's call-back interface. A truncated source or a
// destination that takes fewer bytes raises EZDecompressionError "buffer
// error", corrupt data "data error".
class TInflator : public TRefObject {
public:
  // Called after each piece read from Source and each piece written to Dest.
  std::function<void(TRefObject* Sender)> OnProgress;
  void Perform(TStream* Source, TStream* Dest);

private:
  static unsigned InFunc(void* Desc, unsigned char** Buf);
  static int OutFunc(void* Desc, unsigned char* Buf, unsigned Len);
  TZStreamRec FZRec;
  TStream* FSource = nullptr;
  TStream* FDest = nullptr;
  TByteArray FInBuf;
  TByteArray FWindow;
  std::exception_ptr FError;  // raised inside a call-back, passed on after zlib returns
};
