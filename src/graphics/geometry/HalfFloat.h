#pragma once
// IEEE 754 half precision (16 bits: sign, 5 exponent bits with bias 15, 10
// mantissa bits) to and from Single.

#include <cstdint>

// The bit pattern of one half-precision value.
using THalfFloat_ = uint16_t;

// Rounds half away from zero in every range; magnitudes of 65520 and above
// become infinity, magnitudes below 2^-25 (and negative zero) become +0.
THalfFloat_ FloatToHalf(float X);
// Exact.
float HalfToFloat(THalfFloat_ H);

struct THalfFloat {
  THalfFloat_ Value = 0;

  float ToSingle() const { return HalfToFloat(Value); }
  void Init(float X) { Value = FloatToHalf(X); }
};
