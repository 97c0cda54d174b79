#pragma once
// Bitmap builders shared by the operation tests.

#include <cstring>

#include "base/Random.h"
#include "graphics/core/SysBitmap.h"

inline TRef<TSysBitmap> NewBmp(int32_t W, int32_t H, TPixelFormat* PF) {
  return TRef<TSysBitmap>::Adopt(AllocSysBitmap(W, H, PF));
}

// Every byte from the process generator seeded with Seed.
inline TRef<TSysBitmap> RandomBmp(int32_t W, int32_t H, TPixelFormat* PF, uint32_t Seed) {
  auto B = NewBmp(W, H, PF);
  Randomize32(Seed);
  for (int32_t Y = 0; Y < H; ++Y) {
    uint8_t* P = B->Pixels8(Y);
    for (int32_t X = 0; X < W * B->PixelSize(); ++X) P[X] = uint8_t(Random32() >> 24);
  }
  return B;
}

inline bool SameBytes(TSysBitmap* A, TSysBitmap* B) {
  if (A->GetSize() != B->GetSize() || A->PixelSize() != B->PixelSize()) return false;
  for (int32_t Y = 0; Y < A->Height; ++Y)
    if (std::memcmp(A->Pixels8(Y), B->Pixels8(Y), size_t(A->Width * A->PixelSize())) != 0) return false;
  return true;
}

inline TRef<TSysBitmap> Copy(TSysBitmap* B) {
  return TRef<TSysBitmap>::Adopt(static_cast<TSysBitmap*>(ConvertBitmap(B, nullptr, TSysBitmap::Class())));
}
