#pragma once
// The stream interface of the ZIP reader and writer.
//
// The ZIP classes move all their bytes through `TZipIOStream`, a plain
// seekable byte stream owned by whoever created it (freed with `delete`, not
// reference counted). A concrete stream supplies Read, Write, Seek and
// SetSize; the rest is built on them. System streams reach the ZIP classes
// through `TStreamBridge`. Positions and sizes are 64-bit.

#include <cstdint>

#include "files/Stream.h"

enum class TSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };

class TZipIOStream {
public:
  virtual ~TZipIOStream() = default;

  // Move at most Count bytes; return how many moved (a short count is not an error).
  virtual int32_t Read(void* Buffer, int32_t Count) = 0;
  virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
  // Returns the new position.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
  virtual void SetSize(int64_t NewSize) = 0;

  // Exactly Count bytes, else EStreamReadError / EStreamWriteError.
  void ReadBuffer(void* Buffer, int32_t Count);
  void WriteBuffer(const void* Buffer, int32_t Count);

  int64_t GetPosition() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t P) { Seek(P, TSeekOrigin::soBeginning); }
  // The end position; the current position is kept.
  virtual int64_t GetSize();

  // Copies Count bytes from Source's current position, or, when Count is 0,
  // the whole of Source from its start. A short source raises
  // EStreamReadError. Returns the bytes copied.
  int64_t CopyFrom(TZipIOStream* Source, int64_t Count);

protected:
  TZipIOStream() = default;
  TZipIOStream(const TZipIOStream&) = delete;
  TZipIOStream& operator=(const TZipIOStream&) = delete;
};
