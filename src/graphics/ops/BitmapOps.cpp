/*
 * Works on the pixels of system bitmaps: nearest resizing, blurs, halving, alpha compositing,
 * colour effects, format conversion, flips, rotations and tiled fills. Much of it is templates on
 * the bytes per pixel, with thin public functions choosing the size; a bitmap of the wrong pixel
 * size gives false before a pixel changes. Operations that report progress stop when the progress
 * call returns false, still return true, and leave the pixels written so far. Blending onto 32-bit
 * bitmaps shares a table built on first use and a row procedure chosen once from the processor's
 * features.
 */
#include "graphics/ops/BitmapOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "graphics/ops/OpsCommon.h"

// ---- Nearest resize --------------------------------------------------------------------

namespace {
// Steps through the source in 16.16 fixed point and copies the pixel at the integer part, without
// any averaging. For 5 to 3 columns the step is 327680 / 3 = 109226, which picks source columns 0,
// 1 and 3.
template <int N>
bool NearestResize(TSysBitmap* Src, TSysBitmap* Dst) {
  if (!HasPixelSize(Src, N) || !HasPixelSize(Dst, N) || IsEmpty(Src) || IsEmpty(Dst)) return false;
  // 64-bit steps, so sources of 32768 pixels and more resize too.
  const int64_t StepX = (int64_t(Src->Width) << 16) / Dst->Width;
  // The division rounds down, so the largest position stays below the source height and no clamp
  // is needed; the same holds for the columns.
  const int64_t StepY = (int64_t(Src->Height) << 16) / Dst->Height;
  TProgressSteps P(Src, Dst->Height);
  for (int32_t Y = 0; Y < Dst->Height; ++Y) {
    // Stopping counts as success: the caller gets true with only the rows above Y written.
    if (!P.Next()) return true;
    const uint8_t* S = Src->Pixels8(int32_t((Y * StepY) >> 16));
    uint8_t* D = Dst->Pixels8(Y);
    int64_t SX = 0;
    for (int32_t X = 0; X < Dst->Width; ++X, SX += StepX) std::memcpy(D + X * N, S + (SX >> 16) * N, N);
  }
  P.Done();
  return true;
}
}  // namespace

bool Bmp24_NearestResize(TSysBitmap* Src, TSysBitmap* Dst) { return NearestResize<3>(Src, Dst); }
bool Bmp32_NearestResize(TSysBitmap* Src, TSysBitmap* Dst) { return NearestResize<4>(Src, Dst); }

// ---- Simple blurs --------------------------------------------------------------------------

namespace {
// Blurs in place in two passes, first with the right neighbour, then with the row below, which
// comes to a 2 x 2 mean rounded down twice. For N of 4 the fourth byte is blurred like the others.
template <int N>
bool SimpleBlur(TSysBitmap* Bmp, const TRect& R) {
  if (!HasPixelSize(Bmp, N)) return false;
  TRect C;
  // Nothing to blur is not an error; progress is still brought to its end.
  if (!IntersectRect(C, R, Rect(0, 0, Bmp->Width, Bmp->Height))) {
    Bmp->DoProgress(1.0f);
    return true;
  }
  const int32_t H = RectHeight(C);
  // There are at most 2 * H row steps over both passes, and H is at least 1 after the
  // intersection.
  const float Step = 1.0f / float(2 * H);
  float Progress = 0;
  for (int32_t Y = C.Top; Y < C.Bottom; ++Y, Progress += Step) {
    if (!Bmp->DoProgress(Progress)) return true;
    uint8_t* P = Bmp->Pixels8(Y);
    // Going left to right, the right neighbour is still unblurred when read: 10, 20, 31 becomes
    // 15, 25, 31. The last column has no neighbour inside the rectangle and keeps its value.
    for (int32_t X = C.Left; X < C.Right - 1; ++X)
      for (int I = 0; I < N; ++I) P[X * N + I] = uint8_t((P[X * N + I] + P[(X + 1) * N + I]) >> 1);
  }
  // Going down, the row below has had only the horizontal pass when it is read. The bottom row has
  // no partner and is left as that pass made it.
  for (int32_t Y = C.Top; Y < C.Bottom - 1; ++Y, Progress += Step) {
    if (!Bmp->DoProgress(Progress)) return true;
    uint8_t* P = Bmp->Pixels8(Y);
    const uint8_t* Below = Bmp->Pixels8(Y + 1);
    for (int32_t X = C.Left * N; X < C.Right * N; ++X) P[X] = uint8_t((P[X] + Below[X]) >> 1);
  }
  Bmp->DoProgress(1.0f);
  return true;
}
}  // namespace

bool Bmp24_SimpleBlur(TSysBitmap* Bmp, const TRect& R) { return SimpleBlur<3>(Bmp, R); }
bool Bmp32_SimpleBlur(TSysBitmap* Bmp, const TRect& R) { return SimpleBlur<4>(Bmp, R); }

