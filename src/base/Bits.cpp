#include "base/Bits.h"

#include <algorithm>
#include <array>

namespace {

struct TByteTables {
  std::array<uint8_t, 256> Flip{};
  std::array<uint8_t, 256> Ones{};
  std::array<uint8_t, 256> Lead{};
  std::array<uint8_t, 256> Final{};

  constexpr TByteTables() {
    constexpr uint8_t Flip4[16] = {0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE,
                                   0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF};
    for (int I = 0; I < 256; ++I) {
      Flip[I] = uint8_t((Flip4[I & 15] << 4) | Flip4[I >> 4]);
      int N = 0;
      for (int B = 0; B < 8; ++B) N += (I >> B) & 1;
      Ones[I] = uint8_t(N);
      int L = 8;
      for (int B = 7; B >= 0; --B)
        if (I & (1 << B)) {
          L = 7 - B;
          break;
        }
      Lead[I] = uint8_t(L);
      int F = 8;
      for (int B = 0; B < 8; ++B)
        if (I & (1 << B)) {
          F = B;
          break;
        }
      Final[I] = uint8_t(F);
    }
  }
};

constexpr TByteTables Tables;

}  // namespace

uint8_t FlipBits8(uint8_t X) { return Tables.Flip[X]; }

uint16_t FlipBits16(uint16_t X) {
  return uint16_t((Tables.Flip[X & 0xFF] << 8) | Tables.Flip[X >> 8]);
}

uint32_t FlipBits32(uint32_t X) {
  return (uint32_t(FlipBits16(uint16_t(X))) << 16) | FlipBits16(uint16_t(X >> 16));
}

int32_t NonZerroBitsCount(uint32_t X) {
  return Tables.Ones[X & 0xFF] + Tables.Ones[(X >> 8) & 0xFF] + Tables.Ones[(X >> 16) & 0xFF] +
         Tables.Ones[X >> 24];
}

int32_t ZerroBitsCount(uint32_t X) { return 32 - NonZerroBitsCount(X); }

int32_t Parity8(uint8_t X) { return Tables.Ones[X] & 1; }
int32_t Parity16(uint16_t X) { return NonZerroBitsCount(X) & 1; }
int32_t Parity32(uint32_t X) { return NonZerroBitsCount(X) & 1; }

int32_t LeadZerroBitsCount(uint32_t X) {
  for (int Shift = 24, Above = 0; Shift >= 0; Shift -= 8, Above += 8) {
    uint8_t B = uint8_t(X >> Shift);
    if (B) return Above + Tables.Lead[B];
  }
  return 32;
}

int32_t FinalZerroBitsCount(uint32_t X) {
  for (int Shift = 0; Shift < 32; Shift += 8) {
    uint8_t B = uint8_t(X >> Shift);
    if (B) return Shift + Tables.Final[B];
  }
  return 32;
}

int32_t MinPowerOf2(int32_t X) {
  if (X <= 0 || X > (int32_t(1) << 30)) return 0;
  if (X == 1) return 1;
  return int32_t(1) << (32 - LeadZerroBitsCount(uint32_t(X - 1)));
}

int64_t MinPowerOf2Int64(int64_t X) {
  if (X <= 0 || X > (int64_t(1) << 62)) return 0;
  int64_t P = 1;
  while (P < X) P <<= 1;
  return P;
}

// ---------------------------------------------------------------------------

TBitSet::TBitSet(int32_t ACount) { SetCount(ACount); }

void TBitSet::Clear() {
  FCount = 0;
  FBits = TByteArray();
}

void TBitSet::SetCount(int32_t N) {
  if (N <= 0) {
    Clear();
    return;
  }
  if (N < FCount) {
    // Zero the dropped bits so that growing again shows zeros.
    for (int32_t I = N; I < FCount && (I & 7); ++I) FBits[I >> 3] &= uint8_t(~(1u << (I & 7)));
    for (size_t B = size_t(N + 7) >> 3; B < size_t(FCount + 7) >> 3; ++B) FBits[B] = 0;
  } else {
    size_t Need = size_t(N - 1) / 8 + 1;
    if (FBits.size() < Need) FBits.resize(Need, 0);
  }
  FCount = N;
}

bool TBitSet::GetBit(int32_t I) const {
  if (I < 0 || I >= FCount) return false;
  return (FBits[I >> 3] >> (I & 7)) & 1;
}

void TBitSet::SetBit(int32_t I, bool Value) {
  if (I < 0 || I >= FCount) return;
  if (Value)
    FBits[I >> 3] |= uint8_t(1u << (I & 7));
  else
    FBits[I >> 3] &= uint8_t(~(1u << (I & 7)));
}

int32_t TBitSet::FindFirstBit(bool Value, int32_t Start, int32_t ACount) const {
  int64_t S = std::clamp<int64_t>(Start, 0, FCount);
  int64_t E = std::clamp<int64_t>(int64_t(Start) + ACount, 0, FCount);
  if (S >= E) return int32_t(S);
  int32_t I = int32_t(S);
  const int32_t End = int32_t(E);
  // Bit by bit up to a byte boundary, then whole bytes, then the rest.
  while (I < End && (I & 7)) {
    if (GetBit(I) == Value) return I;
    ++I;
  }
  const uint8_t NoMatch = Value ? 0x00 : 0xFF;
  while (I + 8 <= End && FBits[I >> 3] == NoMatch) I += 8;
  while (I < End) {
    if (GetBit(I) == Value) return I;
    ++I;
  }
  return End;
}

int32_t TBitSet::FindLastBit(bool Value) const {
  for (int32_t I = FCount - 1; I >= 0; --I)
    if (GetBit(I) == Value) return I;
  return FCount;
}
