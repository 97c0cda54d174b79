/*
 * Reduces fractions by their greatest common divisor; the four operations form their products in
 * 64 bits and share Reduce, which also fixes the sign.
 */
#include "media/audio/Rational.h"

namespace {

int64_t GCD64(int64_t A, int64_t B) {
  while (A != 0) {
    const int64_t R = B % A;
    B = A;
    A = R;
  }
  // The remainder takes the sign of its dividend, so negative input can leave a negative divisor
  // here.
  return B < 0 ? -B : B;
}

TRational Reduce(int64_t Num, int64_t Den) {
  const int64_t G = GCD64(Num, Den);
  if (G > 1) {
    Num /= G;
    Den /= G;
  }
  if (Den < 0) {
    Num = -Num;
    Den = -Den;
  }
  return {int32_t(Num), int32_t(Den)};
}

}  // namespace

int32_t GCD(int32_t A, int32_t B) { return int32_t(GCD64(A, B)); }

int64_t LCM(int32_t A, int32_t B) {
  const int32_t G = GCD(A, B);
  if (G < 1) return G;
  // Dividing first keeps the product small: 44100 and 48000 give 147 * 48000 = 7056000.
  return int64_t(A / G) * B;
}

TRational Rational(int32_t Num, int32_t Den) {
  TRational R{Num, Den};
  if (Den < 0) {
    R.Num = -Num;
    R.Den = -Den;
  }
  if (Den != 1) {
    const int32_t G = GCD(Num, Den);
    if (G > 1) {
      R.Num /= G;
      R.Den /= G;
    }
  }
  return R;
}

TRational RationalAdd(const TRational& A, const TRational& B) {
  return Reduce(int64_t(A.Num) * B.Den + int64_t(B.Num) * A.Den, int64_t(A.Den) * B.Den);
}

TRational RationalSub(const TRational& A, const TRational& B) {
  return Reduce(int64_t(A.Num) * B.Den - int64_t(B.Num) * A.Den, int64_t(A.Den) * B.Den);
}

TRational RationalMul(const TRational& A, const TRational& B) {
  return Reduce(int64_t(A.Num) * B.Num, int64_t(A.Den) * B.Den);
}

// A negative B makes the denominator negative until Reduce moves the sign: 1/2 by -3/4 gives 4/-6,
// then -2/3. A zero B leaves a denominator of 0.
TRational RationalDiv(const TRational& A, const TRational& B) {
  return Reduce(int64_t(A.Num) * B.Den, int64_t(A.Den) * B.Num);
}