// Moves each pixel towards its right neighbour by Amount / 256, in place; the last column stays.
// Amount 0 changes nothing and 256 shifts the row left by one pixel. Within that range the result
// lies between the two values; outside it the byte may wrap.
bool Bmp24_HorSimpleBlur(TSysBitmap* Bmp, int32_t Amount) {
  if (!HasPixelSize(Bmp, 3)) return false;
  for (int32_t Y = 0; Y < Bmp->Height; ++Y) {
    uint8_t* P = Bmp->Pixels8(Y);
    // The division truncates towards zero, so at Amount 128 a 10 beside 13 becomes 11, and a 13
    // beside 10 becomes 12.
    for (int32_t X = 0; X < (Bmp->Width - 1) * 3; ++X) P[X] = uint8_t(P[X] + Amount * (P[X + 3] - P[X]) / 256);
  }
  return true;
}

// ---- Mip halving ------------------------------------------------------------------------------

namespace {
// Computes halved pixels with a 3 x 3 filter of weights 1 2 1, 2 4 2, 1 2 1 centred on source
// pixel (2X, 2Y). Clamped works anywhere, while InsideRow skips the clamping and needs all nine
// source pixels to exist. Both give the same value where both apply.
template <int N>
struct THalver {
  TSysBitmap* Src;
  TSysBitmap* Dst;

  // The filter at source (CX, CY) with every coordinate clamped into Src.
  void Clamped(int32_t X, int32_t Y) const {
    const int32_t CX = 2 * X, CY = 2 * Y;
    // Clamping repeats the edge pixel: in a source 5 wide, destination column 2 is centred on 4
    // and reads columns 3, 4 and 4.
    const int32_t Xs[3] = {std::clamp(CX - 1, 0, Src->Width - 1), std::clamp(CX, 0, Src->Width - 1),
                           std::clamp(CX + 1, 0, Src->Width - 1)};
    const int32_t Ys[3] = {std::clamp(CY - 1, 0, Src->Height - 1), std::clamp(CY, 0, Src->Height - 1),
                           std::clamp(CY + 1, 0, Src->Height - 1)};
    uint8_t* D = Dst->Pixels8(Y) + X * N;
    for (int I = 0; I < N; ++I) {
      int32_t Rows[3];
      for (int J = 0; J < 3; ++J) {
        const uint8_t* R = Src->Pixels8(Ys[J]);
        Rows[J] = R[Xs[0] * N + I] + 2 * R[Xs[1] * N + I] + R[Xs[2] * N + I];
      }
      // The weights add up to 16, so the sum is at most 4080 and the shift brings it back into 0
      // to 255.
      D[I] = uint8_t((Rows[0] + 2 * Rows[1] + Rows[2]) >> 4);
    }
  }

  // Needs Y of at least 1, 2 * Y + 1 below the source height, and W2 of at most half the source
  // width. Column 0 is skipped because its left neighbour would be column -1.
  void InsideRow(int32_t Y, int32_t W2) const {
    const uint8_t* R0 = Src->Pixels8(2 * Y - 1);
    const uint8_t* R1 = Src->Pixels8(2 * Y);
    const uint8_t* R2 = Src->Pixels8(2 * Y + 1);
    uint8_t* D = Dst->Pixels8(Y);
    for (int32_t X = 1; X < W2; ++X) {
      const int32_t L = (2 * X - 1) * N, M = 2 * X * N, Rt = (2 * X + 1) * N;
      for (int I = 0; I < N; ++I) {
        const int32_t S = R0[L + I] + 2 * R0[M + I] + R0[Rt + I] + 2 * (R1[L + I] + 2 * R1[M + I] + R1[Rt + I]) +
                          R2[L + I] + 2 * R2[M + I] + R2[Rt + I];
        D[X * N + I] = uint8_t(S >> 4);
      }
    }
  }
};

// Fills the part where the filter fits with the fast InsideRow, then the top row, left column,
// right columns and bottom rows with Clamped. Dst need not be exactly half of Src; whatever lies
// beyond the half is made from clamped edge pixels.
template <int N>
bool MakeMipLevel(TSysBitmap* Src, TSysBitmap* Dst) {
  if (!HasPixelSize(Src, N) || !HasPixelSize(Dst, N) || IsEmpty(Src) || IsEmpty(Dst)) return false;
  const THalver<N> Hv{Src, Dst};
  // Below these limits 2 * X + 1 and 2 * Y + 1 are still inside the source. A source 5 wide with a
  // destination 3 wide gives W2 = 2, leaving column 2 to the clamped loop.
  const int32_t W2 = std::min(Src->Width / 2, Dst->Width);
  const int32_t H2 = std::min(Src->Height / 2, Dst->Height);
  const float Step = 1.0f / float(H2 + Dst->Height);
  float Progress = 0;
  for (int32_t Y = 1; Y < H2; ++Y, Progress += Step) {
    if (!Src->DoProgress(Progress)) return true;
    Hv.InsideRow(Y, W2);
  }
  // Row 0 and, further down, column 0 need source row or column -1, so they cannot come from
  // InsideRow.
  for (int32_t X = 0; X < W2; ++X) Hv.Clamped(X, 0);
  Progress += Step;
  if (!Src->DoProgress(Progress)) return true;
  for (int32_t Y = 1; Y < H2; ++Y) Hv.Clamped(0, Y);
  Progress += Step;
  for (int32_t Y = 0; Y < H2; ++Y, Progress += Step) {
    if (!Src->DoProgress(Progress)) return true;
    for (int32_t X = W2; X < Dst->Width; ++X) Hv.Clamped(X, Y);
  }
  // Covers the rows past half the source height, and the whole destination when the source is one
  // row high.
  for (int32_t Y = H2; Y < Dst->Height; ++Y, Progress += Step) {
    // The top row and left column add a step each, which can carry the sum past 1 when H2 is 0,
    // hence the limit.
    if (!Src->DoProgress(std::min(Progress, 1.0f))) return true;
    for (int32_t X = 0; X < Dst->Width; ++X) Hv.Clamped(X, Y);
  }
  return true;
}
}  // namespace

