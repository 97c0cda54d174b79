#pragma once
// UTF-8 and UTF-16 conversion.
//
// The system's stored UTF-8 form encodes every UTF-16 code unit on its own (a
// character beyond the BMP becomes two 3-byte sequences, a lone surrogate one
// 3-byte sequence), so every UTF-16 string survives a round trip unchanged;
// readers also accept 4-byte sequences and turn them into surrogate pairs.
// Paths and texts handed to the operating system use standard UTF-8 instead:
// see StringToSysPath.
//
// Ranges: on a UTF-16 or 8-bit string `Start` counts from 1 (below 1 is taken
// as 1), on a byte array or unit array from 0 (below 0 is taken as 0); `Count`
// is clipped to what remains. A range with nothing left gives an empty result.
// No function throws or keeps state; all may run on any thread at once.

#include <climits>
#include <cstdint>
#include <span>

#include "base/Types.h"

enum TUTF8ScanResult { usr_Empty, usr_Ascii, usr_UTF8, usr_InvalidChar, usr_NotEnoughtData };

inline constexpr uint8_t UTF8_PREF[3] = {0xEF, 0xBB, 0xBF};  // UTF-8 byte-order mark
inline constexpr uint8_t UTF16_PREF[2] = {0xFF, 0xFE};       // UTF-16 little-endian byte-order mark
extern const TUTF8String UTF8Prefix;                         // the three bytes of UTF8_PREF

// Names from the system are bytes and need not be UTF-8. A byte B (80 to FF
// hex) that begins no well-formed character decodes to the lone low
// surrogate SysByteEscapeBase + B (DC80 to DCFF hex), which no valid text
// holds alone, and StringToSysPath writes it back as the byte B: every name
// survives the round trip, and never turns into another name.
inline constexpr char16_t SysByteEscapeBase = 0xDC00;
inline constexpr char16_t SysByteEscapeFirst = 0xDC80;
inline constexpr char16_t SysByteEscapeLast = 0xDCFF;

// Standard UTF-8 (4-byte sequences for surrogate pairs) for everything handed
// to the operating system. A lone surrogate of DC80 to DCFF hex becomes the
// byte it escapes (see SysByteEscapeBase), any other lone surrogate U+FFFD.
std::string StringToSysPath(const String& S);
// Decodes standard UTF-8 (also the system's 3+3-byte form of a surrogate
// pair) from the operating system; each byte of a malformed sequence (an
// encoded lone surrogate included) becomes its escape, so
// StringToSysPath(SysPathToString(B)) == B for every B without 3+3-byte
// pairs.
String SysPathToString(const std::string& S);

// Splits a code point of 10000 hex or more into a surrogate pair and returns
// true; otherwise High receives the code point itself and the result is false.
bool EncodeSurrogates(uint32_t Code, char16_t& High, char16_t& Low);

// Bytes the stored form needs for the string or range.
int UTF8Size(const String& S);
int UTF8SizeEx(const String& S, int Start, int Count);
// The same for units Start (from 0) to Start+Count-1 of a unit array.
int CharsUTF8Size(std::span<const char16_t> Chars, int Start, int Count);

TUTF8String WideStringToUTF8(const String& S);
TUTF8String WideStringToUTF8Ex(const String& S, int Start, int Count);
// Exactly the encoded bytes of the range.
TByteArray StringToUTF8(const String& S, int Start = 1, int Count = INT_MAX);

// Encodes units of the range into Buffer from Pos, never past min(buffer size,
// BufEnd), and never a partial sequence. Returns the units consumed (0 when
// Start is below 1 or Pos is negative) and leaves Pos after the last byte
// written, so a caller can continue with the next unit in another buffer.
int WideStringToUTF8B(const String& S, int Start, int Count, std::span<uint8_t> Buffer, int& Pos, int BufEnd);
// The same for a unit array; Start counts from 0 (below 0 gives 0).
int CharsToUTF8B(std::span<const char16_t> Chars, int Start, int Count, std::span<uint8_t> Buffer, int& Pos,
                 int BufEnd);

