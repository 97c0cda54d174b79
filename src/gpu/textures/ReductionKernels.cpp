/*
 * Does the per-byte arithmetic of a bilinear picture reduction: averaging two rows, mixing them by
 * weight, halving or widening pixels, mixing each output pixel from two neighbours, and testing
 * for full alpha. Each operation exists in plain C++ and, on x86-64, in SSE2 and AVX2, with the
 * same bytes as the result. A vector loop takes whole blocks and hands the rest down, AVX2 to SSE2
 * to the plain runs. Callers fetch a table of functions for a path, normally the current one,
 * which starts as the widest the processor runs. That atomic choice is the one piece of mutable
 * shared state.
 */
#include "gpu/textures/ReductionKernels.h"

#include <atomic>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// ---- Plain C++: the definition, and the pixels the vector loops leave ----

void MeanBytesRun(const uint8_t* A, const uint8_t* B, uint8_t* D, size_t From, size_t Bytes) {
  // Halves round up, as the byte average instructions do: 3 and 4 give (3 + 4 + 1) >> 1 = 4. A
  // plain shift without the 1 would make the tail of a row differ from its vector part.
  for (size_t I = From; I < Bytes; ++I) D[I] = uint8_t((A[I] + B[I] + 1) >> 1);
}

void MixBytesRun(const uint8_t* A, const uint8_t* B, uint32_t W, uint8_t* D, size_t From, size_t Bytes) {
  // The weights add up to 256, so W = 0 gives A unchanged and W = 256 gives B. With A = 100, B =
  // 200 and W = 64: (100 * 192 + 200 * 64 + 128) >> 8 = 125.
  const uint32_t V = 256 - W;
  for (size_t I = From; I < Bytes; ++I) D[I] = uint8_t((A[I] * V + B[I] * W + 128) >> 8);
}

void HalvePixelsRun(const uint8_t* S, int32_t PixelSize, uint8_t* D, int32_t From, int32_t Count) {
  for (int32_t I = From; I < Count; ++I) {
    const uint8_t* P = S + size_t(2 * I) * size_t(PixelSize);
    const uint8_t* Q = P + PixelSize;
    uint8_t* O = D + 4 * size_t(I);
    for (int32_t C = 0; C < 3; ++C) O[C] = uint8_t((P[C] + Q[C] + 1) >> 1);
    // A 3-byte source leaves 0 here; the column mix later ORs in its Alpha to make the pixel
    // opaque.
    O[3] = PixelSize == 4 ? uint8_t((P[3] + Q[3] + 1) >> 1) : 0;
  }
}

void WidenPixelsRun(const uint8_t* S, uint8_t* D, int32_t From, int32_t Count) {
  for (int32_t I = From; I < Count; ++I) {
    std::memcpy(D + 4 * size_t(I), S + 3 * size_t(I), 3);
    D[4 * size_t(I) + 3] = 0;
  }
}

// Mixes pixel Taps[X] with the one after it. Both are read even when the second weighs nothing, so
// S needs a readable pixel past the highest tap.
void MixColumnsRun(const uint8_t* S, const int32_t* Taps, const uint16_t* Weights, uint32_t Alpha, uint8_t* D,
                   int32_t From, int32_t W) {
  for (int32_t X = From; X < W; ++X) {
    const uint8_t* P = S + 4 * size_t(Taps[X]);
    // The weight is stored four times per output pixel so that the vector versions can load one
    // per channel; the first copy is enough here.
    const uint32_t WB = Weights[4 * size_t(X)], WA = 256 - WB;
    // Alpha is ORed over the mixed bytes: 0 keeps the mixed fourth byte, 0xFF000000 forces it to
    // 255.
    uint32_t Out = Alpha;
    for (int32_t C = 0; C < 4; ++C) Out |= ((P[C] * WA + P[4 + C] * WB + 128) >> 8) << (8 * C);
    std::memcpy(D + 4 * size_t(X), &Out, 4);
  }
}

