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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"

// The halving filter 1 2 1 / 2 4 2 / 1 2 1 centred on source pixel (2x, 2y)
// with every coordinate clamped, read straight from the source.
inline uint8_t RefHalf(TSysBitmap* S, int32_t X, int32_t Y, int32_t Ch) {
  static const int Wt[3] = {1, 2, 1};
  int32_t Sum = 0;
  const int32_t N = S->PixelSize();
  for (int J = -1; J <= 1; ++J)
    for (int I = -1; I <= 1; ++I) {
      const int32_t SX = std::clamp(2 * X + I, 0, S->Width - 1), SY = std::clamp(2 * Y + J, 0, S->Height - 1);
      Sum += Wt[I + 1] * Wt[J + 1] * S->Pixels8(SY)[SX * N + Ch];
    }
  return uint8_t(Sum >> 4);
}

// The ImageMagick program (the real one; the name may be taken by others
// earlier on the search path).
inline const char* ImageMagickConvert() { return "/usr/bin/convert"; }

// A W x H plasma picture with an alpha ramp from top (opaque) to bottom,
// made by ImageMagick at test time; nil when it could not be made.
inline TRef<TSysBitmap> PlasmaPicture(int32_t W, int32_t H) {
  TTempFolder Dir;
  const std::string Out = Dir.SysPath() + "/plasma.bgra";
  const std::string Size = std::to_string(W) + "x" + std::to_string(H);
  const std::string Cmd = std::string(ImageMagickConvert()) + " -seed 7 -size " + Size + " plasma:fractal \\( -size " +
                          Size + " gradient:white-black \\) -alpha off -compose CopyOpacity -composite -depth 8 BGRA:" +
                          Out + " 2>/dev/null";
  if (std::system(Cmd.c_str()) != 0) return nullptr;
  std::ifstream F(Out, std::ios::binary);
  std::vector<char> Data((std::istreambuf_iterator<char>(F)), std::istreambuf_iterator<char>());
  if (Data.size() != size_t(W) * size_t(H) * 4) return nullptr;
  auto B = NewBmp(W, H, PF_BGRA8);
  for (int32_t Y = 0; Y < H; ++Y) std::memcpy(B->Pixels8(Y), Data.data() + size_t(Y) * size_t(W) * 4, size_t(W) * 4);
  return B;
}
