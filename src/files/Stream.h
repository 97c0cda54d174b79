#pragma once
// The system's own stream root.
//
// Every byte the system reads or writes goes through a `TStream`: files,
// memory blocks, windows onto other streams, compression layers, resource
// containers and the text readers. Streams are reference counted; `Free`
// drops one reference.
//
// Positions and sizes are signed 64-bit; a size of -1 means the stream cannot
// tell its length. `Read` and `Write` move at most `Count` bytes between the
// stream and `Buffer[Offset...]` and return how many were moved: a short
// transfer is reported by the result and never raises. The typed readers and
// writers need their full width and raise `EStreamReadError` /
// `EStreamWriteError` otherwise.
//
// Descendants that override `Read` or `Write` add
// `using TStream::Read; using TStream::Write;` so the short forms stay visible.
//
// Streams are not synchronised: one thread uses a stream at a time.

#include <cstdint>
#include <span>
#include <string>

#include "base/Exception.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Forward.h"

VC_DECLARE_EXCEPTION(EStreamError, TCommonException);
// A typed reader or a sized copy got fewer bytes than it needs.
VC_DECLARE_EXCEPTION(EStreamReadError, EStreamError);
// A write transferred fewer bytes than asked.
VC_DECLARE_EXCEPTION(EStreamWriteError, EStreamError);
// For users of streams that seek; nothing here raises it.
VC_DECLARE_EXCEPTION(EStreamSeekError, EStreamError);

class TStream : public TRefObject {
public:
  virtual int64_t GetPosition() = 0;
  virtual void SetPosition(int64_t P) = 0;
  // Size in bytes, -1 when the stream cannot tell.
  virtual int64_t GetSize() = 0;
  virtual void SetSize(int64_t S) = 0;
  // Bytes left: size minus position.
  virtual int64_t GetCount();
  // Makes this stream a copy of the whole of `Source` (from its start). The
  // source's position is restored and this stream ends at position 0, also
  // when a sized copy comes up short (EStreamError).
  virtual void Assign(TStream* Source);
  virtual void Clear();
  // Writes up to `Count` bytes read from `Source` at this stream's position;
  // stops quietly when the source runs dry. Returns the bytes copied.
  virtual int64_t Copy(TStream* Source, int64_t Count);
  // The caller keeps `Offset + Count` within `Buffer`.
  virtual int32_t Read(std::span<uint8_t> Buffer, int32_t Offset, int32_t Count) = 0;
  virtual int32_t Write(std::span<const uint8_t> Buffer, int32_t Offset, int32_t Count) = 0;

  int32_t Read(std::span<uint8_t> Buffer, int32_t Count) { return Read(Buffer, 0, Count); }
  int32_t Write(std::span<const uint8_t> Buffer, int32_t Count) { return Write(Buffer, 0, Count); }
  // Raw-memory forms of Read(Buffer, 0, Count) and Write(Buffer, 0, Count).
  int32_t ReadBuffer(void* Buf, int32_t Count);
  int32_t WriteBuffer(const void* Buf, int32_t Count);

  // Typed values; multi-byte values are little-endian unless named BE.
  uint8_t ReadByte();
  char ReadAnsiChar();
  bool ReadBoolean();  // any nonzero byte is true
  char16_t ReadWideChar();
  uint16_t ReadWord();
  uint16_t ReadWordBE();
  int16_t ReadSmallInt();
  int16_t ReadSmallIntBE();
  uint32_t ReadDWord();
  uint32_t ReadDWordBE();
  int32_t ReadInteger();
  int64_t ReadInt64();
  float ReadSingle();
  double ReadDouble();
  TGUID ReadGUID();

  void WriteByte(uint8_t V);
  void WriteAnsiChar(char V);
  void WriteBoolean(bool V);  // true is written as 1
  void WriteWideChar(char16_t V);
  void WriteWord(uint16_t V);
  void WriteWordBE(uint16_t V);
  void WriteSmallInt(int16_t V);
  void WriteDWord(uint32_t V);
  void WriteDWordBE(uint32_t V);
  void WriteInteger(int32_t V);
  void WriteInt64(int64_t V);
  void WriteSingle(float V);
  void WriteDouble(double V);
  void WriteGUID(const TGUID& V);

  // Bare character data, no length prefix. `Index` is 1-based (below 1 counts
  // as 1); the range is clipped to the string; nothing is written for an
  // empty range.
  void WriteAnsiString(const std::string& S);
  void WriteAnsiStringEx(const std::string& S, int32_t Index, int32_t Count);
  // UTF-16 code units, low byte first.
  void WriteWideString(const String& S);
  void WriteWideStringEx(const String& S, int32_t Index, int32_t Count);
  // Fill the existing string in place from the 1-based `Index` with up to
  // `Count` characters, never changing its length; stop at the first short
  // chunk. Return the characters stored.
  int32_t ReadAnsiChars(std::string& S, int32_t Index, int32_t Count);
  int32_t ReadWideChars(String& S, int32_t Index, int32_t Count);

protected:
  TStream() = default;

private:
  void ReadExact(void* Buf, int32_t N);
  void WriteExact(const void* Buf, int32_t N);
};

// Opening files as streams without knowing the file stream: both return a new
// reference or nil. `WriteFile` with `Replace` creates the file anew, without
// it keeps existing content; both results start at position 0. The defaults
// find no files; the file-stream module installs the real ones.
using TReadFileFunc = TStream* (*)(const String& FileName);
using TWriteFileFunc = TStream* (*)(const String& FileName, bool Replace);
extern TReadFileFunc ReadFile;
extern TWriteFileFunc WriteFile;

// Whole-file helpers over ReadFile/WriteFile; failures (including a file of
// 2 GiB or more, or any exception) give false, never raise.
[[nodiscard]] bool ReadBytesFromFile(const String& FileName, TByteArray& Bytes);
[[nodiscard]] bool WriteBytesToFile(const String& FileName, const TByteArray& Bytes);