bool Bmp8_MakeMipLevel(TSysBitmap* Src, TSysBitmap* Dst) { return MakeMipLevel<1>(Src, Dst); }
bool Bmp24_MakeMipLevel(TSysBitmap* Src, TSysBitmap* Dst) { return MakeMipLevel<3>(Src, Dst); }
bool Bmp32_MakeMipLevel(TSysBitmap* Src, TSysBitmap* Dst) { return MakeMipLevel<4>(Src, Dst); }

// ---- Compositing ---------------------------------------------------------------------------------

namespace {
// Runs Pixel(D, S) over the clipped block; false when nothing remains.
template <int DN, class F>
bool Composite(TSysBitmap* Dst, TSysBitmap* Src, int32_t DX, int32_t DY, int32_t W, int32_t H, int32_t SX,
               int32_t SY, F Pixel) {
  // The source is always taken as 4-byte pixels; DN is only the destination's size.
  if (!HasPixelSize(Dst, DN) || !HasPixelSize(Src, 4)) return false;
  // The loops below check no bounds and rely on the position and size as cut here to both bitmaps.
  if (!GetCommonRect(DX, DY, W, H, SX, SY, Dst->GetSize(), Src->GetSize())) return false;
  for (int32_t Y = 0; Y < H; ++Y) {
    uint8_t* D = Dst->Pixels8(DY + Y) + DX * DN;
    const uint8_t* S = Src->Pixels8(SY + Y) + SX * 4;
    for (int32_t X = 0; X < W; ++X, D += DN, S += 4) Pixel(D, S);
  }
  return true;
}

// Takes the block size from DstRect; SrcPos is the source pixel that falls on its top left corner.
template <int DN, class F>
bool CompositeRect(TSysBitmap* Dst, TSysBitmap* Src, const TRect& DstRect, const TPoint& SrcPos, F Pixel) {
  return Composite<DN>(Dst, Src, DstRect.Left, DstRect.Top, RectWidth(DstRect), RectHeight(DstRect), SrcPos.X,
                       SrcPos.Y, Pixel);
}

// Moves three bytes towards the source by A / 256, truncating towards zero. Since A is at most 255
// when it comes from a pixel, the source is not quite reached: D 0, S 255 and A 255 give 254.
inline void BlendTrunc(uint8_t* D, const uint8_t* S, int32_t A) {
  for (int I = 0; I < 3; ++I) D[I] = uint8_t(D[I] + A * (S[I] - D[I]) / 256);
}
}  // namespace

bool BGRA8_To_BGR8_AlphaDraw(TSysBitmap* Dst, TSysBitmap* Src, const TRect& DstRect, const TPoint& SrcPos) {
  return CompositeRect<3>(Dst, Src, DstRect, SrcPos, [](uint8_t* D, const uint8_t* S) { BlendTrunc(D, S, S[3]); });
}

// Expects source colours already multiplied by their alpha, so the source is added whole and only
// the destination is scaled. With alpha 128, S 100 and D 200 the result is 100 + (200 * 127 >> 8)
// = 199. Colours no larger than their alpha keep the sum within a byte.
bool BGRA8_To_BGR8_PremulAlphaDraw(TSysBitmap* Dst, TSysBitmap* Src, const TRect& DstRect, const TPoint& SrcPos) {
  return CompositeRect<3>(Dst, Src, DstRect, SrcPos, [](uint8_t* D, const uint8_t* S) {
    const int32_t A = S[3];
    // Without this exit the scaling by 255 / 256 would darken the destination under clear pixels:
    // 200 would become 199.
    if (A == 0) return;
    if (A == 255) {
      std::memcpy(D, S, 3);
      return;
    }
    for (int I = 0; I < 3; ++I) D[I] = uint8_t(S[I] + ((D[I] * (255 - A)) >> 8));
  });
}

