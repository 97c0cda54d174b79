#pragma once
// Readers that turn a byte stream into UTF-16 code units.
//
// `TTextReader` is the abstract character source of the character scanner
// (CharScanner.h). The stream readers pick a shared converter for the stream
// (TextEncoding.h), deliver blocks of code units with a running character
// and byte position, and switch converters when the text turns out not to be
// in the encoding first recognised. Converters are shared per class, so only
// one reader may use a given converter class at a time. No locks.

#include <cstdint>
#include <functional>
#include <span>

#include "base/RefObject.h"
#include "base/Types.h"
#include "files/Forward.h"
#include "ini/TextEncoding.h"

class TTextReader : public TRefObject {
public:
  // Back to the start; false when the source is empty.
  virtual bool Reset() = 0;
  // Fills Text from the 1-based Start with up to Count characters (never
  // past its length); returns how many.
  virtual int32_t ReadEx(String& Text, int32_t Start, int32_t Count) = 0;
  virtual void Skip(int32_t Count) = 0;
  virtual void StorePosition(int64_t& ID) = 0;
  virtual bool RestorePosition(int64_t ID) = 0;
  virtual int64_t PosID2Position(int64_t ID) = 0;
  int32_t Read(String& Text, int32_t Count) { return ReadEx(Text, 1, Count); }

  bool Eof = false;
};

// Stream, its position and its size, after each read.
using TReaderProgressEvent = std::function<void(TStream* Stream, int64_t Position, int64_t Size)>;

class TCustomReader : public TRefObject {
public:
  virtual void SetPosition(const TTextPosition& APosition) = 0;
  // Clears the converter and forgets it; zeroes Position.
  virtual void Clear();
  // Positions the reader at a character index by decoding; true when reached.
  virtual bool MoveToPos(int64_t CharIndex) = 0;
  // Decodes into Units from Filled up to Limit; false only when the text
  // cannot be decoded by any converter from the bad byte on.
  virtual bool ReadNext(std::span<char16_t> Units, int32_t& Filled, int32_t Limit);
  virtual int32_t ReadBytes(std::span<uint8_t> Buffer, int32_t Start, int32_t Count) = 0;
  // The converter for the text at the current position, or nil.
  virtual TCommonConverter* Recognize() = 0;
  // Takes Converter (not owned: shared process-wide), points its byte source
  // at this reader and sets the position; false for nil.
  bool SetConverter(TCommonConverter* AConverter, const TTextPosition& APosition);

  TTextPosition Position;
  TReaderProgressEvent OnProgress;
  TCommonConverter* Converter = nullptr;

protected:
  void Dispose() override;
};

class TStreamReader : public TCustomReader {
public:
  // Clears the reader and takes the stream (not owned).
  void SetStream(TStream* AStream);
  void SetPosition(const TTextPosition& APosition) override;
  void Clear() override;
  bool MoveToPos(int64_t CharIndex) override;
  int32_t ReadBytes(std::span<uint8_t> Buffer, int32_t Start, int32_t Count) override;
  // Reads up to 512 bytes at the stream's position and restores it.
  TCommonConverter* Recognize() override;

  TStream* Stream = nullptr;
};

// A stream reader cut into lines; set up like TStreamReader.
class TLineReader : public TStreamReader {
public:
  static constexpr int32_t BufferSize = 65536;
  TLineReader() : Buffer(BufferSize) {}
  void Clear() override;
  // Moves unread units to the front and decodes behind them; true when the
  // buffer holds units.
  bool ReadBuf();
  // The next line without its line end (CR LF and LF CR are one line end);
  // false only when no text is left.
  bool ReadWideString(String& Line);
  // Skips up to Count units; returns how many.
  int32_t Skip(int32_t Count);

  std::vector<char16_t> Buffer;
  int32_t BufPos = 0;
  int32_t BufLen = 0;
};
