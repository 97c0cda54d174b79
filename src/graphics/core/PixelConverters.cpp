// The converter classes: the checked entry points and every CopyPixels.
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "graphics/core/SysPixelFormat.h"

// ---- Checked entry points ------------------------------------------------------

bool TConvertOperator::CheckRun(std::size_t DstBytes, std::size_t DstOffset, std::size_t SrcBytes,
                                int32_t SrcOffset, int32_t Count) const {
  // DstOffset and SrcOffset are in bytes, Count is in pixels. CopyPixels does no bounds checks of
  // its own, so this test is what keeps a run inside both buffers.
  if (Count < 0 || SrcOffset < 0 || !FDest || !FSource) return false;
  // Pixels wider than 8 bytes pass only when both sides are the same format object, because
  // TBitConvertor packs a pixel into 64 bits and writes nothing for wider ones.
  if (FDest->BytesPerPixel > 8 && FDest != FSource) return false;
  if (FSource->BytesPerPixel > 8 && FDest != FSource) return false;
  // The sums are made in 64 bits so that a large Count can't wrap and pass the test. Ten 3-byte
  // source pixels from offset 2 need 32 bytes.
  const uint64_t DstNeed = uint64_t(DstOffset) + uint64_t(Count) * uint64_t(FDest->BytesPerPixel);
  const uint64_t SrcNeed = uint64_t(SrcOffset) + uint64_t(Count) * uint64_t(FSource->BytesPerPixel);
  return DstNeed <= DstBytes && SrcNeed <= SrcBytes;
}


// Shared body of the typed entry points. DstIndex counts elements of the span while SrcOffset
// counts bytes; ElemSize turns the span's size and the index into bytes, so index 5 in a span of
// words starts at byte 10. The negative test must come before the cast to size_t. A Count of 0
// that passes the checks returns true without calling CopyPixels.
#define VC_CONVERT_BODY(ElemSize)                                                                        \
  if (DstIndex < 0) return false;                                                                        \
  if (!CheckRun(Dst.size() * (ElemSize), std::size_t(DstIndex) * (ElemSize), Src.size(), SrcOffset, Count)) \
    return false;                                                                                        \
  if (Count > 0)                                                                                         \
    CopyPixels(reinterpret_cast<uint8_t*>(Dst.data()) + std::size_t(DstIndex) * (ElemSize),              \
               Src.data() + SrcOffset, Count);                                                           \
  return true

// The elements are bytes here, so DstIndex is a byte offset and not a pixel number.
bool TConvertOperator::Convert(std::span<uint8_t> Dst, std::span<const uint8_t> Src, int32_t DstIndex,
                               int32_t SrcOffset, int32_t Count) {
  VC_CONVERT_BODY(1);
}

bool TConvertOperator::ConvertToWords(std::span<uint16_t> Dst, std::span<const uint8_t> Src, int32_t DstIndex,
                                      int32_t SrcOffset, int32_t Count) {
  VC_CONVERT_BODY(2);
}

bool TConvertOperator::ConvertToFColor(std::span<TFColor> Dst, std::span<const uint8_t> Src, int32_t DstIndex,
                                       int32_t SrcOffset, int32_t Count) {
  VC_CONVERT_BODY(3);
}

bool TConvertOperator::ConvertToFColorA(std::span<TFColorA> Dst, std::span<const uint8_t> Src, int32_t DstIndex,
                                        int32_t SrcOffset, int32_t Count) {
  VC_CONVERT_BODY(4);
}

bool TConvertOperator::ConvertToFColor16(std::span<TFColor16> Dst, std::span<const uint8_t> Src, int32_t DstIndex,
                                         int32_t SrcOffset, int32_t Count) {
  VC_CONVERT_BODY(8);
}

#undef VC_CONVERT_BODY

// ---- Generic converters ------------------------------------------------------------

void TDirectConvertor::CopyPixels(uint8_t* Dst, const uint8_t* Src, int32_t Count) const {
  // Overlapping runs are allowed, since memmove copies as if through a buffer. Count must not be
  // negative, as the cast would make it huge.
  std::memmove(Dst, Src, std::size_t(Count) * std::size_t(FBytes));
}