bool BGRA8_To_BGR8_AlphaDrawAlpha(TSysBitmap* Dst, TSysBitmap* Src, const TRect& DstRect, const TPoint& SrcPos,
                                  int32_t Opacity) {
  // Full opacity and above need no scaling of the pixel alpha. Below that, alpha 200 at opacity
  // 128 blends with 200 * 128 / 256 = 100.
  if (Opacity >= 256) return BGRA8_To_BGR8_AlphaDraw(Dst, Src, DstRect, SrcPos);
  return CompositeRect<3>(Dst, Src, DstRect, SrcPos,
                          [Opacity](uint8_t* D, const uint8_t* S) { BlendTrunc(D, S, S[3] * Opacity / 256); });
}

bool BGRA8_To_BGRA8_AlphaDraw(TSysBitmap* Dst, TSysBitmap* Src, const TRect& DstRect, const TPoint& SrcPos) {
  return CompositeRect<4>(Dst, Src, DstRect, SrcPos, [](uint8_t* D, const uint8_t* S) {
    // The pixels pass through locals by memcpy, so the byte pointers need no alignment for
    // TFColorA; C carries the destination in and the result out.
    TFColorA C, SC;
    std::memcpy(&C, D, 4);
    std::memcpy(&SC, S, 4);
    DrawFColorAToFColorA(C, SC);
    std::memcpy(D, &C, 4);
  });
}

namespace {
// One entry per (destination alpha, source alpha): result alpha, destination
// weight and the 20-bit reciprocal of the result alpha; 16 bytes so that one
// load fetches an entry.
struct alignas(16) TBlendEntry {
  // The order matters: the vector rows pick RA, KD and Scale by their position in the entry.
  int32_t RA, KD, Scale, Pad;
};

// Builds the 65536 entries once, even if several threads ask at the same time. The vector is not
// resized afterwards, so the returned pointer stays good.
const TBlendEntry* BlendTable() {
  static std::once_flag Once;
  static std::vector<TBlendEntry> Table;
  std::call_once(Once, [] {
    Table.resize(65536);
    for (int32_t DA = 0; DA < 256; ++DA)
      for (int32_t SA = 0; SA < 256; ++SA) {
        // The destination alpha is the high byte of the index and the source alpha the low byte;
        // the row procedures build the same index.
        TBlendEntry& E = Table[size_t(DA << 8 | SA)];
        // For both alphas 128 this gives RA = 255 - 16129 / 255 = 192, KD = 16256 / 255 = 63 and
        // Scale = 5461.
        E.RA = 255 - ((255 - DA) * (255 - SA)) / 255;
        E.KD = ((255 - SA) * DA) / 255;
        // 4113 is the reciprocal of 255 rounded up. The nearest value, 4112, would turn full
        // white, 255 * 255, into 254 after the shift. RA is 0 only when both alphas are 0, where a
        // division has to be avoided.
        E.Scale = E.RA == 255 ? 4113 : E.RA ? int32_t(std::nearbyint(1048576.0 / E.RA)) : 0;
        E.Pad = 0;
      }
  });
  return Table.data();
}

// Blends one pixel with unmultiplied colours. With both alphas 128, D 200 and S 100 the sum is 200
// * 63 + 100 * 128 = 25400, and 25400 * 5461 >> 20 gives 132.
inline void BlendPixel32(uint8_t* D, const uint8_t* S, const TBlendEntry* T) {
  const uint32_t SA = S[3], DA = D[3];
  // Tested before the destination alpha, so when both are 0 the destination keeps its colour bytes
  // too.
  if (SA == 0) return;
  if (SA == 255 || DA == 0) {
    std::memcpy(D, S, 4);
    return;
  }
  const TBlendEntry& E = T[DA << 8 | SA];
  // The sum times the scale stays below 2^32 (the weights add up to at most
  // the result alpha).
  for (int I = 0; I < 3; ++I) D[I] = uint8_t((uint32_t(D[I] * E.KD + S[I] * SA) * uint32_t(E.Scale)) >> 20);
  D[3] = uint8_t(E.RA);
}

void BlendRow32(uint8_t* D, const uint8_t* S, int32_t W, const TBlendEntry* T) {
  for (int32_t X = 0; X < W; ++X, D += 4, S += 4) BlendPixel32(D, S, T);
}

#if defined(__x86_64__)
// The same four pixels at a time; every lane computes what BlendPixel32 does.
__attribute__((target("sse4.1"))) void BlendRow32SSE41(uint8_t* D, const uint8_t* S, int32_t W,
                                                       const TBlendEntry* T) {
  const __m128i Byte = _mm_set1_epi32(0xFF), Zero = _mm_setzero_si128(), Full = _mm_set1_epi32(255);
  int32_t X = 0;
  for (; X + 4 <= W; X += 4, D += 16, S += 16) {
    const __m128i SP = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S));
    const __m128i DP = _mm_loadu_si128(reinterpret_cast<const __m128i*>(D));
    const __m128i SA = _mm_srli_epi32(SP, 24), DA = _mm_srli_epi32(DP, 24);
    alignas(16) uint32_t Idx[4];
    // Extracts the four table indices to memory, because SSE4.1 has no gather instruction.
    _mm_store_si128(reinterpret_cast<__m128i*>(Idx), _mm_or_si128(_mm_slli_epi32(DA, 8), SA));
    // An aligned load, which relies on TBlendEntry being aligned to 16 bytes.
    const __m128i E0 = _mm_load_si128(reinterpret_cast<const __m128i*>(&T[Idx[0]]));
    const __m128i E1 = _mm_load_si128(reinterpret_cast<const __m128i*>(&T[Idx[1]]));
    const __m128i E2 = _mm_load_si128(reinterpret_cast<const __m128i*>(&T[Idx[2]]));
    const __m128i E3 = _mm_load_si128(reinterpret_cast<const __m128i*>(&T[Idx[3]]));
    // Transposes four entries into one register per field: the low halves yield RA and KD, the
    // high halves Scale.
    const __m128i T0 = _mm_unpacklo_epi32(E0, E1), T1 = _mm_unpacklo_epi32(E2, E3);
    const __m128i T2 = _mm_unpackhi_epi32(E0, E1), T3 = _mm_unpackhi_epi32(E2, E3);
    const __m128i RA = _mm_unpacklo_epi64(T0, T1), KD = _mm_unpackhi_epi64(T0, T1);
    const __m128i Scale = _mm_unpacklo_epi64(T2, T3);
    __m128i Out = _mm_slli_epi32(_mm_and_si128(RA, Byte), 24);
    // Handles one colour byte per turn in 32-bit lanes, shifted down by 0, 8 or 16 bits and put
    // back at the same place.
    for (int C = 0; C < 3; ++C) {
      const __m128i Sh = _mm_cvtsi32_si128(8 * C);
      const __m128i SC = _mm_and_si128(_mm_srl_epi32(SP, Sh), Byte);
      const __m128i DC = _mm_and_si128(_mm_srl_epi32(DP, Sh), Byte);
      __m128i V = _mm_add_epi32(_mm_mullo_epi32(DC, KD), _mm_mullo_epi32(SC, SA));
      // The product fits 32 unsigned bits, so the low half from the multiplication is complete.
      // The shift must be the logical one, as the top bit may be set.
      V = _mm_and_si128(_mm_srli_epi32(_mm_mullo_epi32(V, Scale), 20), Byte);
      Out = _mm_or_si128(Out, _mm_sll_epi32(V, Sh));
    }
    const __m128i Keep = _mm_cmpeq_epi32(SA, Zero);
    // Lanes in Keep are left out of Take, which matches the order of the tests in BlendPixel32.
    const __m128i Take = _mm_andnot_si128(Keep, _mm_or_si128(_mm_cmpeq_epi32(SA, Full), _mm_cmpeq_epi32(DA, Zero)));
    Out = _mm_blendv_epi8(Out, SP, Take);
    Out = _mm_blendv_epi8(Out, DP, Keep);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(D), Out);
  }
  // D and S have already moved past the finished groups, so the last 0 to 3 pixels start right at
  // them.
  BlendRow32(D, S, W - X, T);
}

