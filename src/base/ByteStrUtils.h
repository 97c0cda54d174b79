#pragma once
// Primitives under byte strings: code-point ordering of UTF-8 bytes (with and
// without case folding, against bytes or UTF-16 text), the name hashes, and
// integers as decimal bytes.
//
// The central promise is agreement: a name stored as UTF-8 bytes (in the
// system's 3+3-byte form or with 4-byte sequences) and the same name as a
// UTF-16 string compare equal and hash alike, with or without folding.
//
// Byte ranges are (start from 0, end exclusive), both clipped to the array.
// UTF-16 ranges are (Start from 1, below 1 taken as 1; Count clipped).
// Comparison results are negative, zero or positive; only the sign matters.
// All functions are pure and may run on any thread.

#include <cstdint>
#include <span>

#include "base/Types.h"

// Mixes one byte into a hash: H += B; H -= H rotated left by 13.
uint32_t AddHashByte(uint32_t H, uint8_t B);
// Mixes one code point as the bytes of its stored UTF-8 form: a code point
// beyond the BMP as its two surrogates, 3 bytes each. A value outside
// 0..10FFFF leaves H unchanged.
uint32_t AddCodePointHash(uint32_t H, int32_t C);
// Reads one code point at Pos (limited by the array end only) and advances
// Pos. Returns -1 for a malformed or missing character; an encoded high
// surrogate followed by an encoded low one is combined into one code point.
int32_t ReadUTF8CodePoint(std::span<const uint8_t> Bytes, int32_t& Pos);

// Writes the decimal text of N at Pos (below 0 taken as 0) when it fits
// before min(buffer size, Limit) and returns its length L; otherwise writes
// nothing and returns -L.
int32_t Num2TextBytes(int32_t N, std::span<uint8_t> Buf, int32_t Pos, int32_t Limit);

// Code-point order of two byte ranges; malformed characters read as -1, so
// they sort before every valid character and equal each other; a proper
// prefix sorts first.
int32_t CompareUTF8Bytes(std::span<const uint8_t> A, std::span<const uint8_t> B, int32_t AStart, int32_t AEnd,
                         int32_t BStart, int32_t BEnd);
// The same with case folding.
int32_t CompareUTF8BytesFoldCase(std::span<const uint8_t> A, std::span<const uint8_t> B, int32_t AStart, int32_t AEnd,
                                 int32_t BStart, int32_t BEnd);
// A byte range against a UTF-16 range (a valid surrogate pair counts as one
// code point, a lone surrogate as itself).
int32_t CompareUTF8BytesWithString(std::span<const uint8_t> A, int32_t AStart, int32_t AEnd, const String& S,
                                   int32_t Start, int32_t Count);
int32_t CompareUTF8BytesWithStringFoldCase(std::span<const uint8_t> A, int32_t AStart, int32_t AEnd, const String& S,
                                           int32_t Start, int32_t Count);

// Hash H continued over the raw bytes of the range.
uint32_t AddHash(uint32_t H, std::span<const uint8_t> Bytes, int32_t Start, int32_t End);
uint32_t GetHash(std::span<const uint8_t> Bytes, int32_t Start, int32_t End);
// GetHash of N's decimal text.
uint32_t GetNumHash(int32_t N);
// Hash of the code points of a UTF-8 range (malformed characters mix nothing).
uint32_t GetUTF8Hash(std::span<const uint8_t> Bytes, int32_t Start, int32_t End);
uint32_t GetUTF8HashFoldCase(std::span<const uint8_t> Bytes, int32_t Start, int32_t End);
// Hash of a UTF-16 range; equals GetUTF8Hash (GetUTF8HashFoldCase) of its
// UTF-8 form.
uint32_t GetStringHash(const String& S, int32_t Start, int32_t Count);
uint32_t GetStringHashFoldCase(const String& S, int32_t Start, int32_t Count);
