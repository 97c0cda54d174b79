#pragma once
// Small pieces shared by the text modules (UTF-8 conversion, system strings,
// byte-string primitives, case folding): clipping of (Start, Count) ranges,
// surrogate tests, and the UTF-8 bytes of one code point or code unit.
// Internal to src/base; not part of any module's interface.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/UTF8.h"

// A range inside a sequence: Off counts from 0; Len is 0 when nothing is left.
struct TClippedRange {
  std::size_t Off = 0;
  std::size_t Len = 0;
};

// Start counts from 0 (below 0 taken as 0); Count is clipped to what remains.
inline TClippedRange ClipFrom0(std::size_t Length, int64_t Start, int64_t Count) {
  if (Start < 0) Start = 0;
  const std::size_t Off = std::size_t(Start);
  if (Count <= 0 || Off >= Length) return {};
  return {Off, std::min<std::size_t>(std::size_t(Count), Length - Off)};
}

// Start counts from 1 (below 1 taken as 1); Count is clipped to what remains.
inline TClippedRange ClipFrom1(std::size_t Length, int64_t Start, int64_t Count) {
  return ClipFrom0(Length, Start < 1 ? 0 : Start - 1, Count);
}

// The tests take any integer; negative values (a failed read) are neither.
inline bool IsHighSurrogate(int64_t U) { return U >= 0xD800 && U <= 0xDBFF; }
inline bool IsLowSurrogate(int64_t U) { return U >= 0xDC00 && U <= 0xDFFF; }
inline int32_t CombineSurrogates(int64_t High, int64_t Low) {
  return int32_t(0x10000 + ((High - 0xD800) << 10) + (Low - 0xDC00));
}

// For a lead byte C0-F7: how many continuation bytes follow it (1 to 3), with
// the lead's payload bits in Value; 0 for any other byte.
inline int UTF8LeadExtra(uint8_t Lead, uint32_t& Value) {
  if (Lead < 0xC0) return 0;
  if (Lead < 0xE0) return Value = Lead & 0x1F, 1;
  if (Lead < 0xF0) return Value = Lead & 0x0F, 2;
  if (Lead < 0xF8) return Value = Lead & 0x07, 3;
  return 0;
}

// Decodes the sequence at P[I] (I < N) and moves I past it. Anything that is
// not a sound sequence gives U+FFFD: a byte that cannot begin one (I moves
// one byte), a missing continuation byte or the end of the range (I stops
// there), an overlong form or a value beyond 10FFFF hex (I moves past it).
inline uint32_t NextUTF8Code(const uint8_t* P, std::size_t N, std::size_t& I) {
  const uint8_t B = P[I++];
  if (B < 0x80) return B;
  uint32_t V = 0;
  const int Extra = UTF8LeadExtra(B, V);
  if (Extra == 0) return 0xFFFD;
  for (int K = 0; K < Extra; ++K) {
    if (I >= N || (P[I] & 0xC0) != 0x80) return 0xFFFD;
    V = (V << 6) | (P[I++] & 0x3F);
  }
  return IsUTF8CodeValid(V, Extra + 1) ? V : 0xFFFD;
}

// Bytes of the stored form of one UTF-16 unit (surrogates take 3 like any
// other unit of 0800 hex and above).
inline int UTF8UnitSize(uint32_t Unit) { return Unit < 0x80 ? 1 : Unit < 0x800 ? 2 : 3; }

// Writes C as 1 to 4 UTF-8 bytes (4 only from 10000 hex on, so a UTF-16 unit
// always gets its stored 1- to 3-byte form); returns the end. The caller has
// made room.
template <typename TByte>
TByte* PutUTF8(TByte* D, uint32_t C) {
  if (C < 0x80) {
    *D++ = TByte(C);
  } else if (C < 0x800) {
    *D++ = TByte(0xC0 | (C >> 6));
    *D++ = TByte(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    *D++ = TByte(0xE0 | (C >> 12));
    *D++ = TByte(0x80 | ((C >> 6) & 0x3F));
    *D++ = TByte(0x80 | (C & 0x3F));
  } else {
    *D++ = TByte(0xF0 | (C >> 18));
    *D++ = TByte(0x80 | ((C >> 12) & 0x3F));
    *D++ = TByte(0x80 | ((C >> 6) & 0x3F));
    *D++ = TByte(0x80 | (C & 0x3F));
  }
  return D;
}
