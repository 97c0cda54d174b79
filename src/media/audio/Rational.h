#pragma once
// 32-bit rational numbers; Rational gives the reduced ratio of two sample
// rates that sizes the resampler's blocks.

#include <cstdint>

struct TRational {
  int32_t Num = 0;
  int32_t Den = 0;
  bool operator==(const TRational&) const = default;
};

// Euclid with truncating remainder; never negative; GCD(0, 0) = 0.
int32_t GCD(int32_t A, int32_t B);
// (A div GCD) x B in 64 bits; 0 when the GCD is 0.
int64_t LCM(int32_t A, int32_t B);
// Lowest terms with a non-negative denominator (a given denominator of 1 is
// taken as it is).
TRational Rational(int32_t Num, int32_t Den);
// Formed in 64 bits, reduced, the sign on the numerator.
TRational RationalAdd(const TRational& A, const TRational& B);
TRational RationalSub(const TRational& A, const TRational& B);
TRational RationalMul(const TRational& A, const TRational& B);
TRational RationalDiv(const TRational& A, const TRational& B);
