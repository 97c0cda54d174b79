#pragma once
// Text savers: the output side of the INI writer.
//
// A saver owns a byte buffer (Used of Capacity bytes filled). Writers append
// through the Write... operations; whenever the buffer is full the saver's
// NeedSpace makes room: the stream saver flushes the buffer to its stream,
// the byte saver grows it. TValueTextSaver escapes everything it is given so
// that a whole INI text fits into one value line ('\' doubled, line ends
// written as '\' 'n').
//
// Stream errors raised by the stream pass through the Write operations and
// Close to the caller. Releasing a saver calls Close too (the stream saver
// flushes) but never raises: a failure there is lost, so callers that must
// know call Close first.

#include <cstdint>

#include "base/ByteString.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Forward.h"
#include "ini/Forward.h"

class TTextSaver : public TRefObject {
public:
  // Makes room in Buffer: afterwards Used < Capacity.
  virtual void NeedSpace() = 0;
  virtual void Close() {}
  // Asks Writer to write itself into this saver.
  virtual void Assign(TTextWriter* Writer);
  // The UTF-8 byte-order mark.
  virtual void WritePrefix();
  virtual void WriteSpaces(int32_t Count);
  // A UTF-16 range (Start from 1, clipped) as UTF-8.
  virtual void WriteString(const String& Text, int32_t Start = 1, int32_t Count = INT32_MAX);
  virtual void WriteLine(const String& Text);
  // CR LF.
  virtual void WriteLF();
  // A clipped byte range.
  virtual void WriteBytes(const TByteString& Bytes, int32_t Start = 0, int32_t Count = INT32_MAX);

  // Raw append used by the writers above.
  void WriteRaw(const uint8_t* P, int32_t Len);

  const uint8_t* GetBuffer() const { return Buffer.data(); }
  int32_t GetUsed() const { return Used; }

protected:
  void Dispose() override;

  TByteArray Buffer;
  int32_t Used = 0;
  int32_t Capacity = 0;
};

// Writes through a 32768-byte buffer into a stream.
class TStreamTextSaver : public TTextSaver {
public:
  // OwnsStream takes effect only for a non-nil stream.
  TStreamTextSaver(TStream* AStream, bool AOwnsStream);
  void NeedSpace() override;
  // Flushes; then releases the stream when owned and forgets it.
  void Close() override;
  void FlushBuffer();

private:
  TStream* Stream = nullptr;
  bool OwnsStream = false;
};

// Collects everything in memory; after Close the buffer holds exactly the
// bytes written.
class TBytesTextSaver : public TTextSaver {
public:
  void NeedSpace() override;
  void Close() override;
  // The bytes written so far.
  TByteString GetBytes() const;
  // Empties the saver for the next text, keeping its buffer.
  void Reset();
};

// Escapes INI text into one value: '\' doubled, CR LF written as '\' 'n'.
class TValueTextSaver : public TBytesTextSaver {
public:
  void WriteString(const String& Text, int32_t Start = 1, int32_t Count = INT32_MAX) override;
  void WriteLF() override;
  void WriteBytes(const TByteString& Bytes, int32_t Start = 0, int32_t Count = INT32_MAX) override;
  // Writes bytes unescaped.
  void WriteBytesOld(const TByteString& Bytes, int32_t Start = 0, int32_t Count = INT32_MAX);
};