// Eight pixels at a time, the table entries fetched by gathers.
__attribute__((target("avx2"))) void BlendRow32AVX2(uint8_t* D, const uint8_t* S, int32_t W, const TBlendEntry* T) {
  const __m256i Byte = _mm256_set1_epi32(0xFF), Zero = _mm256_setzero_si256(), Full = _mm256_set1_epi32(255);
  const int* Base = reinterpret_cast<const int*>(T);
  int32_t X = 0;
  for (; X + 8 <= W; X += 8, D += 32, S += 32) {
    const __m256i SP = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(S));
    const __m256i DP = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(D));
    const __m256i SA = _mm256_srli_epi32(SP, 24), DA = _mm256_srli_epi32(DP, 24);
    // Entry index times four ints per entry.
    const __m256i Idx = _mm256_slli_epi32(_mm256_or_si256(_mm256_slli_epi32(DA, 8), SA), 2);
    // Base counts in ints, so adding 0, 1 or 2 selects RA, KD or Scale of the same entries.
    const __m256i RA = _mm256_i32gather_epi32(Base, Idx, 4);
    const __m256i KD = _mm256_i32gather_epi32(Base + 1, Idx, 4);
    const __m256i Scale = _mm256_i32gather_epi32(Base + 2, Idx, 4);
    __m256i Out = _mm256_slli_epi32(_mm256_and_si256(RA, Byte), 24);
    for (int C = 0; C < 3; ++C) {
      const __m128i Sh = _mm_cvtsi32_si128(8 * C);
      const __m256i SC = _mm256_and_si256(_mm256_srl_epi32(SP, Sh), Byte);
      const __m256i DC = _mm256_and_si256(_mm256_srl_epi32(DP, Sh), Byte);
      __m256i V = _mm256_add_epi32(_mm256_mullo_epi32(DC, KD), _mm256_mullo_epi32(SC, SA));
      V = _mm256_and_si256(_mm256_srli_epi32(_mm256_mullo_epi32(V, Scale), 20), Byte);
      Out = _mm256_or_si256(Out, _mm256_sll_epi32(V, Sh));
    }
    const __m256i Keep = _mm256_cmpeq_epi32(SA, Zero);
    const __m256i Take =
        _mm256_andnot_si256(Keep, _mm256_or_si256(_mm256_cmpeq_epi32(SA, Full), _mm256_cmpeq_epi32(DA, Zero)));
    Out = _mm256_blendv_epi8(Out, SP, Take);
    Out = _mm256_blendv_epi8(Out, DP, Keep);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(D), Out);
  }
  // Up to 7 pixels remain. A row of 15 is done as 8 here, 4 in the SSE4.1 procedure and 3 one at a
  // time.
  BlendRow32SSE41(D, S, W - X, T);
}
#endif