bool AlphasFullRun(const uint8_t* S, int32_t From, int32_t Count) {
  for (int32_t I = From; I < Count; ++I)
    if (S[4 * size_t(I) + 3] != 0xFF) return false;
  // An empty run counts as full, which lets the vector versions end with this call even when they
  // leave no pixels over.
  return true;
}

bool AlphasFullPlain(const uint8_t* S, int32_t Count) { return AlphasFullRun(S, 0, Count); }

void MeanRowsPlain(const uint8_t* A, const uint8_t* B, uint8_t* D, size_t Bytes) { MeanBytesRun(A, B, D, 0, Bytes); }

void MixRowsPlain(const uint8_t* A, const uint8_t* B, uint32_t W, uint8_t* D, size_t Bytes) {
  MixBytesRun(A, B, W, D, 0, Bytes);
}

void HalvePixelsPlain(const uint8_t* S, int32_t PixelSize, uint8_t* D, int32_t Count) {
  HalvePixelsRun(S, PixelSize, D, 0, Count);
}

void WidenPixelsPlain(const uint8_t* S, uint8_t* D, int32_t Count) { WidenPixelsRun(S, D, 0, Count); }

void MixColumnsPlain(const uint8_t* S, const int32_t* Taps, const uint16_t* Weights, uint32_t Alpha, uint8_t* D,
                     int32_t W) {
  MixColumnsRun(S, Taps, Weights, Alpha, D, 0, W);
}

#if defined(__x86_64__)

// ---- SSE2: sixteen bytes, four pixels a step ----

__m128i Load16(const uint8_t* P) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(P)); }
void Store16(uint8_t* P, __m128i V) { _mm_storeu_si128(reinterpret_cast<__m128i*>(P), V); }

// Four bytes at P as the low lane.
int32_t Load4(const uint8_t* P) {
  int32_t V;
  // Copied rather than read through a cast pointer, because P may have any alignment: 3-byte
  // pixels start at every byte offset.
  std::memcpy(&V, P, 4);
  return V;
}

void MeanRowsSSE2(const uint8_t* A, const uint8_t* B, uint8_t* D, size_t Bytes) {
  size_t I = 0;
  for (; I + 16 <= Bytes; I += 16) Store16(D + I, _mm_avg_epu8(Load16(A + I), Load16(B + I)));
  MeanBytesRun(A, B, D, I, Bytes);
}

// A * WA + B * WB + 128, over 256, in 16-bit lanes: 255 * 256 + 128 fits.
__m128i MixLanes16(__m128i A, __m128i B, __m128i WA, __m128i WB) {
  const __m128i Sum = _mm_add_epi16(_mm_mullo_epi16(A, WA), _mm_mullo_epi16(B, WB));
  // The shift must be the logical one: a sum such as 255 * 256 + 128 = 65408 has its top bit set,
  // and an arithmetic shift would take it for a negative number.
  return _mm_srli_epi16(_mm_add_epi16(Sum, _mm_set1_epi16(128)), 8);
}

void MixRowsSSE2(const uint8_t* A, const uint8_t* B, uint32_t W, uint8_t* D, size_t Bytes) {
  const __m128i Zero = _mm_setzero_si128();
  const __m128i VA = _mm_set1_epi16(short(256 - W)), VB = _mm_set1_epi16(short(W));
  size_t I = 0;
  for (; I + 16 <= Bytes; I += 16) {
    const __m128i X = Load16(A + I), Y = Load16(B + I);
    const __m128i Lo = MixLanes16(_mm_unpacklo_epi8(X, Zero), _mm_unpacklo_epi8(Y, Zero), VA, VB);
    const __m128i Hi = MixLanes16(_mm_unpackhi_epi8(X, Zero), _mm_unpackhi_epi8(Y, Zero), VA, VB);
    // Unpacking low and high halves and packing them again restores the byte order. Each lane is
    // at most 255 by now, so the pack's saturation changes nothing.
    Store16(D + I, _mm_packus_epi16(Lo, Hi));
  }
  MixBytesRun(A, B, W, D, I, Bytes);
}

