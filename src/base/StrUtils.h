#pragma once
// Small parsing and formatting jobs on UTF-16 strings: scans with character
// sets, trims, brackets, numbered placeholders, number conversions, comma
// lists, GUID text, bounded substring search and replacement.
//
// Positions count from 1. "8-bit" strings are UTF-8 (the process's default
// code page) and are converted to UTF-16 where a result is UTF-16. Number
// text always uses '.' as the decimal point, whatever the locale.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/CharSet.h"
#include "base/Exception.h"
#include "base/Types.h"

VC_DECLARE_EXCEPTION(EConvertError, TCommonException);

inline constexpr char16_t SpaceChar = u' ';
inline constexpr TCharSet Spaces = TCharSet::Range(0, 32);

// First position from Pos (below 1 taken as 1) whose unit is not in Chars
// (ScanWhile) or is in Chars (ScanTo); length + 1 when the scan runs through.
int32_t ScanWhile(const String& S, const TCharSet& Chars, int32_t Pos);
int32_t ScanTo(const String& S, const TCharSet& Chars, int32_t Pos);
// The same within Pos..EndPos clipped to the string. Forwards a scan that runs
// through gives EndPos + 1; backwards it starts at EndPos and gives Pos - 1.
int32_t ScanWhileEx(const String& S, const TCharSet& Chars, int32_t Pos, int32_t EndPos,
                    bool Backward);
int32_t ScanToEx(const String& S, const TCharSet& Chars, int32_t Pos, int32_t EndPos,
                 bool Backward);

// First or last position of C; 0 when absent.
int32_t WStrScan(const String& S, char16_t C);
int32_t WStrRScan(const String& S, char16_t C);

bool IsDelimiter(const String& Delimiters, const String& S, int32_t Index);
// Last position whose unit occurs in Delimiters; 0 when none.
int32_t LastDelimiter(const String& Delimiters, const String& S);
int32_t LastDelimiter(const std::string& Delimiters, const std::string& S);

// Trim removes only blanks (20 hex); TrimLeft and TrimRight remove every unit
// up to 20 hex. TrimLength is the length without trailing units below 20 hex.
String Trim(const String& S);
String TrimLeft(const String& S);
String TrimRight(const String& S);
int32_t TrimLength(const String& S);

// S enclosed in C unless it is at least 2 units long and already starts and
// ends with C; RemoveBracket undoes exactly that.
String AddBracket(const String& S, char16_t C);
String RemoveBracket(const String& S, char16_t C);
String AddBracketA(const std::string& S, char C);
String RemoveBracketA(const std::string& S, char C);

// Replaces %1, %2, ... by the arguments. Inserted text is not scanned again;
// '%' followed by no digits is dropped and the next unit kept literally (so
// "%%" gives "%"); a placeholder without an argument disappears.
String FormatMsg(const String& Fmt, const TDynStringArray& Args);
String FormatMsgA(const std::string& Fmt, const std::vector<std::string>& Args);

// Integers: leading blanks and tabs, one sign, a base prefix ('$', "0x", 'x'
// hexadecimal, '&' octal, '%' binary), digits, up to a NUL unit; at most 64
// bits. StrToInt keeps the low 32 bits. Bad text raises EConvertError with the
// message "\"<text>\" is not a valid integer value".
int32_t StrToInt(const String& S);
int64_t StrToInt64(const String& S);
// Decimal text with '.', optional exponent, blanks around it allowed.
double StrToFloat(const String& S);
int32_t StrToIntDef(const String& S, int32_t Default);
int32_t StrToIntA(const std::string& S);
int64_t StrToInt64A(const std::string& S);
double StrToFloatA(const std::string& S);
int32_t StrToIntDefA(const std::string& S, int32_t Default);

// Optional '-' directly before a digit, then decimal digits, over the text
// without trailing control characters. 0 on success, else the position where
// reading stopped (1 for the empty text). The 32-bit value is left unchanged
// on failure; the 64-bit value is set to what was read.
int32_t WideVal(const String& S, int32_t& Value);
int32_t WideVal(const String& S, int64_t& Value);
int32_t WideVal(const String& S, double& Value);

// Comma-separated items, each trimmed of blanks and tabs, converted with
// StrToInt or StrToFloat; a bad item raises EConvertError.
TByteArray StrToByteArray(const String& S);
std::vector<int32_t> StrToIntArray(const String& S);
std::vector<float> StrToFloatArray(const String& S);

// Items are stored while Values has room (its current size) and counted
// regardless. ParseCommaInts gives minus the position of a bad character;
// ParseCommaDoubles a negative value for a bad item. Empty double items take
// Default.
int32_t ParseCommaInts(const String& S, std::vector<int32_t>& Values);
int32_t ParseCommaDoubles(const String& S, std::vector<double>& Values, double Default);
// Items with leading blanks and tabs skipped; the empty text is one empty item.
int32_t GetCommaList(const String& S, TDynStringArray& Items);

// ELF-style hash over the low 8 bits of each unit.
uint32_t GetHash(const String& S);

// True when S is a GUID in its braced text form; G may be partly filled otherwise.
bool Str2GUID(const String& S, TGUID& G);

// First (PosEx) or last (BackwardPos) position of Sub lying entirely within
// StartPos..EndPos; 0 when absent.
int32_t PosEx(const String& Sub, const String& S, int32_t StartPos = 1,
              int32_t EndPos = INT32_MAX);
int32_t BackwardPos(const String& Sub, const String& S, int32_t StartPos = 1,
                    int32_t EndPos = INT32_MAX);

// Every non-overlapping occurrence of OldPattern, left to right, replaced.
String StringReplace(const String& S, const String& OldPattern, const String& NewPattern,
                     bool IgnoreCase);

// A C0 control character, DEL or a C1 control character (U+0080 to U+009F,
// which terminals take as 8-bit escapes).
constexpr bool IsControlChar(char16_t C) { return C < 0x20 || (C >= 0x7F && C <= 0x9F); }
// The invisible characters that reorder or break a line on a terminal or
// in a viewer: the bidirectional marks, embeddings, overrides and isolates
// (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) and the line
// and paragraph separators (U+2028, U+2029). A name holding U+202E shows
// "clip\u202E4pm.exe" as "clipexe.mp4".
constexpr bool IsLayoutControlChar(char16_t C) {
  return C == 0x061C || C == 0x200E || C == 0x200F || C == 0x2028 || C == 0x2029 || (C >= 0x202A && C <= 0x202E) ||
         (C >= 0x2066 && C <= 0x2069);
}
// S with every control character written as an escape that shows it: "\n",
// "\r", "\t", "\x1B" for the other C0 ones and DEL, "\u0085" for C1,
// "\u202E" for the layout controls (IsLayoutControlChar); a surrogate
// without its partner as "\xE9" when it stands for a byte of a system name
// that is not UTF-8 (SysByteEscapeBase, a Latin-1 name say), else as
// "\uD800", so the text is valid UTF-8 wherever it is written; every other
// character as it is.
String EscapeControlChars(const String& S);
// S when it holds at most MaxChars units, else its first and last units
// around "…[N characters]…" (N those left out), about MaxChars in all: a
// name of megabytes in a line of a log or a message.
String ShortenMiddle(const String& S, size_t MaxChars);
