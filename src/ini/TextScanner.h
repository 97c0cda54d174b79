#pragma once
// Byte-position scanners over text streams: the encoding is taken from the
// byte-order mark (UTF-8, UTF-16 in either order, else 8-bit text in the
// system's code page), positions are byte offsets in the stream, and
// GetTextLine cuts the text into lines. A scanner serves one thread.
//
// The character scanner of CharScanner.h carries the same class name; this
// one lives in the namespace qzTextScanner2.

#include <cstdint>
#include <functional>
#include <span>

#include "base/BasicTypes.h"
#include "base/ByteString.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Forward.h"

using TAsciiChars = TCodeSet;  // only codes below 128 are ever members
// CR and LF.
inline constexpr TAsciiChars LF{13, 10};

namespace qzTextScanner2 {

class TTextScanner : public TRefObject {
public:
  // Stores the values and reads nothing: call Reset before the first line.
  TTextScanner(TStream* AStream, bool AOwnsStream, int64_t AOrigin);

  virtual int64_t GetSrcPos() = 0;
  virtual void SetSrcPos(int64_t Pos) = 0;
  // Back to Origin; false for an empty text.
  virtual bool Reset() = 0;
  virtual bool ScanTo(const TAsciiChars& Chars) = 0;
  virtual bool ScanWhile(const TAsciiChars& Chars) = 0;
  // The text of Count bytes from Pos; the position does not change.
  virtual bool GetText(int64_t Pos, int32_t Count, String& Text) = 0;
  // The same in UTF-8.
  virtual bool GetTextU(int64_t Pos, int32_t Count, TUTF8String& Bytes);
  // The current character as an 8-bit code; 0 at the end.
  virtual uint8_t GetCharA() = 0;
  // Moves by Delta bytes; false (position kept) when that cannot be reached.
  virtual bool Move(int64_t Delta);

  // Seeks to Pos and reads up to Count bytes into Buffer[Start..]; minus the
  // missing distance when the stream ends before Pos.
  int32_t GetData(int64_t Pos, std::span<uint8_t> Buffer, int32_t Start, int32_t Count);
  // The text from Pos to the current position.
  String GetTextFrom(int64_t Pos);
  // Bytes one line end character takes (2 in UTF-16 text).
  virtual int32_t CharSize() const { return 1; }

  TStream* Stream = nullptr;
  bool OwnsStream = false;
  int64_t Origin = 0;
  bool Eof = false;
  bool Failed = false;
  String ErrorText;

protected:
  void Dispose() override;
  void SetError(const char* Message);
};

}  // namespace qzTextScanner2

class TBufferedScanner : public qzTextScanner2::TTextScanner {
public:
  using TTextScanner::TTextScanner;
  int64_t GetSrcPos() override { return BufStart + BufPos; }
  void SetSrcPos(int64_t Pos) override;
  bool Reset() override;
  bool GetText(int64_t Pos, int32_t Count, String& Text) override;
  virtual bool Bytes2WideString(std::span<const uint8_t> Bytes, int32_t Start, int32_t Count, String& Text) = 0;
  // At least 256; a new size keeps the position and drops the content.
  void SetBufferSize(int32_t Size);

  int64_t BufStart = 0;
  TByteArray Buffer;
  int32_t BufLen = 0;
  int32_t BufPos = 0;

protected:
  bool ReadBuffer(int64_t Pos);
  int32_t FBufferSize = 32768;
};

class TAnsiScanner : public TBufferedScanner {
public:
  using TBufferedScanner::TBufferedScanner;
  bool ScanTo(const TAsciiChars& Chars) override;
  bool ScanWhile(const TAsciiChars& Chars) override;
  bool Bytes2WideString(std::span<const uint8_t> Bytes, int32_t Start, int32_t Count, String& Text) override;
  uint8_t GetCharA() override;

private:
  template <bool Want>
  bool Scan(const TAsciiChars& Chars);
};

class TUTF8Scanner : public TAnsiScanner {
public:
  using TAnsiScanner::TAnsiScanner;
  bool Bytes2WideString(std::span<const uint8_t> Bytes, int32_t Start, int32_t Count, String& Text) override;
  // The bytes straight from the stream, unconverted.
  bool GetTextU(int64_t Pos, int32_t Count, TUTF8String& Bytes) override;
};

class TUTF16Scanner : public TBufferedScanner {
public:
  TUTF16Scanner(TStream* AStream, bool AOwnsStream, int64_t AOrigin, bool ABigEndian)
      : TBufferedScanner(AStream, AOwnsStream, AOrigin), BigEndian(ABigEndian) {}
  bool ScanTo(const TAsciiChars& Chars) override;
  bool ScanWhile(const TAsciiChars& Chars) override;
  bool Bytes2WideString(std::span<const uint8_t> Bytes, int32_t Start, int32_t Count, String& Text) override;
  uint8_t GetCharA() override;
  int32_t CharSize() const override { return 2; }

  bool BigEndian = false;

private:
  template <bool Want>
  bool Scan(const TAsciiChars& Chars);
};

// Stream, ownership flag -> scanner; the default reads the byte-order mark.
using TAllocTextReaderFunc = qzTextScanner2::TTextScanner* (*)(TStream* Stream, bool OwnsStream);
extern TAllocTextReaderFunc AllocTextReader;
qzTextScanner2::TTextScanner* AllocTextReaderByPrefix(TStream* Stream, bool OwnsStream);
// AllocTextReader for a non-nil stream; an owned stream is released when no
// scanner results.
qzTextScanner2::TTextScanner* AllocTextReaderFormStream(TStream* Stream, bool OwnsStream);

// The next line as a byte range; false when Eof or Failed is set.
bool GetTextLine(qzTextScanner2::TTextScanner* Scanner, int64_t& Pos, int32_t& Len);
// Line (Y, from 0) and byte column (X) of a byte position.
TPoint TextPosition2CarretPos(qzTextScanner2::TTextScanner* Scanner, int64_t Pos, bool Restore);
