#include "base/Hash.h"

#include <algorithm>

#include "base/Bits.h"

uint32_t HashPJWAnsi(std::string_view S) {
  uint32_t H = 0;
  for (char C : S) H = HashPJWStep(H, uint8_t(C));
  return H;
}

uint32_t HashPJWShort(std::string_view S) { return HashPJWAnsi(S.substr(0, 255)); }

uint32_t HashPJW(const String& S) {
  uint32_t H = 0;
  for (char16_t C : S) {
    if (C < 0x80) {
      H = HashPJWStep(H, uint8_t(C));
    } else if (C < 0x800) {
      H = HashPJWStep(H, uint8_t(0xC0 | (C >> 6)));
      H = HashPJWStep(H, uint8_t(0x80 | (C & 0x3F)));
    } else {
      H = HashPJWStep(H, uint8_t(0xE0 | (C >> 12)));
      H = HashPJWStep(H, uint8_t(0x80 | ((C >> 6) & 0x3F)));
      H = HashPJWStep(H, uint8_t(0x80 | (C & 0x3F)));
    }
  }
  return H;
}

uint32_t HashPJWEx(const String& S, int32_t Size) {
  return Size < 1 ? 0 : HashPJW(S) % uint32_t(Size);
}

int32_t GetPrimeHashSize(int32_t N) {
  static constexpr int32_t Primes[32] = {
      1,        2,        3,         7,         13,        31,        61,         127,
      251,      509,      1021,      2039,      4093,      8191,      16381,      32749,
      65521,    131071,   262139,    524287,    1048573,   2097143,   4194301,    8388593,
      16777213, 33554393, 67108859,  134217689, 268435399, 536870909, 1073741789, 2147483647};
  if (N < 1) return 0;
  return Primes[31 - LeadZerroBitsCount(uint32_t(N))];
}
