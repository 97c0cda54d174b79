#include "base/MD5.h"

#include <algorithm>
#include <cstring>

namespace {

inline uint32_t Rotl(uint32_t X, int S) { return (X << S) | (X >> (32 - S)); }

inline uint32_t LoadLE(const uint8_t* P) {
  return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}

inline void StoreLE(uint8_t* P, uint32_t V) {
  P[0] = uint8_t(V);
  P[1] = uint8_t(V >> 8);
  P[2] = uint8_t(V >> 16);
  P[3] = uint8_t(V >> 24);
}

constexpr uint32_t K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

void Transform(uint32_t State[4], const uint8_t* Block) {
  uint32_t X[16];
  for (int I = 0; I < 16; ++I) X[I] = LoadLE(Block + 4 * I);
  uint32_t A = State[0], B = State[1], C = State[2], D = State[3];
  for (int I = 0; I < 64; ++I) {
    uint32_t F;
    int G;
    switch (I >> 4) {
      case 0: F = (B & C) | (~B & D); G = I; break;
      case 1: F = (D & B) | (~D & C); G = (5 * I + 1) & 15; break;
      case 2: F = B ^ C ^ D; G = (3 * I + 5) & 15; break;
      default: F = C ^ (B | ~D); G = (7 * I) & 15; break;
    }
    uint32_t T = D;
    D = C;
    C = B;
    B = B + Rotl(A + F + K[I] + X[G], Shifts[I >> 4][I & 3]);
    A = T;
  }
  State[0] += A;
  State[1] += B;
  State[2] += C;
  State[3] += D;
}

}  // namespace

void MD5Init(TMD5Context& Ctx) {
  std::memset(&Ctx, 0, sizeof(Ctx));
  Ctx.State[0] = 0x67452301;
  Ctx.State[1] = 0xefcdab89;
  Ctx.State[2] = 0x98badcfe;
  Ctx.State[3] = 0x10325476;
}

void MD5Add(TMD5Context& Ctx, const void* Data, size_t Len) {
  if (Len == 0) return;
  const uint8_t* P = static_cast<const uint8_t*>(Data);
  size_t Used = (Ctx.Count[0] >> 3) & 63;
  uint64_t Bits = (uint64_t(Ctx.Count[1]) << 32 | Ctx.Count[0]) + (uint64_t(Len) << 3);
  Ctx.Count[0] = uint32_t(Bits);
  Ctx.Count[1] = uint32_t(Bits >> 32);
  if (Used) {
    size_t Take = std::min(Len, 64 - Used);
    std::memcpy(Ctx.Buffer + Used, P, Take);
    P += Take;
    Len -= Take;
    if (Used + Take < 64) return;
    Transform(Ctx.State, Ctx.Buffer);
  }
  for (; Len >= 64; P += 64, Len -= 64) Transform(Ctx.State, P);
  if (Len) std::memcpy(Ctx.Buffer, P, Len);
}

void MD5Add(TMD5Context& Ctx, const TByteArray& Bytes, int32_t Start, int32_t Count) {
  int64_t Size = int64_t(Bytes.size());
  int64_t S = std::clamp<int64_t>(Start, 0, Size);
  int64_t N = std::clamp<int64_t>(Count, 0, Size - S);
  if (N > 0) MD5Add(Ctx, Bytes.data() + S, size_t(N));
}

TMD5Hash MD5Finish(TMD5Context& Ctx) {
  uint8_t Length[8];
  StoreLE(Length, Ctx.Count[0]);
  StoreLE(Length + 4, Ctx.Count[1]);
  size_t Used = (Ctx.Count[0] >> 3) & 63;
  static const uint8_t Padding[64] = {0x80};
  MD5Add(Ctx, Padding, Used < 56 ? 56 - Used : 120 - Used);
  MD5Add(Ctx, Length, 8);
  TMD5Hash Result;
  for (int I = 0; I < 4; ++I) StoreLE(Result.data() + 4 * I, Ctx.State[I]);
  std::memset(&Ctx, 0, sizeof(Ctx));
  return Result;
}

TMD5Hash MD5HashBytes(const void* Data, size_t Len) {
  TMD5Context Ctx;
  MD5Init(Ctx);
  MD5Add(Ctx, Data, Len);
  return MD5Finish(Ctx);
}

TMD5Hash MD5HashBytes(const TByteArray& Bytes, int32_t Start, int32_t Count) {
  TMD5Context Ctx;
  MD5Init(Ctx);
  MD5Add(Ctx, Bytes, Start, Count);
  return MD5Finish(Ctx);
}
