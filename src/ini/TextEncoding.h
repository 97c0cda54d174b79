#pragma once
// Recognition of the encoding of undeclared text and block converters to
// UTF-16.
//
// A converter class is described by a static record (name, factory and the
// class-level recognition vote); converter instances are shared process-wide,
// one per class, created on first use and kept until shutdown. A reader that
// takes a converter sets its `OnRead` byte source; only one reader may use a
// converter class at a time. No locks: one thread at a time.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"

struct TTextPosition {
  int64_t CharPos = 0;   // UTF-16 code units delivered so far
  int64_t BytePos = 0;   // bytes consumed so far
  int32_t PendingLow = 0;  // 1 while the second unit of a surrogate pair is owed
};
inline constexpr TTextPosition NullTextPos{};

class TCommonConverter;

// A converter class: `Recognize` answers 0 (no), 1 (possible) or 2 (certain)
// for bytes Start..End-1.
struct TConverterClassRec {
  const char* Name;
  TCommonConverter* (*Create)();
  int32_t (*Recognize)(std::span<const uint8_t> Bytes, int32_t Start, int32_t End);
};
using TConverterClass = const TConverterClassRec*;

// Flags of the statistical UTF-16 test (the values of the Windows function).
enum : int32_t {
  IS_TEXT_UNICODE_ASCII16 = 0x0001,
  IS_TEXT_UNICODE_STATISTICS = 0x0002,
  IS_TEXT_UNICODE_CONTROLS = 0x0004,
  IS_TEXT_UNICODE_SIGNATURE = 0x0008,
  IS_TEXT_UNICODE_REVERSE_ASCII16 = 0x0010,
  IS_TEXT_UNICODE_REVERSE_STATISTICS = 0x0020,
  IS_TEXT_UNICODE_REVERSE_CONTROLS = 0x0040,
  IS_TEXT_UNICODE_REVERSE_SIGNATURE = 0x0080,
  IS_TEXT_UNICODE_ILLEGAL_CHARS = 0x0100,
  IS_TEXT_UNICODE_ODD_LENGTH = 0x0200,
  IS_TEXT_UNICODE_NULL_BYTES = 0x1000,
};

// Tells UTF-16 little- and big-endian text from 8-bit text. Zero bytes count
// as illegal characters, so UTF-16 is found only by its byte-order mark or
// when none of its characters has a zero byte. A Mask whose low eight bits
// are zero filters nothing.
int32_t IsTextUnicode(std::span<const uint8_t> Bytes, int32_t Start, int32_t Count, int32_t Mask);

class TCommonConverter : public TRefObject {
public:
  virtual TConverterClass GetClass() const = 0;
  virtual void Clear() = 0;
  virtual void Init(std::span<const uint8_t> Bytes, int32_t Start, int32_t Count) = 0;
  // Writes code units into Units from Filled while Filled < Limit (Limit is
  // clipped to the array); false when the bytes are not valid in the
  // encoding, with the position at the start of the bad sequence.
  virtual bool Convert(std::span<char16_t> Units, int32_t& Filled, int32_t Limit) = 0;
};

// Byte source: fills Buffer[Start..Start+Count) and returns the bytes read.
using TConverterReadEvent = std::function<int32_t(std::span<uint8_t> Buffer, int32_t Start, int32_t Count)>;

class TCustomConverter : public TCommonConverter {
public:
  static constexpr int32_t BufferSize = 32768;
  TCustomConverter() : Buffer(BufferSize) {}

  void Clear() override;
  void Init(std::span<const uint8_t>, int32_t, int32_t) override {}
  // Moves the unconverted bytes to the front and reads up to BufferSize more
  // behind them; returns the count read (0 without OnRead).
  virtual int32_t ReadNextBlock();

  TTextPosition Position;
  TConverterReadEvent OnRead;
  TByteArray Buffer;
  int32_t BufPos = 0;
  int32_t BufLen = 0;
};

class TUnicodeConverter : public TCustomConverter {
public:
  static const TConverterClassRec ClassRec;
  TConverterClass GetClass() const override { return &ClassRec; }
  bool Convert(std::span<char16_t> Units, int32_t& Filled, int32_t Limit) override;
};

class TBEConverter : public TCustomConverter {
public:
  static const TConverterClassRec ClassRec;
  TConverterClass GetClass() const override { return &ClassRec; }
  bool Convert(std::span<char16_t> Units, int32_t& Filled, int32_t Limit) override;
};

class TUTF8Converter : public TCustomConverter {
public:
  static const TConverterClassRec ClassRec;
  TConverterClass GetClass() const override { return &ClassRec; }
  bool Convert(std::span<char16_t> Units, int32_t& Filled, int32_t Limit) override;
};

// The registry of classes that the vote of RecognizeBuf asks.
class TRegisterConverter : public TRefObject {
public:
  // Appends; -1 when the class is already registered and included (an
  // excluded one is included again and its index returned).
  int32_t RegisterClass(TConverterClass Class);
  // Index, -1 when missing or excluded.
  int32_t FindClass(TConverterClass Class) const;
  virtual bool ExcludeClass(TConverterClass Class);
  virtual bool IncludeClass(TConverterClass Class);
  virtual void InclDeAll();
  TConverterClass GetItems(int32_t Index) const;
  int32_t GetCount() const { return int32_t(Classes.size()); }

  std::vector<TConverterClass> Classes;
  std::vector<bool> Excluded;
};

// The converter for the text (a shared instance, after Init) or nil.
TCommonConverter* RecognizeBuf(std::span<const uint8_t> Bytes, int32_t Start, int32_t Count);
// The vote over Classes (nil entries skipped): the first certain answer, else
// the first possible one, else nil.
TConverterClass RecognizeBufEx(std::span<const TConverterClass> Classes, std::span<const uint8_t> Bytes,
                               int32_t Start, int32_t Count);
// The shared instance of a class, made on first use.
TCommonConverter* GetConverterInstance(TConverterClass Class);

bool RegisterConverter(TConverterClass Class);
bool ExcludeConverter(TConverterClass Class);
bool IncludeConverter(TConverterClass Class);
bool IncludeAllConverter();
TRegisterConverter* GetConverterRegistry();

// The standard UTF-16 surrogate pair of a code point of 10000 hex or more.
void ExtractSurrogates(uint32_t Code, char16_t& High, char16_t& Low);
// Counts the units of the complete sequences from Pos up to End (limited to
// the array), leaving Pos before a sequence that would pass End; false on an
// invalid lead byte (Pos then names it).
bool GetUTF8Length(std::span<const uint8_t> Bytes, int32_t& Pos, int32_t End, int32_t& Units);
// Decodes the complete sequences from Pos up to End into Text (Pos ends after
// them). A following byte that is not a continuation byte ends its sequence
// early, Pos still moving by the full length. False when a lead byte is
// invalid (Pos then names it); a range ending inside a sequence is true with
// Pos before that sequence.
bool UTF8Bytes2WideString(std::span<const uint8_t> Bytes, int32_t& Pos, int32_t End, String& Text);
