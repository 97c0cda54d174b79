/*
 * Converts between Single and half precision by integer work on the bit patterns: each value is
 * split into sign, exponent and mantissa, and the exponent is rebiased by 112.
 */
#include "graphics/geometry/HalfFloat.h"

#include <bit>

THalfFloat_ FloatToHalf(float X) {
  const uint32_t B = std::bit_cast<uint32_t>(X);
  const uint32_t S = B >> 31;
  int32_t E = int32_t((B >> 23) & 0xFF) - 112;
  uint32_t M = B & 0x7FFFFF;
  // The mantissa is added, not OR-ed, so a rounding carry moves into the exponent: 0x7FFFFF rounds
  // to 0x400, which gives the next exponent with a zero mantissa.
  if (E > 0 && E < 30) return THalfFloat_((S << 15) + (uint32_t(E) << 10) + ((M + 0x1000) >> 13));
  if (B == 0) return 0;
  if (E <= 0) {
    if (E < -10) return 0;
    uint32_t MD = (M | 0x800000) >> (1 - E);
    if (MD & 0x1000) MD += 0x2000;
    return THalfFloat_((S << 15) | (MD >> 13));
  }
  if (E == 143) {
    if (M == 0) return THalfFloat_((S << 15) | 0x7C00);
    return THalfFloat_((S << 15) | 0x7C00 | (M >> 13));
  }
  if (M & 0x1000) {
    M += 0x2000;
    if (M & 0x800000) {
      M = 0;
      ++E;
    }
  }
  if (E > 30) return THalfFloat_((S << 15) | 0x7C00);
  return THalfFloat_((S << 15) | (uint32_t(E) << 10) | (M >> 13));
}

float HalfToFloat(THalfFloat_ H) {
  const uint32_t S = uint32_t(H >> 15) & 1;
  int32_t E = (H >> 10) & 0x1F;
  uint32_t M = H & 0x3FF;
  if (E == 0) {
    if (M == 0) return std::bit_cast<float>(S << 31);
    // Normalizes a subnormal: M = 1 shifts ten times, leaving E = -9 and the value 2^-24.
    while (!(M & 0x400)) {
      M <<= 1;
      --E;
    }
    ++E;
    M &= ~0x400u;
  } else if (E == 31) {
    return std::bit_cast<float>((S << 31) | 0x7F800000u | (M << 13));
  }
  return std::bit_cast<float>((S << 31) | (uint32_t(E + 112) << 23) | (M << 13));
}