// Validates bytes Pos to min(EndPos, size)-1 and counts the UTF-16 units they
// decode to (a 4-byte sequence counts 2). Pos is advanced past complete
// characters only: after an error it names the first byte of the bad one, and
// UnitCount covers the characters before it. Overlong forms, encoded
// surrogates and values above 10FFFF hex are not rejected here; an overlong
// form or a value beyond Unicode counts one unit (it decodes to U+FFFD).
TUTF8ScanResult UTF8Scan(std::span<const uint8_t> Bytes, int& Pos, int& UnitCount, int EndPos);

// Decoders: empty for malformed or truncated input. An overlong form (C0 AF
// for "/") or a value beyond 10FFFF hex decodes to U+FFFD, never to the
// character it would spell.
String UTF8ToWideString(const TUTF8String& S);
String UTF8ToWideStringEx(const TUTF8String& S, int Start, int Count);
String UTF8ToWideStringB(std::span<const uint8_t> Bytes, int Start, int Count);
// False, with Result empty, for malformed or truncated input.
[[nodiscard]] bool UTF8ToWideStringBErr(std::span<const uint8_t> Bytes, int Start, int Count, String& Result);

// UTF-16 units the text decodes to, without validating: a stray byte counts
// one unit, a sequence cut by the end of the range still counts. A whole
// 4-byte sequence counts two units when it decodes to a character beyond the
// BMP and one when the decoders give U+FFFD for it (overlong, beyond 10FFFF
// hex).
int UTF8Length(const TUTF8String& S);
int UTF8LengthEx(const TUTF8String& S, int Start, int Count);
int UTF8LengthB(std::span<const uint8_t> Bytes, int Start, int Count);

// Whether a sequence of Len bytes (1 to 4) may stand for Code: the shortest
// form for the value, and no value beyond 10FFFF hex. Encoded surrogates are
// the stored form and pass. Decoders give U+FFFD for a sequence that fails.
inline bool IsUTF8CodeValid(uint32_t Code, int Len) {
  constexpr uint32_t Least[5] = {0, 0, 0x80, 0x800, 0x10000};
  return Len >= 1 && Len <= 4 && Code >= Least[Len] && Code <= 0x10FFFF;
}

// Length of the sequence the byte begins: 1, 2, 3, 4, or 0 for a continuation
// byte or F8-FF.
int UCharLen(uint8_t B);
// The code point at Pos (from 1); Pos moves past it. A byte that cannot
// begin a character, a sequence broken by a byte that is not a continuation
// byte (Pos stops at that byte) or cut by the end, an overlong form and a
// value beyond 10FFFF hex give U+FFFD. Pos never moves beyond Length+1; a
// Pos outside the string gives 0 and stays.
uint32_t UCharOrd(const std::string& S, int& Pos);

// The system 8-bit encoding is the stored UTF-8 form: these re-encode through
// UTF-16, so a 4-byte sequence comes back as two 3-byte sequences.
// UTF8ToSys gives the empty string for malformed input; SysToUTF8 turns each
// malformed sequence into U+FFFD.
std::string UTF8ToSys(const TUTF8String& S);
std::string UTF8ToSysEx(const TUTF8String& S, int Start, int Count);
TUTF8String SysToUTF8(const std::string& A);
TUTF8String SysToUTF8Ex(const std::string& A, int Start, int Count);

// Case mapping of the text (only the range for the Ex forms). ASCII letters are
// mapped byte by byte; from the first byte of 80 hex on, the rest is mapped by
// the full Unicode case mapping of WideUpperCase/WideLowerCase and may change
// length. A malformed rest is kept unchanged.
TUTF8String UTF8UpperCase(const TUTF8String& S);
TUTF8String UTF8UpperCaseEx(const TUTF8String& S, int Start, int Count);
TUTF8String UTF8LowerCase(const TUTF8String& S);
TUTF8String UTF8LowerCaseEx(const TUTF8String& S, int Start, int Count);
