#pragma once
// String hashes of the hashed containers and the table of prime table sizes.
//
// The PJW hash of a UTF-16 string equals the PJW hash of its stored UTF-8
// form (each unit encoded on its own), so a name hashes alike whichever way
// it is held.

#include <cstdint>
#include <string_view>

#include "base/Types.h"

// PJW over the bytes; 0 for the empty string.
uint32_t HashPJWAnsi(std::string_view S);
// The same over at most the first 255 bytes (a short 8-bit string).
uint32_t HashPJWShort(std::string_view S);
// PJW over the UTF-8 form of each code unit in turn.
uint32_t HashPJW(const String& S);
// HashPJW(S) mod Size; 0 for Size < 1.
uint32_t HashPJWEx(const String& S, int32_t Size);
// PJW continued over one more byte.
inline uint32_t HashPJWStep(uint32_t H, uint8_t B) {
  H = (H << 4) + B;
  uint32_t G = H & 0xF0000000u;
  if (G) H = (H ^ G) ^ (G >> 24);
  return H;
}

// 0 for N < 1, else the largest prime not above 2^floor(log2 N) (1 for N = 1).
int32_t GetPrimeHashSize(int32_t N);
