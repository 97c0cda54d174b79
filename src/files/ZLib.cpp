#include "files/ZLib.h"

#include <zlib.h>

#include <cstddef>
#include <cstring>

// The record is handed to zlib as its own; the layouts must agree.
static_assert(sizeof(TZStreamRec) == sizeof(z_stream));
static_assert(offsetof(TZStreamRec, avail_in) == offsetof(z_stream, avail_in));
static_assert(offsetof(TZStreamRec, total_in) == offsetof(z_stream, total_in));
static_assert(offsetof(TZStreamRec, next_out) == offsetof(z_stream, next_out));
static_assert(offsetof(TZStreamRec, avail_out) == offsetof(z_stream, avail_out));
static_assert(offsetof(TZStreamRec, total_out) == offsetof(z_stream, total_out));
static_assert(offsetof(TZStreamRec, msg) == offsetof(z_stream, msg));
static_assert(offsetof(TZStreamRec, state) == offsetof(z_stream, state));
static_assert(offsetof(TZStreamRec, zalloc) == offsetof(z_stream, zalloc));
static_assert(offsetof(TZStreamRec, opaque) == offsetof(z_stream, opaque));
static_assert(offsetof(TZStreamRec, data_type) == offsetof(z_stream, data_type));
static_assert(offsetof(TZStreamRec, adler) == offsetof(z_stream, adler));
static_assert(offsetof(TZStreamRec, reserved) == offsetof(z_stream, reserved));
static_assert(kZNoFlush == Z_NO_FLUSH && kZSyncFlush == Z_SYNC_FLUSH && kZFinish == Z_FINISH);
static_assert(kZStreamEnd == Z_STREAM_END && kZBufError == Z_BUF_ERROR && kZDataError == Z_DATA_ERROR);

namespace {

constexpr char kVersion[] = "1.2.3";
constexpr int32_t kRecSize = int32_t(sizeof(TZStreamRec));

z_stream* Z(TZStreamRec& Strm) { return reinterpret_cast<z_stream*>(&Strm); }

}  // namespace

const int32_t ZLevels[4] = {0, 1, -1, 9};

const char* ZLibVersionText() { return kVersion; }

TByteString ZLibVersion() { return Data2ByteString(kVersion); }

String ZErrorText(int32_t Code) {
  switch (Code) {
    case 2: return u"need dictionary";
    case 1: return u"stream end";
    case -1: return u"file error";
    case -2: return u"stream error";
    case -3: return u"data error";
    case -4: return u"insufficient memory";
    case -5: return u"buffer error";
    case -6: return u"incompatible version";
    default: return {};
  }
}

int32_t ZCompressCheck(int32_t Code) {
  if (Code < 0) throw EZCompressionError(ZErrorText(Code));
  return Code;
}

int32_t ZDecompressCheck(int32_t Code) {
  if (Code < 0) throw EZDecompressionError(ZErrorText(Code));
  return Code;
}

int32_t ZInflateCheck(int32_t Code) {
  if (Code == kZNeedDict) throw EZDecompressionError(ZErrorText(Code));
  return ZDecompressCheck(Code);
}

void MoveI32(const void* Source, void* Dest, int32_t Count) {
  if (Count > 0) std::memmove(Dest, Source, size_t(Count));
}

void ZWriteOut(TStream* Dest, const void* Data, int32_t Count) {
  if (Count > 0 && Dest->WriteBuffer(Data, Count) != Count) throw EStreamWriteError();
}

int64_t ZCompressBound(int64_t N) { return N + N / 4096 + N / 16384 + 11; }

int32_t Deflate(TZStreamRec& Strm, int32_t Flush) { return deflate(Z(Strm), Flush); }
int32_t DeflateEnd(TZStreamRec& Strm) { return deflateEnd(Z(Strm)); }
int32_t DeflateInit_(TZStreamRec& Strm, int32_t Level, const char* Version, int32_t RecSize) {
  return deflateInit_(Z(Strm), Level, Version, RecSize);
}
int32_t DeflateInit2_(TZStreamRec& Strm, int32_t Level, int32_t Method, int32_t WindowBits, int32_t MemLevel,
                      int32_t Strategy, const char* Version, int32_t RecSize) {
  return deflateInit2_(Z(Strm), Level, Method, WindowBits, MemLevel, Strategy, Version, RecSize);
}
int32_t Inflate(TZStreamRec& Strm, int32_t Flush) { return inflate(Z(Strm), Flush); }
int32_t InflateEnd(TZStreamRec& Strm) { return inflateEnd(Z(Strm)); }
int32_t InflateReset(TZStreamRec& Strm) { return inflateReset(Z(Strm)); }
int32_t InflateInit_(TZStreamRec& Strm, const char* Version, int32_t RecSize) {
  return inflateInit_(Z(Strm), Version, RecSize);
}
int32_t InflateInit2_(TZStreamRec& Strm, int32_t WindowBits, const char* Version, int32_t RecSize) {
  return inflateInit2_(Z(Strm), WindowBits, Version, RecSize);
}
int32_t InflateBackInit_(TZStreamRec& Strm, int32_t WindowBits, uint8_t* Window, const char* Version,
                         int32_t RecSize) {
  return inflateBackInit_(Z(Strm), WindowBits, Window, Version, RecSize);
}
int32_t InflateBack(TZStreamRec& Strm, TZInFunc In, void* InDesc, TZOutFunc Out, void* OutDesc) {
  return inflateBack(Z(Strm), reinterpret_cast<in_func>(In), InDesc, Out, OutDesc);
}
int32_t InflateBackEnd(TZStreamRec& Strm) { return inflateBackEnd(Z(Strm)); }

int32_t DeflateInit(TZStreamRec& Strm, int32_t Level) {
  Strm = TZStreamRec{};
  return DeflateInit_(Strm, Level, kVersion, kRecSize);
}
int32_t DeflateInit2(TZStreamRec& Strm, int32_t Level, int32_t Method, int32_t WindowBits, int32_t MemLevel,
                     int32_t Strategy) {
  Strm = TZStreamRec{};
  return DeflateInit2_(Strm, Level, Method, WindowBits, MemLevel, Strategy, kVersion, kRecSize);
}
int32_t InflateInit(TZStreamRec& Strm) {
  Strm = TZStreamRec{};
  return InflateInit_(Strm, kVersion, kRecSize);
}
int32_t InflateInit2(TZStreamRec& Strm, int32_t WindowBits) {
  Strm = TZStreamRec{};
  return InflateInit2_(Strm, WindowBits, kVersion, kRecSize);
}

TCustomZStream::TCustomZStream(TStream* Stream)
    : FStream(Stream), FStreamPos(Stream->GetPosition()), FStartPos(FStreamPos) {}

void TCustomZStream::DoProgress() {
  if (OnProgress) OnProgress(this);
}