// The even and the odd 32-bit lanes of X then Y.
__m128i EvenLanes(__m128i X, __m128i Y) {
  // The float shuffle only moves bits, so pixel values of any pattern pass unchanged. With pixels
  // 0 to 3 in X and 4 to 7 in Y this gives 0 2 4 6, and OddLanes 1 3 5 7: the two partners of each
  // pair.
  return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(X), _mm_castsi128_ps(Y), _MM_SHUFFLE(2, 0, 2, 0)));
}
__m128i OddLanes(__m128i X, __m128i Y) {
  return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(X), _mm_castsi128_ps(Y), _MM_SHUFFLE(3, 1, 3, 1)));
}

void HalvePixelsSSE2(const uint8_t* S, int32_t PixelSize, uint8_t* D, int32_t Count) {
  int32_t I = 0;
  if (PixelSize == 4) {
    for (; I + 4 <= Count; I += 4) {
      const uint8_t* P = S + 8 * size_t(I);
      const __m128i X = Load16(P), Y = Load16(P + 16);
      Store16(D + 4 * size_t(I), _mm_avg_epu8(EvenLanes(X, Y), OddLanes(X, Y)));
    }
  } else {
    // Pixels read as four bytes each: the last read ends one byte past its
    // pixel, inside the next pixel while one more remains.
    const __m128i Low3 = _mm_set1_epi32(0x00FFFFFF);
    // Four outputs use 24 source bytes, 0 to 23, but the read at P + 21 also takes byte 24. A
    // fifth output still to come guarantees that byte exists, hence 5 and not 4.
    for (; I + 5 <= Count; I += 4) {
      const uint8_t* P = S + 6 * size_t(I);
      // The arguments go from the highest lane down, so the pixel at P lands in lane 0 and is
      // written first.
      const __m128i E = _mm_set_epi32(Load4(P + 18), Load4(P + 12), Load4(P + 6), Load4(P));
      const __m128i O = _mm_set_epi32(Load4(P + 21), Load4(P + 15), Load4(P + 9), Load4(P + 3));
      // The fourth byte of each lane came from a neighbouring pixel; the mask clears it to the 0
      // that the plain version writes.
      Store16(D + 4 * size_t(I), _mm_and_si128(_mm_avg_epu8(E, O), Low3));
    }
  }
  HalvePixelsRun(S, PixelSize, D, I, Count);
}

void WidenPixelsSSE2(const uint8_t* S, uint8_t* D, int32_t Count) {
  const __m128i Low3 = _mm_set1_epi32(0x00FFFFFF);
  int32_t I = 0;
  // The read at P + 9 ends at byte 12, one past the four pixels, so a fifth pixel must remain.
  for (; I + 5 <= Count; I += 4) {
    const uint8_t* P = S + 3 * size_t(I);
    Store16(D + 4 * size_t(I), _mm_and_si128(_mm_set_epi32(Load4(P + 9), Load4(P + 6), Load4(P + 3), Load4(P)), Low3));
  }
  WidenPixelsRun(S, D, I, Count);
}

// Pixels Taps[0..3] and the ones after them: A then B, four each.
void LoadTapPairs(const uint8_t* S, const int32_t* T, __m128i& A, __m128i& B) {
  // Eight bytes hold the tapped pixel and its successor, so one load fetches both sides of the
  // mix.
  const auto Pair = [&](int32_t Tap) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(S + 4 * size_t(Tap))); };
  const __m128i P01 = _mm_unpacklo_epi64(Pair(T[0]), Pair(T[1])), P23 = _mm_unpacklo_epi64(Pair(T[2]), Pair(T[3]));
  A = EvenLanes(P01, P23);
  B = OddLanes(P01, P23);
}