// Plans the conversion once so that CopyPixels only replays two lists. Every destination channel
// lands in exactly one of them, so no output byte is left unset. Source B,G,R to destination
// R,G,B,A gives the pairs 2 to 0, 1 to 1 and 0 to 2, and a fill of 255 at 3.
TByteConvertor::TByteConvertor(const TConvertFormat& Dst, const TConvertFormat& Src)
    : FSrcCount(Src.Count()), FDstCount(Dst.Count()) {
  int32_t ByKind[5] = {-1, -1, -1, -1, -1};
  // Each entry holds the source position of a kind, or -1 when the source lacks it. If a kind
  // occurs twice, the later position wins.
  for (int32_t I = 0; I < Src.Count(); ++I)
    if (Src.Channels[I].Kind != ck_Filler) ByKind[Src.Channels[I].Kind] = I;
  for (int32_t J = 0; J < Dst.Count(); ++J) {
    const uint8_t K = Dst.Channels[J].Kind;
    if (K != ck_Filler && ByKind[K] >= 0)
      FPairs.push_back({ByKind[K], J});
    else
      FFills.push_back({J, K == ck_Alpha ? uint8_t(255) : uint8_t(0)});
  }
}

// The channel counts serve as pixel sizes, one byte per channel. Dst must not be Src when channels
// change places: an early pair would overwrite a byte that a later pair still reads.
void TByteConvertor::CopyPixels(uint8_t* Dst, const uint8_t* Src, int32_t Count) const {
  for (int32_t P = 0; P < Count; ++P) {
    uint8_t* D = Dst + std::size_t(P) * std::size_t(FDstCount);
    const uint8_t* S = Src + std::size_t(P) * std::size_t(FSrcCount);
    for (const TPair& Pr : FPairs) D[Pr.Dst] = S[Pr.Src];
    for (const TFill& F : FFills) D[F.Dst] = F.Value;
  }
}

TBitConvertor::TBitConvertor(const TConvertFormat& Dst, int32_t DstBytes, const TConvertFormat& Src,
                             int32_t SrcBytes)
    : FSrcBytes(SrcBytes), FDstBytes(DstBytes) {
  struct TSrcChannel {
    int32_t Shift = -1;
    int32_t Bits = 0;
  } ByKind[5];
  // Channels are laid out from the lowest bit up, and fillers advance Pos too. Widths of 5, 6 and
  // 5 therefore give the shifts 0, 5 and 11.
  int32_t Pos = 0;
  for (const TChannelDesc& C : Src.Channels) {
    if (C.Kind != ck_Filler && Pos < 64) ByKind[C.Kind] = {Pos, C.Bits > 32 ? 32 : C.Bits};
    Pos += C.Bits;
  }
  Pos = 0;
  for (const TChannelDesc& C : Dst.Channels) {
    if (Pos >= 64) break;
    const int32_t W = C.Bits > 32 ? 32 : C.Bits;
    if (C.Kind != ck_Filler) {
      TOut O{};
      O.Shift = Pos;
      O.Delta = W;
      // A SrcShift of -1 tells CopyPixels to use Default, which is all ones for a missing alpha
      // and 0 for a missing colour.
      O.SrcShift = -1;
      const TSrcChannel& S = ByKind[C.Kind];
      if (S.Shift >= 0) {
        O.SrcShift = S.Shift;
        // The shift is done in 64 bits because a 32-bit channel would otherwise shift by the full
        // width of its type.
        O.SrcMask = uint32_t((uint64_t(1) << S.Bits) - 1);
        O.SrcBits = S.Bits;
        O.Delta = W - S.Bits;
      } else {
        O.Default = C.Kind == ck_Alpha ? (uint64_t(1) << W) - 1 : 0;
      }
      FOuts.push_back(O);
    }
    Pos += C.Bits;
  }
}

void TBitConvertor::CopyPixels(uint8_t* Dst, const uint8_t* Src, int32_t Count) const {
  if (FSrcBytes > 8 || FDstBytes > 8) return;
  for (int32_t P = 0; P < Count; ++P) {
    uint64_t In = 0;
    const uint8_t* S = Src + std::size_t(P) * std::size_t(FSrcBytes);
    // Bytes are gathered from last to first, so byte 0 ends up in the low bits whatever the
    // machine's byte order. The whole pixel is read before any of it is written.
    for (int32_t I = FSrcBytes - 1; I >= 0; --I) In = In << 8 | S[I];
    uint64_t Out = 0;
    for (const TOut& O : FOuts) {
      uint64_t V;
      if (O.SrcShift < 0) {
        V = O.Default;
      } else {
        V = (In >> O.SrcShift) & O.SrcMask;
        if (O.Delta > 0) {
          // Widening repeats the value's bits, so the full range maps onto
          // the full range evenly (5-bit 1 becomes 8-bit 8, 31 becomes 255).
          const uint64_t Top = V << O.Delta;
          V = Top;
          // Copies of the value are laid below the first until the width is filled: 2-bit 1
          // widened to 8 bits is 64, then 16, 4 and 1 are added, giving 85. The SrcBits test stops
          // an endless loop, since K would never advance for an empty channel.
          for (int32_t K = O.SrcBits; K < O.SrcBits + O.Delta && O.SrcBits > 0; K += O.SrcBits) V |= Top >> K;
        } else if (O.Delta < 0) {
          // Narrowing keeps the top bits and drops the rest: from 8 bits to 5, 255 becomes 31 and
          // 7 becomes 0.
          V >>= -O.Delta;
        }
      }
      Out |= V << O.Shift;
    }
    uint8_t* D = Dst + std::size_t(P) * std::size_t(FDstBytes);
    // Destination fillers have no entry in FOuts, so their bits are written as 0.
    for (int32_t I = 0; I < FDstBytes; ++I, Out >>= 8) D[I] = uint8_t(Out);
  }
}

