#include "media/render/PlanesMix.h"

namespace {

// x / 255 rounded for x up to 255 x 255 + 128 in 16 bits:
// (x + 128 + ((x + 128) >> 8)) >> 8, whole blocks of a fixed length so that
// the compiler makes vector code of them.
constexpr size_t Block = 32;

inline void MixBlock(const uint8_t* Out, const uint8_t* In, uint16_t A, uint16_t B, uint8_t* Dest, size_t N) {
  for (size_t I = 0; I < N; ++I) {
    const uint16_t X = uint16_t(Out[I] * B + In[I] * A + 128);
    Dest[I] = uint8_t((X + (X >> 8)) >> 8);
  }
}

}  // namespace

void MixPlanes(const uint8_t* Out, const uint8_t* In, uint8_t Alpha, uint8_t* Dest, size_t Bytes) {
  const uint16_t A = Alpha, B = uint16_t(255 - Alpha);
  size_t I = 0;
  for (; I + Block <= Bytes; I += Block) MixBlock(Out + I, In + I, A, B, Dest + I, Block);
  MixBlock(Out + I, In + I, A, B, Dest + I, Bytes - I);
}