void MixColumnsSSE2(const uint8_t* S, const int32_t* Taps, const uint16_t* Weights, uint32_t Alpha, uint8_t* D,
                    int32_t W) {
  const __m128i Zero = _mm_setzero_si128(), Full = _mm_set1_epi16(256), Alphas = _mm_set1_epi32(int32_t(Alpha));
  int32_t X = 0;
  for (; X + 4 <= W; X += 4) {
    __m128i A, B;
    LoadTapPairs(S, Taps + X, A, B);
    // Sixteen bytes are eight weights, those of two pixels, which matches the two pixels that each
    // unpacked half holds.
    const __m128i W01 = Load16(reinterpret_cast<const uint8_t*>(Weights + 4 * size_t(X)));
    const __m128i W23 = Load16(reinterpret_cast<const uint8_t*>(Weights + 4 * size_t(X) + 8));
    const __m128i Lo =
        MixLanes16(_mm_unpacklo_epi8(A, Zero), _mm_unpacklo_epi8(B, Zero), _mm_sub_epi16(Full, W01), W01);
    const __m128i Hi =
        MixLanes16(_mm_unpackhi_epi8(A, Zero), _mm_unpackhi_epi8(B, Zero), _mm_sub_epi16(Full, W23), W23);
    Store16(D + 4 * size_t(X), _mm_or_si128(_mm_packus_epi16(Lo, Hi), Alphas));
  }
  MixColumnsRun(S, Taps, Weights, Alpha, D, X, W);
}

bool AlphasFullSSE2(const uint8_t* S, int32_t Count) {
  // Sixteen pixels a step: the bytes ANDed, whose alpha bytes stay 255
  // only when every pixel's are.
  const __m128i Alphas = _mm_set1_epi32(int32_t(0xFF000000u));
  // Starts with all bits set, so with fewer than 16 pixels the test below passes and the run over
  // the rest decides.
  __m128i All = _mm_set1_epi8(-1);
  int32_t I = 0;
  for (; I + 16 <= Count; I += 16) {
    const uint8_t* P = S + 4 * size_t(I);
    All = _mm_and_si128(All, _mm_and_si128(_mm_and_si128(Load16(P), Load16(P + 16)),
                                           _mm_and_si128(Load16(P + 32), Load16(P + 48))));
  }
  // Each of the sixteen byte flags must be set. The test stands after the loop, so the blocks are
  // read through even if an early pixel is not opaque.
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(All, Alphas), Alphas)) != 0xFFFF) return false;
  return AlphasFullRun(S, I, Count);
}

// ---- AVX2: thirty-two bytes, eight pixels a step; the rest as SSE2 ----

#define VC_AVX2 __attribute__((target("avx2")))

VC_AVX2 __m256i Load32(const uint8_t* P) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P)); }
VC_AVX2 void Store32(uint8_t* P, __m256i V) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(P), V); }
// Sixteen bytes at Lo in the low half, sixteen at Hi in the high half.
VC_AVX2 __m256i LoadHalves(const uint8_t* Lo, const uint8_t* Hi) {
  // The cast leaves the high half undefined; the insert then fills it.
  return _mm256_inserti128_si256(_mm256_castsi128_si256(Load16(Lo)), Load16(Hi), 1);
}

VC_AVX2 void MeanRowsAVX2(const uint8_t* A, const uint8_t* B, uint8_t* D, size_t Bytes) {
  size_t I = 0;
  for (; I + 32 <= Bytes; I += 32) Store32(D + I, _mm256_avg_epu8(Load32(A + I), Load32(B + I)));
  // The SSE2 version starts from zero, so the pointers move on and the count shrinks. At most 31
  // bytes are left: one step of 16 and a plain tail.
  MeanRowsSSE2(A + I, B + I, D + I, Bytes - I);
}

VC_AVX2 __m256i MixLanes16x2(__m256i A, __m256i B, __m256i WA, __m256i WB) {
  const __m256i Sum = _mm256_add_epi16(_mm256_mullo_epi16(A, WA), _mm256_mullo_epi16(B, WB));
  return _mm256_srli_epi16(_mm256_add_epi16(Sum, _mm256_set1_epi16(128)), 8);
}

