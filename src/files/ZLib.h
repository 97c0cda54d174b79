#pragma once
// The binding to the system's zlib and what the compression streams share.
//
// The stream record `TZStreamRec` has the layout of zlib's own record on a
// 64-bit system (112 bytes), so it is handed to zlib as it is; callers that
// drive zlib themselves (image codecs) fill its input and output fields. Every
// init call passes the version text "1.2.3" and the record size; zlib accepts
// any 1.x version text. A record is zero-filled before each init so zlib's
// default allocator is used.
//
// Failures of zlib raise EZCompressionError or EZDecompressionError with
// zlib's text for the code ("data error", "buffer error", ...). Both derive
// from EZLibError, which derives from the system-wide Exception, not from
// TCommonException.

#include <cstdint>
#include <functional>

#include "base/ByteString.h"
#include "base/Exception.h"
#include "files/Stream.h"

VC_DECLARE_EXCEPTION(EZLibError, Exception);
VC_DECLARE_EXCEPTION(EZCompressionError, EZLibError);
VC_DECLARE_EXCEPTION(EZDecompressionError, EZLibError);

// The text of the exceptions for an operation a stream kind does not support.
inline constexpr char16_t kInvalidZStreamOperation[] = u"Invalid ZStream operation!";

struct TZStreamRec {
  const uint8_t* next_in = nullptr;
  uint32_t avail_in = 0;
  unsigned long total_in = 0;
  uint8_t* next_out = nullptr;
  uint32_t avail_out = 0;
  unsigned long total_out = 0;
  const char* msg = nullptr;
  void* state = nullptr;
  void* zalloc = nullptr;
  void* zfree = nullptr;
  void* opaque = nullptr;
  int32_t data_type = 0;
  unsigned long adler = 0;
  unsigned long reserved = 0;
};

// zlib's flush values and return codes used by the system.
inline constexpr int32_t kZNoFlush = 0;
inline constexpr int32_t kZSyncFlush = 2;
inline constexpr int32_t kZFinish = 4;
inline constexpr int32_t kZOk = 0;
inline constexpr int32_t kZStreamEnd = 1;
inline constexpr int32_t kZNeedDict = 2;
inline constexpr int32_t kZStreamError = -2;
inline constexpr int32_t kZDataError = -3;
inline constexpr int32_t kZMemError = -4;
inline constexpr int32_t kZBufError = -5;
inline constexpr int32_t kZDeflated = 8;

enum TZCompressionLevel : uint8_t { zcNone, zcFastest, zcDefault, zcMax };
// zlib levels of the compression levels: 0, 1, -1 (zlib's default), 9.
extern const int32_t ZLevels[4];

// The version text handed to zlib ("1.2.3"), zero-terminated, alive for the
// whole program.
const char* ZLibVersionText();
TByteString ZLibVersion();
// zlib's text for a return code (2 to -6); empty for 0 and unknown codes.
String ZErrorText(int32_t Code);
// Return Code when it is 0 or positive; raise with zlib's text otherwise.
int32_t ZCompressCheck(int32_t Code);
int32_t ZDecompressCheck(int32_t Code);
// ZDecompressCheck for the result of Inflate, which also cannot go on when
// zlib asks for a dictionary: none is ever given ("need dictionary").
int32_t ZInflateCheck(int32_t Code);
void MoveI32(const void* Source, void* Dest, int32_t Count);
// Writes compressed output: all Count bytes reach Dest, else
// EStreamWriteError (a short write is never taken for success).
void ZWriteOut(TStream* Dest, const void* Data, int32_t Count);
// zlib's worst-case compressed size of N bytes.
int64_t ZCompressBound(int64_t N);

// Call-back types of the inflate-back interface (same as zlib's).
using TZInFunc = unsigned (*)(void* Desc, unsigned char** Buf);
using TZOutFunc = int (*)(void* Desc, unsigned char* Buf, unsigned Len);

// The binding: each passes its arguments to the zlib function of that name.
int32_t Deflate(TZStreamRec& Strm, int32_t Flush);
int32_t DeflateEnd(TZStreamRec& Strm);
int32_t DeflateInit_(TZStreamRec& Strm, int32_t Level, const char* Version, int32_t RecSize);
int32_t DeflateInit2_(TZStreamRec& Strm, int32_t Level, int32_t Method, int32_t WindowBits, int32_t MemLevel,
                      int32_t Strategy, const char* Version, int32_t RecSize);
int32_t Inflate(TZStreamRec& Strm, int32_t Flush);
int32_t InflateEnd(TZStreamRec& Strm);
int32_t InflateReset(TZStreamRec& Strm);
int32_t InflateInit_(TZStreamRec& Strm, const char* Version, int32_t RecSize);
int32_t InflateInit2_(TZStreamRec& Strm, int32_t WindowBits, const char* Version, int32_t RecSize);
int32_t InflateBackInit_(TZStreamRec& Strm, int32_t WindowBits, uint8_t* Window, const char* Version,
                         int32_t RecSize);
int32_t InflateBack(TZStreamRec& Strm, TZInFunc In, void* InDesc, TZOutFunc Out, void* OutDesc);
int32_t InflateBackEnd(TZStreamRec& Strm);

// Convenience forms with the version text and record size; they zero-fill
// the record first.
int32_t DeflateInit(TZStreamRec& Strm, int32_t Level);
int32_t DeflateInit2(TZStreamRec& Strm, int32_t Level, int32_t Method, int32_t WindowBits, int32_t MemLevel,
                     int32_t Strategy);
int32_t InflateInit(TZStreamRec& Strm);
int32_t InflateInit2(TZStreamRec& Strm, int32_t WindowBits);

// Called with the reporting stream.
using TStreamEvent = std::function<void(TStream* Sender)>;

// Common base of the compression and decompression streams. `Stream` is the
// wrapped stream (not owned): the source of a decompression stream, the
// destination of a compression stream. The object remembers where it left
// the wrapped stream (StreamPos) and moves it back there when someone else
// moved it, so several readers can share one stream.
class TCustomZStream : public TStream {
public:
  TStreamEvent OnProgress;

protected:
  static constexpr int32_t kBufferSize = 65536;

  explicit TCustomZStream(TStream* Stream);
  virtual void DoProgress();

  TStream* FStream;
  int64_t FStreamPos;
  int64_t FStartPos;
  TZStreamRec FZRec;
  uint8_t FBuffer[kBufferSize];
};
