#pragma once
// Text files as UTF-8 bytes, and a small UTF-8 text buffer with a cursor.
//
// ReadTextData is the one decoder through which every INI file (projects,
// settings, presets, tasks, language files) is read: a UTF-8 or UTF-16LE
// byte-order mark decides the encoding; text without a mark is decoded
// sequence by sequence: well-formed UTF-8 sequences as UTF-8 and only the
// bytes that are not part of one as Windows-1252, so a legacy 8-bit file is
// never cut short at its first non-ASCII byte and one stray legacy byte in a
// UTF-8 file does not turn the rest into mojibake.
//
// TText holds UTF-8 bytes with a current position and an end and walks them
// line by line (CR, LF, CR LF and LF CR each end a line). Byte offsets count
// from 0; UTF-16 positions from 1.

#include <cstdint>

#include "base/ByteString.h"
#include "base/Types.h"
#include "files/Forward.h"

enum TReadTextResult { rtr_ReadError, rtr_DefaultCodePage, rtr_UTF16Pref, rtr_UTF8Pref };

// The code page ReadText uses: 0, the system's.
inline constexpr uint32_t DEFTEXTCODEPAGE = 0;
// The code page that keeps mark-less bytes exactly as read.
inline constexpr uint32_t CP_UTF8_TEXT = 65001;
// Largest text a reader accepts, exclusive (512 MiB).
inline constexpr int64_t MaxTextDataSize = 0x20000000;

// Reads from the stream's position to its end and delivers the text as UTF-8
// bytes (Data is replaced). A nil stream, a rest of 512 MiB or more (or a
// position past the end) and a short read give rtr_ReadError. Never raises.
TReadTextResult ReadTextData(TByteArray& Data, TStream* Stream, uint32_t CodePage);
// The same, delivering a byte string (no extra copy of the text).
TReadTextResult ReadTextBytes(TByteString& Data, TStream* Stream, uint32_t CodePage);
// Mark-less bytes as UTF-8 following the rule above (CodePage 65001 keeps
// them as they are).
TByteString DecodeTextBytes(const uint8_t* Bytes, int32_t Len, uint32_t CodePage);

struct TTextRange {
  int32_t Start = 0;
  int32_t Finish = 0;  // exclusive
};

inline TTextRange TextRange(int32_t Start, int32_t Finish) { return {Start, Finish}; }
inline int32_t RangeLen(const TTextRange& R) { return R.Finish - R.Start; }
inline constexpr TTextRange EMPTYRANGE{0, 0};

// A UTF-8 text with a current position (Range.Start) and an end
// (Range.Finish); 0 <= position <= end <= length of Data.
struct TText {
  TByteArray Data;
  TTextRange Range;

  // The byte at Index, or 0 at or beyond the end.
  uint8_t GetChar(int32_t Index) const;
  TByteString GetText(const TTextRange& R) const;
  String GetString(const TTextRange& R) const;
  void Clear();
  // Position clamped to 0 .. end.
  void SetPos(int32_t P);
  // Takes the bytes; end = min(length, Size) when Size >= 1, else 0.
  void Init(TByteArray AData, int32_t Pos, int32_t Size);
  void SetByteString(const TByteString& S, int32_t Start, int32_t Count);
  void SetString(const String& S, int32_t Start, int32_t Count);
  // The line at the position (without its break) and moves past the break;
  // false at the end.
  bool NextLine(TTextRange& R);
  // Column (x) and line (y) of the position, both from 0.
  void CarretPos(int32_t& X, int32_t& Y) const;
  // Moves to the first byte not in (ScanWhile) or in (ScanTo) Set; false
  // when the end is reached first.
  bool ScanWhile(const TCodeSet& Set);
  bool ScanTo(const TCodeSet& Set);
  // The bytes of R against S (0 for an empty R and an empty S; -1 for an
  // empty R and any other S).
  int32_t CmpString(const TTextRange& R, const String& S, bool IgnoreCase) const;
  // Replaces the bytes of R by S; the position and the end move with the text
  // after R.
  void InDel(const TTextRange& R, const TByteString& S);
  void InDelString(const TTextRange& R, const String& S);
};

// ReadTextData with DEFTEXTCODEPAGE into Text (cleared on failure); releases
// the stream when FreeStream is true.
[[nodiscard]] bool ReadText(TText& Text, TStream* Stream, bool FreeStream);
// ReadText over the file; a missing file gives false and an empty text.
[[nodiscard]] bool ReadTextFromFile(TText& Text, const String& FileName);