VC_AVX2 void MixRowsAVX2(const uint8_t* A, const uint8_t* B, uint32_t W, uint8_t* D, size_t Bytes) {
  // A weight of 256 shifted left by 7 is 32768, which turns negative in a signed 16-bit lane; 255
  // gives 32640 and still fits. The full weight is therefore a copy of B.
  if (W >= 256) {
    std::memcpy(D, B, Bytes);
    return;
  }
  // (A (256 - W) + B W + 128) / 256 is A + ((B - A) W + 128) / 256 (A 256
  // divides evenly), and the rounding multiply of B - A by W * 128 gives
  // that quotient exactly: ((B - A) W 128 + 2^14) / 2^15.
  const __m256i Zero = _mm256_setzero_si256(), VB = _mm256_set1_epi16(short(W << 7));
  size_t I = 0;
  for (; I + 32 <= Bytes; I += 32) {
    const __m256i X = Load32(A + I), Y = Load32(B + I);
    // Unpacked and packed within each half: the byte order is kept.
    const __m256i XL = _mm256_unpacklo_epi8(X, Zero), XH = _mm256_unpackhi_epi8(X, Zero);
    // The difference may be negative, which the signed multiply handles. A = 20, B = 10, W = 64:
    // (-10 * 8192 + 16384) >> 15 = -2, so 18, the same as (20 * 192 + 10 * 64 + 128) >> 8.
    const __m256i Lo = _mm256_add_epi16(XL, _mm256_mulhrs_epi16(_mm256_sub_epi16(_mm256_unpacklo_epi8(Y, Zero), XL), VB));
    const __m256i Hi = _mm256_add_epi16(XH, _mm256_mulhrs_epi16(_mm256_sub_epi16(_mm256_unpackhi_epi8(Y, Zero), XH), VB));
    Store32(D + I, _mm256_packus_epi16(Lo, Hi));
  }
  MixRowsSSE2(A + I, B + I, W, D + I, Bytes - I);
}

VC_AVX2 __m256i EvenLanes2(__m256i X, __m256i Y) {
  return _mm256_castps_si256(
      _mm256_shuffle_ps(_mm256_castsi256_ps(X), _mm256_castsi256_ps(Y), _MM_SHUFFLE(2, 0, 2, 0)));
}
VC_AVX2 __m256i OddLanes2(__m256i X, __m256i Y) {
  return _mm256_castps_si256(
      _mm256_shuffle_ps(_mm256_castsi256_ps(X), _mm256_castsi256_ps(Y), _MM_SHUFFLE(3, 1, 3, 1)));
}

VC_AVX2 void HalvePixelsAVX2(const uint8_t* S, int32_t PixelSize, uint8_t* D, int32_t Count) {
  int32_t I = 0;
  if (PixelSize == 4) {
    for (; I + 8 <= Count; I += 8) {
      const uint8_t* P = S + 8 * size_t(I);
      const __m256i X = Load32(P), Y = Load32(P + 32);
      // Within each half: pixels 0 1 4 5, then 2 3 6 7; put in order.
      const __m256i M = _mm256_avg_epu8(EvenLanes2(X, Y), OddLanes2(X, Y));
      Store32(D + 4 * size_t(I), _mm256_permute4x64_epi64(M, _MM_SHUFFLE(3, 1, 2, 0)));
    }
  } else {
    // Each half takes 24 bytes (eight pixels, four out) from two loads
    // eight bytes apart; no load passes the last pixel.
    const __m256i E1 = _mm256_setr_epi8(0, 1, 2, -1, 6, 7, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 2, -1, 6, 7,
                                        8, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    // Indexes count from the second load, which starts at byte 8: pixel 4 at byte 12 is index 4,
    // pixel 6 at byte 18 is index 10. An index of -1 writes 0, so the two shuffles can be ORed and
    // the fourth byte stays 0.
    const __m256i E2 = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 4, 5, 6, -1, 10, 11, 12, -1, -1, -1, -1, -1,
                                        -1, -1, -1, -1, 4, 5, 6, -1, 10, 11, 12, -1);
    const __m256i O1 = _mm256_setr_epi8(3, 4, 5, -1, 9, 10, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, 3, 4, 5, -1, 9,
                                        10, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i O2 = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 7, 8, 9, -1, 13, 14, 15, -1, -1, -1, -1, -1,
                                        -1, -1, -1, -1, 7, 8, 9, -1, 13, 14, 15, -1);
    for (; I + 8 <= Count; I += 8) {
      const uint8_t* P = S + 6 * size_t(I);
      // Eight outputs use 48 source bytes and the last load covers bytes 32 to 47, so this loop
      // needs no spare pixel, unlike the SSE2 one.
      const __m256i L1 = LoadHalves(P, P + 24), L2 = LoadHalves(P + 8, P + 32);
      const __m256i E = _mm256_or_si256(_mm256_shuffle_epi8(L1, E1), _mm256_shuffle_epi8(L2, E2));
      const __m256i O = _mm256_or_si256(_mm256_shuffle_epi8(L1, O1), _mm256_shuffle_epi8(L2, O2));
      Store32(D + 4 * size_t(I), _mm256_avg_epu8(E, O));
    }
  }
  HalvePixelsSSE2(S + size_t(2 * I) * size_t(PixelSize), PixelSize, D + 4 * size_t(I), Count - I);
}