using TBlendRowProc = void (*)(uint8_t*, const uint8_t*, int32_t, const TBlendEntry*);

// Asks the processor once and keeps the answer, preferring the widest procedure. The choice
// affects speed and not results, so a change to the blending has to be made in all three row
// procedures.
TBlendRowProc BlendRowProc() {
#if defined(__x86_64__)
  static const TBlendRowProc P = __builtin_cpu_supports("avx2")     ? BlendRow32AVX2
                                 : __builtin_cpu_supports("sse4.1") ? BlendRow32SSE41
                                                                    : BlendRow32;
  return P;
#else
  return BlendRow32;
#endif
}
}  // namespace

bool AlphaBmpTo32Bmp(TSysBitmap* Dst, int32_t DstX, int32_t DstY, int32_t W, int32_t H, TSysBitmap* Src,
                     int32_t SrcX, int32_t SrcY) {
  if (!HasPixelSize(Dst, 4) || !HasPixelSize(Src, 4)) return false;
  if (!GetCommonRect(DstX, DstY, W, H, SrcX, SrcY, Dst->GetSize(), Src->GetSize())) return false;
  // Table and row procedure are fetched once, outside the row loop.
  const TBlendEntry* T = BlendTable();
  const TBlendRowProc Row = BlendRowProc();
  for (int32_t Y = 0; Y < H; ++Y) Row(Dst->Pixels8(DstY + Y) + DstX * 4, Src->Pixels8(SrcY + Y) + SrcX * 4, W, T);
  return true;
}

// The same blend for bare pixel memory; a count of 0 or less does nothing.
void AlphaBlendRow32(uint8_t* Dst, const uint8_t* Src, int32_t Count) {
  if (Count > 0) BlendRowProc()(Dst, Src, Count, BlendTable());
}

// Unlike BlendTrunc this rounds down: D 13, S 10 and alpha 128 give 11 here and 12 there.
bool AlphaBmpTo24Bmp_LT(TSysBitmap* Dst, int32_t DstX, int32_t DstY, int32_t W, int32_t H, TSysBitmap* Src,
                        int32_t SrcX, int32_t SrcY) {
  return Composite<3>(Dst, Src, DstX, DstY, W, H, SrcX, SrcY, [](uint8_t* D, const uint8_t* S) {
    const int32_t A = S[3];
    if (A == 0) return;
    // Copying makes opaque pixels exact, where the formula could stop one short, as with D 0 and S
    // 255.
    if (A == 255) {
      std::memcpy(D, S, 3);
      return;
    }
    for (int I = 0; I < 3; ++I) D[I] = uint8_t(D[I] + (((S[I] - D[I]) * A) >> 8));
  });
}

// ---- Colour effects ------------------------------------------------------------------------------------

bool BGR8_To_BGRA8(TSysBitmap* Src, TSysBitmap* Dst) {
  // A larger destination is allowed; its pixels outside the source area stay as they are.
  if (!HasPixelSize(Src, 3) || !HasPixelSize(Dst, 4) || Dst->Width < Src->Width || Dst->Height < Src->Height)
    return false;
  for (int32_t Y = 0; Y < Src->Height; ++Y) {
    const TFColor* S = Src->Pixels24(Y);
    TFColorA* D = Dst->Pixels32(Y);
    for (int32_t X = 0; X < Src->Width; ++X) D[X] = FColorToFColorA(S[X], 255);
  }
  return true;
}

namespace {
// Per-pixel effect on a 32-bit bitmap, with or without progress.
template <class F>
bool Effect32(TSysBitmap* Bmp, bool Progress, F Pixel) {
  if (!HasPixelSize(Bmp, 4)) return false;
  TProgressSteps P(Bmp, Bmp->Height);
  for (int32_t Y = 0; Y < Bmp->Height; ++Y) {
    // Without Progress the loop cannot be stopped early, so the whole bitmap is processed.
    if (Progress && !P.Next()) return true;
    TFColorA* Row = Bmp->Pixels32(Y);
    for (int32_t X = 0; X < Bmp->Width; ++X) Pixel(Row[X]);
  }
  if (Progress) P.Done();
  return true;
}

// The weights add up to 1024, so the shift by 10 keeps white at 255 and no result exceeds a byte.
inline int32_t GreyOf(const TFColorA& C) { return (306 * C.R + 601 * C.G + 117 * C.B) >> 10; }
}  // namespace