// ---- Special converters --------------------------------------------------------------

void TAYtoRGBConvertor::CopyPixels(uint8_t* Dst, const uint8_t* Src, int32_t Count) const {
  // The output grows to three bytes per pixel, so Dst must not overlap Src: the first pixel alone
  // would overwrite the next two source bytes.
  for (int32_t P = 0; P < Count; ++P) Dst[3 * P] = Dst[3 * P + 1] = Dst[3 * P + 2] = Src[P];
}

namespace {
// Scalar forms from pixel P on; the first moves 32-bit words, the last pixel
// byte by byte so that nothing past the run is read or written.
void RGBToRGBARun(uint8_t* Dst, const uint8_t* Src, int32_t P, int32_t Count) {
  for (; P < Count - 1; ++P) {
    uint32_t W;
    // The fourth byte loaded belongs to the next pixel; the OR below replaces it with alpha 255.
    std::memcpy(&W, Src + 3 * std::size_t(P), 4);
    W |= 0xFF000000u;
    std::memcpy(Dst + 4 * std::size_t(P), &W, 4);
  }
  if (P >= Count) return;
  const std::size_t L = std::size_t(P);
  Dst[4 * L] = Src[3 * L];
  Dst[4 * L + 1] = Src[3 * L + 1];
  Dst[4 * L + 2] = Src[3 * L + 2];
  Dst[4 * L + 3] = 255;
}

void RGBAToRGBRun(uint8_t* Dst, const uint8_t* Src, int32_t P, int32_t Count) {
  // Each copy puts its alpha on the first byte of the next pixel, and the following step
  // overwrites it. This works only in ascending order.
  for (; P < Count - 1; ++P) std::memcpy(Dst + 3 * std::size_t(P), Src + 4 * std::size_t(P), 4);
  if (P >= Count) return;
  const std::size_t L = std::size_t(P);
  Dst[3 * L] = Src[4 * L];
  Dst[3 * L + 1] = Src[4 * L + 1];
  Dst[3 * L + 2] = Src[4 * L + 2];
}

#if defined(__x86_64__)
// Four pixels per shuffle; 16-byte loads and stores stay inside the run
// while six pixels remain.
__attribute__((target("ssse3"))) void RGBToRGBASSSE3(uint8_t* Dst, const uint8_t* Src, int32_t Count) {
  // An index of -1 makes the shuffle write 0, leaving the alpha byte clear for the OR.
  const __m128i Shuffle = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i Alpha = _mm_set1_epi32(int32_t(0xFF000000u));
  int32_t P = 0;
  // Each step reads 16 bytes but uses 12. With Count = 10 it runs at P = 0 and 4, the second load
  // ending at byte 28 of 30, and the scalar form does pixels 8 and 9.
  for (; P + 6 <= Count; P += 4) {
    const __m128i In = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + 3 * std::size_t(P)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + 4 * std::size_t(P)),
                     _mm_or_si128(_mm_shuffle_epi8(In, Shuffle), Alpha));
  }
  RGBToRGBARun(Dst, Src, P, Count);
}

__attribute__((target("ssse3"))) void RGBAToRGBSSSE3(uint8_t* Dst, const uint8_t* Src, int32_t Count) {
  const __m128i Shuffle = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  int32_t P = 0;
  for (; P + 6 <= Count; P += 4) {
    const __m128i In = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + 4 * std::size_t(P)));
    // The last four bytes stored are zeros beyond the four pixels. The next step or the scalar
    // tail overwrites them, and at least two pixels are left for it.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + 3 * std::size_t(P)), _mm_shuffle_epi8(In, Shuffle));
  }
  RGBAToRGBRun(Dst, Src, P, Count);
}