VC_AVX2 void WidenPixelsAVX2(const uint8_t* S, uint8_t* D, int32_t Count) {
  const __m256i Spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5,
                                          -1, 6, 7, 8, -1, 9, 10, 11, -1);
  int32_t I = 0;
  // The second load ends four bytes past its four pixels.
  for (; I + 10 <= Count; I += 8) {
    // Eight pixels take 24 bytes, but the load at P + 12 reaches byte 27, inside pixels 8 and 9;
    // so ten must remain for eight to be written.
    const uint8_t* P = S + 3 * size_t(I);
    Store32(D + 4 * size_t(I), _mm256_shuffle_epi8(LoadHalves(P, P + 12), Spread));
  }
  WidenPixelsSSE2(S + 3 * size_t(I), D + 4 * size_t(I), Count - I);
}

VC_AVX2 void MixColumnsAVX2(const uint8_t* S, const int32_t* Taps, const uint16_t* Weights, uint32_t Alpha, uint8_t* D,
                            int32_t W) {
  const __m256i Zero = _mm256_setzero_si256(), Full = _mm256_set1_epi16(256);
  const __m256i Alphas = _mm256_set1_epi32(int32_t(Alpha));
  const auto Pair = [&](int32_t Tap) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(S + 4 * size_t(Tap))); };
  int32_t X = 0;
  for (; X + 8 <= W; X += 8) {
    const int32_t* T = Taps + X;
    // Halves of pixels 0 1 and 4 5, then 2 3 and 6 7, each with the pixel
    // after it: picked into A (0 1 2 3 | 4 5 6 7) and B alike.
    const __m256i P0 = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(Pair(T[0]), Pair(T[1]))),
                                               _mm_unpacklo_epi64(Pair(T[4]), Pair(T[5])), 1);
    const __m256i P1 = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(Pair(T[2]), Pair(T[3]))),
                                               _mm_unpacklo_epi64(Pair(T[6]), Pair(T[7])), 1);
    const __m256i A = EvenLanes2(P0, P1), B = OddLanes2(P0, P1);
    // Unpacked lanes hold pixels 0 1 | 4 5 (low) and 2 3 | 6 7 (high).
    const __m256i W0 = Load32(reinterpret_cast<const uint8_t*>(Weights + 4 * size_t(X)));
    const __m256i W1 = Load32(reinterpret_cast<const uint8_t*>(Weights + 4 * size_t(X) + 16));
    // W0 holds the weights of pixels 0 1 | 2 3 and W1 those of 4 5 | 6 7. Joining the low halves
    // and then the high halves lines them up with the unpacked pixels; without this, pixels 2 to 5
    // would get each other's weights.
    const __m256i WLo = _mm256_permute2x128_si256(W0, W1, 0x20), WHi = _mm256_permute2x128_si256(W0, W1, 0x31);
    const __m256i Lo = MixLanes16x2(_mm256_unpacklo_epi8(A, Zero), _mm256_unpacklo_epi8(B, Zero),
                                    _mm256_sub_epi16(Full, WLo), WLo);
    const __m256i Hi = MixLanes16x2(_mm256_unpackhi_epi8(A, Zero), _mm256_unpackhi_epi8(B, Zero),
                                    _mm256_sub_epi16(Full, WHi), WHi);
    Store32(D + 4 * size_t(X), _mm256_or_si256(_mm256_packus_epi16(Lo, Hi), Alphas));
  }
  // Taps, Weights and D move on, but S does not: the taps count from the start of the row.
  MixColumnsSSE2(S, Taps + X, Weights + 4 * size_t(X), Alpha, D + 4 * size_t(X), W - X);
}