bool Bmp32_GrayScale(TSysBitmap* Bmp) {
  return Effect32(Bmp, true, [](TFColorA& C) { C.B = C.G = C.R = uint8_t(GreyOf(C)); });
}

// Maps the grey value through two straight pieces per channel that meet near 102, leaving alpha
// alone. Black becomes R 45, G 36, B 29 and white stays 255 in all three.
bool Bmp32_Sepia(TSysBitmap* Bmp) {
  return Effect32(Bmp, true, [](TFColorA& C) {
    const int32_t Y = GreyOf(C);
    // G comes first because B and R are offsets from it. At 101 the three are R 149, G 119, B 94
    // and at 102 they are R 151, G 123, B 97, so there is no visible jump. The results fit a byte
    // without clamping.
    const int32_t G = Y < 102 ? ((Y * 106) >> 7) + 36 : ((Y * 110) >> 7) + 36;
    const int32_t B = Y < 102 ? G - 7 - ((Y * 24) >> 7) : G - 43 + ((Y * 22) >> 7);
    const int32_t R = Y < 102 ? G + 9 + ((Y * 27) >> 7) : G + 47 - ((Y * 24) >> 7);
    C.G = uint8_t(G);
    C.B = uint8_t(B);
    C.R = uint8_t(R);
  });
}

// Uses the plain mean of the three colours, not the weighted grey of GreyOf, and keeps alpha.
bool DesaturateAlphaBmp(TSysBitmap* Bmp) {
  return Effect32(Bmp, false, [](TFColorA& C) { C.B = C.G = C.R = uint8_t((C.R + C.G + C.B) / 3); });
}

bool SetDisabledAlphaBmp(TSysBitmap* Bmp) {
  return Effect32(Bmp, false, [](TFColorA& C) {
    C.B = C.G = C.R = uint8_t((C.R + C.G + C.B) / 3);
    // Cuts alpha to a quarter, so an opaque pixel ends at 63. Running it twice on a bitmap fades
    // it again.
    C.A = uint8_t(C.A >> 2);
  });
}

// At least 256 table entries are required, so any source byte can index the table without a check.
bool BmpY8_ToR5G6B5(TSysBitmap* Src, TSysBitmap* Dst, std::span<const uint16_t> Table) {
  if (!HasPixelSize(Src, 1) || !HasPixelSize(Dst, 2) || Table.size() < 256 || Dst->Width < Src->Width ||
      Dst->Height < Src->Height)
    return false;
  TProgressSteps P(Src, Src->Height);
  for (int32_t Y = 0; Y < Src->Height; ++Y) {
    if (!P.Next()) return true;
    const uint8_t* S = Src->Pixels8(Y);
    uint16_t* D = Dst->Pixels16(Y);
    for (int32_t X = 0; X < Src->Width; ++X) D[X] = Table[S[X]];
  }
  P.Done();
  return true;
}

bool Bmp565_To_Bmp24(TSysBitmap* Src, TSysBitmap* Dst) {
  // Here the destination sets the size and the source has to cover it, the reverse of
  // BmpY8_ToR5G6B5.
  if (!HasPixelSize(Src, 2) || !HasPixelSize(Dst, 3) || Src->Width < Dst->Width || Src->Height < Dst->Height)
    return false;
  for (int32_t Y = 0; Y < Dst->Height; ++Y) {
    const uint16_t* S = Src->Pixels16(Y);
    TFColor* D = Dst->Pixels24(Y);
    for (int32_t X = 0; X < Dst->Width; ++X) {
      const uint32_t V = S[X];
      // Fields are moved to the top of their bytes with the low bits left 0, so 0xFFFF becomes
      // 248, 252, 248 and not full white.
      D[X] = {uint8_t((V & 31) * 8), uint8_t(((V >> 5) & 63) * 4), uint8_t((V >> 8) & 248)};
    }
  }
  return true;
}

// ---- Geometry ------------------------------------------------------------------------------------------