// Set once during start-up. Before that it reads as false, so an earlier call takes the scalar
// form, which gives the same bytes.
const bool HaveSSSE3 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") != 0;
}();
#endif
}  // namespace

void TRGBToRGBA::CopyPixels(uint8_t* Dst, const uint8_t* Src, int32_t Count) const {
#if defined(__x86_64__)
  if (HaveSSSE3) return RGBToRGBASSSE3(Dst, Src, Count);
#endif
  RGBToRGBARun(Dst, Src, 0, Count);
}

void TRGBAToRGB::CopyPixels(uint8_t* Dst, const uint8_t* Src, int32_t Count) const {
#if defined(__x86_64__)
  if (HaveSSSE3) return RGBAToRGBSSSE3(Dst, Src, Count);
#endif
  RGBAToRGBRun(Dst, Src, 0, Count);
}

void TBGRAToPremulBGRA::CopyPixels(uint8_t* Dst, const uint8_t* Src, int32_t Count) const {
  for (int32_t P = 0; P < Count; ++P, Src += 4, Dst += 4) {
    const uint32_t A = Src[3];
    if (A == 255) {
      // The shift below would lower 255 to 254, so opaque pixels are copied as they are.
      std::memcpy(Dst, Src, 4);
    } else if (A == 0) {
      // Colour is cleared along with alpha here, whereas TFColorA::Premul gives opaque black.
      std::memset(Dst, 0, 4);
    } else {
      Dst[0] = uint8_t((Src[0] * A) >> 8);
      Dst[1] = uint8_t((Src[1] * A) >> 8);
      Dst[2] = uint8_t((Src[2] * A) >> 8);
      Dst[3] = uint8_t(A);
    }
  }
}

void TPremulBGRAToBGRA::CopyPixels(uint8_t* Dst, const uint8_t* Src, int32_t Count) const {
  for (int32_t P = 0; P < Count; ++P, Src += 4, Dst += 4) {
    const uint32_t A = Src[3];
    if (A == 0 || A == 255) {
      std::memmove(Dst, Src, 4);
      continue;
    }
    // K is 255 / A in fixed point with 8 fraction bits (65280 = 255 * 256). At alpha 128 it is
    // 510, so 100 becomes 51000 shr 8 = 199. Alpha 0 has been handled above and can't reach the
    // division.
    const uint32_t K = 65280 / A;
    // Colour above alpha is not valid premultiplied data; it saturates
    // instead of wrapping round to a dark value.
    for (int I = 0; I < 3; ++I) {
      const uint32_t V = (Src[I] * K) >> 8;
      Dst[I] = V > 255 ? uint8_t(255) : uint8_t(V);
    }
    Dst[3] = uint8_t(A);
  }
}

namespace {
// 5 and 6 bits to 8 by repeating their top bits (31 -> 255, 1 -> 8).
inline uint8_t Widen5(uint32_t V) { return uint8_t(V << 3 | V >> 2); }
// Six bits leave only two to fill, hence the shift by 4: 63 gives 252 + 3 = 255 and 32 gives 128 +
// 2 = 130.
inline uint8_t Widen6(uint32_t V) { return uint8_t(V << 2 | V >> 4); }
}  // namespace

void TR5G6B5ToBGR8::CopyPixels(uint8_t* Dst, const uint8_t* Src, int32_t Count) const {
  for (int32_t P = 0; P < Count; ++P, Src += 2, Dst += 3) {
    // The word is built low byte first. Bytes 00 F8 make 0xF800, whose red field of 31 becomes 255
    // and is written third.
    const uint32_t V = uint32_t(Src[0]) | uint32_t(Src[1]) << 8;
    Dst[0] = Widen5(V & 31);
    Dst[1] = Widen6((V >> 5) & 63);
    Dst[2] = Widen5((V >> 11) & 31);
  }
}

void TX1R5G5B5ToBGR8::CopyPixels(uint8_t* Dst, const uint8_t* Src, int32_t Count) const {
  for (int32_t P = 0; P < Count; ++P, Src += 2, Dst += 3) {
    const uint32_t V = uint32_t(Src[0]) | uint32_t(Src[1]) << 8;
    Dst[0] = Widen5(V & 31);
    Dst[1] = Widen5((V >> 5) & 31);
    // The mask drops bit 15, which carries no colour. Green has five bits in this layout, so red
    // starts at bit 10 and not 11.
    Dst[2] = Widen5((V >> 10) & 31);
  }
}