VC_AVX2 bool AlphasFullAVX2(const uint8_t* S, int32_t Count) {
  const __m256i Alphas = _mm256_set1_epi32(int32_t(0xFF000000u));
  __m256i All = _mm256_set1_epi8(-1);
  int32_t I = 0;
  for (; I + 32 <= Count; I += 32) {
    const uint8_t* P = S + 4 * size_t(I);
    All = _mm256_and_si256(All, _mm256_and_si256(_mm256_and_si256(Load32(P), Load32(P + 32)),
                                                 _mm256_and_si256(Load32(P + 64), Load32(P + 96))));
  }
  // All 32 byte flags set make the mask -1 as a signed int.
  if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(All, Alphas), Alphas)) != -1) return false;
  return AlphasFullSSE2(S + 4 * size_t(I), Count - I);
}

#undef VC_AVX2

#endif

// The tables are filled by position, so the order of the functions must follow the fields of
// TReductionKernels.
const TReductionKernels PlainKernels = {MeanRowsPlain,    MixRowsPlain,    HalvePixelsPlain,
                                        WidenPixelsPlain, MixColumnsPlain, AlphasFullPlain};
#if defined(__x86_64__)
const TReductionKernels SSE2Kernels = {MeanRowsSSE2,    MixRowsSSE2,    HalvePixelsSSE2,
                                       WidenPixelsSSE2, MixColumnsSSE2, AlphasFullSSE2};
const TReductionKernels AVX2Kernels = {MeanRowsAVX2,    MixRowsAVX2,    HalvePixelsAVX2,
                                       WidenPixelsAVX2, MixColumnsAVX2, AlphasFullAVX2};
#endif

// Tried from widest to narrowest. On other processors than x86-64 both tests fail and the plain
// path is taken.
TReductionPath WidestReductionPath() {
  if (ReductionPathRuns(TReductionPath::AVX2)) return TReductionPath::AVX2;
  if (ReductionPathRuns(TReductionPath::SSE2)) return TReductionPath::SSE2;
  return TReductionPath::Plain;
}

std::atomic<TReductionPath>& ChosenReductionPath() {
  // Made on the first call, so the processor is asked once for the default, and a caller running
  // during static initialisation still finds it set.
  static std::atomic<TReductionPath> Path{WidestReductionPath()};
  return Path;
}

}  // namespace

bool ReductionPathRuns(TReductionPath Path) {
  switch (Path) {
    case TReductionPath::Plain:
      return true;
#if defined(__x86_64__)
    case TReductionPath::SSE2:
      return true;  // every x86-64 processor
    case TReductionPath::AVX2:
      // Fills in the processor data that the next call reads; needed in case this runs before the
      // runtime's own start-up code has done so.
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2") != 0;
#endif
    default:
      return false;
  }
}

// Path is not tested against the processor here: pass one that ReductionPathRuns accepts.
// CurrentReductionPath qualifies, since both its initial value and later choices went through that
// test.
const TReductionKernels& ReductionKernels(TReductionPath Path) {
#if defined(__x86_64__)
  if (Path == TReductionPath::AVX2) return AVX2Kernels;
  if (Path == TReductionPath::SSE2) return SSE2Kernels;
#endif
  (void)Path;
  return PlainKernels;
}

// Relaxed order is enough, as no other data is published with the path and the tables are
// constant. A reduction that fetched its table keeps it to the end; a change shows at the next
// fetch.
TReductionPath CurrentReductionPath() { return ChosenReductionPath().load(std::memory_order_relaxed); }

bool ChooseReductionPath(TReductionPath Path) {
  // A refused path leaves the current choice as it was.
  if (!ReductionPathRuns(Path)) return false;
  ChosenReductionPath().store(Path, std::memory_order_relaxed);
  return true;
}