namespace {
// Swaps rows from the outside in through a one-row temporary. With 5 rows, 0 and 4 then 1 and 3
// change places, and the middle one stays.
bool RevertY(TSysBitmap* Bmp, int32_t N) {
  if (!HasPixelSize(Bmp, N)) return false;
  const size_t RowBytes = size_t(Bmp->Width) * size_t(N);
  std::vector<uint8_t> Tmp(RowBytes);
  for (int32_t Y = 0; Y < Bmp->Height / 2; ++Y) {
    uint8_t* A = Bmp->Pixels8(Y);
    uint8_t* B = Bmp->Pixels8(Bmp->Height - 1 - Y);
    std::memcpy(Tmp.data(), A, RowBytes);
    std::memcpy(A, B, RowBytes);
    std::memcpy(B, Tmp.data(), RowBytes);
  }
  return true;
}

// Swaps each pixel with the one point-mirrored through the centre, working inwards from the top
// and bottom rows. A stop leaves the outer rows turned and the inner ones not.
template <int N>
bool Rotate180(TSysBitmap* Bmp) {
  if (!HasPixelSize(Bmp, N)) return false;
  const int32_t W = Bmp->Width;
  const float Step = Bmp->Height ? 2.0f / float(Bmp->Height) : 0;
  float Progress = 0;
  for (int32_t Top = 0, Bottom = Bmp->Height - 1; Top <= Bottom; ++Top, --Bottom, Progress += Step) {
    if (!Bmp->DoProgress(Progress)) return true;
    uint8_t* A = Bmp->Pixels8(Top);
    uint8_t* B = Bmp->Pixels8(Bottom);
    // In the middle row of an odd height both pointers are the same row, so going past half its
    // width would swap the pixels back.
    const int32_t Count = Top == Bottom ? W / 2 : W;
    for (int32_t X = 0; X < Count; ++X) {
      uint8_t T[N];
      std::memcpy(T, A + X * N, N);
      std::memcpy(A + X * N, B + (W - 1 - X) * N, N);
      std::memcpy(B + (W - 1 - X) * N, T, N);
    }
  }
  Bmp->DoProgress(1.0f);
  return true;
}

// Walks the destination and fetches the matching source pixel. For a source 3 wide and 2 high,
// destination (0, 0) comes from source column 0, row 1 clockwise, and from column 2, row 0 the
// other way. Src and Dst must be different bitmaps, since a square one passed as both would be
// overwritten while being read.
template <int N>
bool Rotate90(TSysBitmap* Src, TSysBitmap* Dst, bool Clockwise) {
  if (!HasPixelSize(Src, N) || !HasPixelSize(Dst, N) || Dst->Width != Src->Height || Dst->Height != Src->Width)
    return false;
  TProgressSteps P(Src, Dst->Height);
  for (int32_t Y = 0; Y < Dst->Height; ++Y) {
    if (!P.Next()) return true;
    uint8_t* D = Dst->Pixels8(Y);
    // Destination row Y is source column Y (clockwise) or Width - 1 - Y.
    const int32_t SX = Clockwise ? Y : Src->Width - 1 - Y;
    for (int32_t X = 0; X < Dst->Width; ++X) {
      const int32_t SY = Clockwise ? Src->Height - 1 - X : X;
      std::memcpy(D + X * N, Src->Pixels8(SY) + SX * N, N);
    }
  }
  P.Done();
  return true;
}
}  // namespace

bool Bmp24RevertY(TSysBitmap* Bmp) { return RevertY(Bmp, 3); }
bool Bmp32RevertY(TSysBitmap* Bmp) { return RevertY(Bmp, 4); }
bool Bmp24_Rotate180(TSysBitmap* Bmp) { return Rotate180<3>(Bmp); }
bool Bmp32_Rotate180(TSysBitmap* Bmp) { return Rotate180<4>(Bmp); }
bool Bmp24_Rotate90CW(TSysBitmap* Src, TSysBitmap* Dst) { return Rotate90<3>(Src, Dst, true); }
bool Bmp32_Rotate90CW(TSysBitmap* Src, TSysBitmap* Dst) { return Rotate90<4>(Src, Dst, true); }
bool Bmp24_Rotate90CCW(TSysBitmap* Src, TSysBitmap* Dst) { return Rotate90<3>(Src, Dst, false); }
bool Bmp32_Rotate90CCW(TSysBitmap* Src, TSysBitmap* Dst) { return Rotate90<4>(Src, Dst, false); }

// Lays tiles from the corner of DstRect and draws only what lies in ClipRect. An empty clip is a
// success with nothing drawn, whereas an empty TexRect gives false.
bool FillByTexture32WithClipRect(TSysBitmap* Dst, TSysBitmap* Texture, const TRect& DstRect, const TRect& TexRect,
                                 const TRect& ClipRect) {
  if (!Dst || !Texture) return false;
  TRect C;
  if (!IntersectRect(C, DstRect, ClipRect)) return true;
  const int32_t TW = RectWidth(TexRect), TH = RectHeight(TexRect);
  if (TW < 1 || TH < 1) return false;
  // First and last tile (counted from DstRect's corner) that meet C.
  const int32_t TX0 = (C.Left - DstRect.Left) / TW, TY0 = (C.Top - DstRect.Top) / TH;
  for (int32_t TY = TY0;; ++TY) {
    const int32_t Top = DstRect.Top + TY * TH;
    if (Top >= C.Bottom) break;
    for (int32_t TX = TX0;; ++TX) {
      const int32_t Left = DstRect.Left + TX * TW;
      if (Left >= C.Right) break;
      TRect Part;
      if (!IntersectRect(Part, Rect(Left, Top, Left + TW, Top + TH), C)) continue;
      // The texture position moves by as much as the tile was cut on its left and top: a tile at
      // 20 cut to start at 25 reads from 5 pixels in. The pattern thus stays fixed to DstRect
      // whatever the clip.
      Dst->AssignPixels(Part, Texture, {TexRect.Left + Part.Left - Left, TexRect.Top + Part.Top - Top}, 0);
    }
  }
  return true;
}
