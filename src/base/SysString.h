#pragma once
// System string services: comparison, case mapping, the system 8-bit encoding
// and file-system representations.
//
// The system 8-bit encoding is the stored UTF-8 form of UTF8.h (each UTF-16
// unit on its own), whatever code page a caller names. Comparison and case
// mapping follow Unicode: comparison treats canonically equivalent sequences
// as equal (precomposed é equals e + combining acute) and uses no locale
// collation; case mapping is the full mapping under the neutral locale, so the
// result may be longer than its source (ß upper-cases to SS).
//
// UTF-16 positions count from 1, byte positions from 0; ranges are clipped.
// No function throws; all may run on any thread at once.

#include <climits>
#include <cstdint>
#include <span>

#include "base/Types.h"

// Order of two strings or ranges: -1, 0 or 1.
int CompareString(const String& S1, const String& S2, bool IgnoreCase);
// The first Len1 units of S1 against the first Len2 units of S2.
int CompareString(const String& S1, int Len1, const String& S2, int Len2, bool IgnoreCase);
int CompareString(const String& S1, int Start1, int Len1, const String& S2, int Start2, int Len2,
                  bool IgnoreCase);
// The same for 8-bit strings in the system encoding, decoded first.
int CompareStringA(const std::string& S1, const std::string& S2, bool IgnoreCase);
int CompareStringA(const std::string& S1, int Len1, const std::string& S2, int Len2, bool IgnoreCase);
int CompareStringA(const std::string& S1, int Start1, int Len1, const std::string& S2, int Start2, int Len2,
                   bool IgnoreCase);

// The string, its first Len units, or its range, in upper or lower case; only
// that part is returned.
String WideUpperCase(const String& S);
String WideUpperCase(const String& S, int Len);
String WideUpperCase(const String& S, int Start, int Count);
String WideLowerCase(const String& S);
String WideLowerCase(const String& S, int Len);
String WideLowerCase(const String& S, int Start, int Count);
// The full case mapping of a range; WideUpperCase and WideLowerCase go here.
String MacUpperCase(const String& S, int Start, int Count);
String MacLowerCase(const String& S, int Start, int Count);

// UTF-16 <-> the system 8-bit encoding.
std::string WideToSys(const String& S);
std::string WideToSysEx(const String& S, int Start, int Count);
String SysToWide(const std::string& A);
String SysToWideEx(const std::string& A, int Start, int Count);
std::string String2OEM(const String& S);
String OEM2String(const std::string& A);

// Every string the system holds is Unicode.
bool IsStringUnicode(const String& S);
bool IsStringUnicode(const String& S, int Start, int Count);

// The UTF-16 range (Start from 1) in the stored UTF-8 form; CodePage is ignored.
TByteArray EncodeString(const String& S, int Start = 1, int Count = INT_MAX,
                        uint32_t CodePage = 0);
// UTF-16 text of the bytes of a range (Start from 0); CodePage is ignored.
// Nothing is dropped and nothing malformed gets through: a byte that cannot
// begin a character (80-BF, F8-FF), a sequence broken by a byte that is not a
// continuation byte or cut by the end of the range, an overlong form and a
// value beyond 10FFFF hex each give U+FFFD, and decoding goes on after it.
String DecodeString(std::span<const uint8_t> Bytes, int Start = 0, int Count = INT_MAX,
                    uint32_t CodePage = 0);

// Standard UTF-8 (4-byte sequences beyond the BMP). MacWideToUTF8 stops
// before the first unpaired surrogate; MacUTF8ToWide (Start from 1) gives the
// empty string for bytes that are not strict UTF-8.
std::string MacWideToUTF8(const String& S);
std::string MacWideToUTF8(const String& S, int Start, int Count);
String MacUTF8ToWide(const std::string& A);
String MacUTF8ToWide(const std::string& A, int Start, int Count);

// The UTF-16 path of a file-system representation: the range (Start from 0)
// up to its first 0 byte. Names are taken as stored; nothing is composed, so
// StringToPosix gives back the same bytes.
String PosixToString(std::span<const uint8_t> Bytes, int Start, int Count);
String PosixToString(std::span<const char> Chars, int Start, int Count);
String PosixToString(const std::string& A);
// The file-system representation of a path, always ending in a 0 byte (a
// single 0 byte for the empty path).
std::string StringToPosix(const String& S);
