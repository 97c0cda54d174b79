#pragma once
// The one set of 8-bit codes that every scan takes, over UTF-16 text and over
// byte strings alike.

#include <cstdint>
#include <initializer_list>

// A set of 8-bit character codes; a UTF-16 unit above 255 is never a member.
struct TCharSet {
  uint64_t Bits[4] = {};

  constexpr TCharSet() = default;
  // The listed codes: TCharSet{'=', ';'}, TCharSet{13, 10}.
  constexpr TCharSet(std::initializer_list<uint8_t> Members) {
    for (uint8_t B : Members) Include(B);
  }
  // The set of the bytes of Chars.
  constexpr explicit TCharSet(const char* Chars) {
    for (; *Chars; ++Chars) Include(uint8_t(*Chars));
  }
  static constexpr TCharSet Range(uint8_t First, uint8_t Last) {
    TCharSet S;
    for (unsigned C = First; C <= Last; ++C) S.Include(uint8_t(C));
    return S;
  }
  constexpr bool Contains(uint32_t C) const { return C < 256 && ((Bits[C >> 6] >> (C & 63)) & 1) != 0; }
  constexpr TCharSet& Include(uint8_t C) {
    Bits[C >> 6] |= uint64_t(1) << (C & 63);
    return *this;
  }
  constexpr TCharSet& Exclude(uint8_t C) {
    Bits[C >> 6] &= ~(uint64_t(1) << (C & 63));
    return *this;
  }
  constexpr TCharSet operator+(const TCharSet& O) const {
    TCharSet R;
    for (int I = 0; I < 4; ++I) R.Bits[I] = Bits[I] | O.Bits[I];
    return R;
  }
  constexpr TCharSet operator-(const TCharSet& O) const {
    TCharSet R;
    for (int I = 0; I < 4; ++I) R.Bits[I] = Bits[I] & ~O.Bits[I];
    return R;
  }
  constexpr TCharSet operator*(const TCharSet& O) const {
    TCharSet R;
    for (int I = 0; I < 4; ++I) R.Bits[I] = Bits[I] & O.Bits[I];
    return R;
  }
  constexpr bool operator==(const TCharSet&) const = default;
};

// The byte strings' name for the same set.
using TCodeSet = TCharSet;
