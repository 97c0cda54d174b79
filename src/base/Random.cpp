#include "base/Random.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <random>

#include "base/MD5.h"

namespace {

// Relaxed atomics keep concurrent draws free of data races; a single thread
// sees exactly the documented sequence.
std::atomic<uint32_t> ProcessState{0};

inline uint32_t LcgStep(uint32_t S) { return S * 1664525u + 1013904223u; }

inline float MantissaToFloat(uint32_t R) {
  uint32_t Bits = 0x3F800000u | (R & 0x7FFFFFu);
  float F;
  std::memcpy(&F, &Bits, sizeof(F));
  return F - 1.0f;
}

// The process's standard generator, seeded from the clock on first use.
uint32_t StdRandomBelow(uint32_t Limit) {
  static std::mutex Lock;
  static std::minstd_rand Gen(
      uint32_t(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
  std::lock_guard<std::mutex> Guard(Lock);
  return std::uniform_int_distribution<uint32_t>(0, Limit - 1)(Gen);
}

int HexDigit(char16_t C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  return 0;
}

TRandomGenerator* DefaultAllocRandomGenerator(bool Seeded) {
  auto* G = new THashRandom;
  if (Seeded) G->Randomize();
  return G;
}

}  // namespace

TAllocRandomGenerator AllocRandomGenerator = DefaultAllocRandomGenerator;

void Randomize32(uint32_t Seed) { ProcessState.store(Seed, std::memory_order_relaxed); }

uint32_t Random32() {
  uint32_t S = LcgStep(ProcessState.load(std::memory_order_relaxed));
  ProcessState.store(S, std::memory_order_relaxed);
  return S;
}

float RandomFloat() { return MantissaToFloat(Random32()); }

// ---------------------------------------------------------------------------

int32_t TRandomGenerator::Random(int32_t Range) {
  if (Range < 1) return 0;
  return int32_t(Random32() % uint32_t(Range));
}

uint32_t TRandomGenerator::Random32() {
  // Nearest whole number, ties to even (the default rounding mode).
  return uint32_t(int64_t(std::nearbyint(double(RandomFloat()) * 4294967296.0)));
}

float TRandomGenerator::RandomFloat() { return MantissaToFloat(Random32()); }

void TRandomGenerator::Randomize() {
  uint32_t Seed = (StdRandomBelow(2147483647u) * 2u) ^ StdRandomBelow(2147483647u);
  SetSeed(Seed);
}

String TRandomGenerator::GetStateStr() { return GetState().ToString(); }

void TRandomGenerator::SetStateStr(const String& Text) { SetState(StringToByteString(Text)); }

// ---------------------------------------------------------------------------

uint32_t TLinearCongruentialRandom::Random32() {
  FState = LcgStep(FState);
  return FState;
}

TByteString TLinearCongruentialRandom::GetState() { return Int64ToByteString(FState); }

void TLinearCongruentialRandom::SetState(const TByteString& State) {
  FState = uint32_t(State.ToInt64());
}

// ---------------------------------------------------------------------------

namespace {

void HashRandomStateBytes(uint32_t Seed, uint64_t Counter, uint8_t Out[12]) {
  for (int I = 0; I < 4; ++I) Out[I] = uint8_t(Seed >> (8 * I));
  for (int I = 0; I < 8; ++I) Out[4 + I] = uint8_t(Counter >> (8 * I));
}

}  // namespace

uint32_t THashRandom::Random32() {
  uint8_t State[12];
  HashRandomStateBytes(FSeed, FCounter, State);
  TMD5Hash D = MD5HashBytes(State, sizeof(State));
  uint32_t R = 0;
  for (int W = 0; W < 4; ++W)
    R ^= uint32_t(D[4 * W]) | (uint32_t(D[4 * W + 1]) << 8) | (uint32_t(D[4 * W + 2]) << 16) |
         (uint32_t(D[4 * W + 3]) << 24);
  ++FCounter;
  return R;
}

void THashRandom::SetSeed(uint32_t Seed) {
  FSeed = Seed;
  FCounter = 0;
}

TByteString THashRandom::GetState() {
  uint8_t State[12];
  HashRandomStateBytes(FSeed, FCounter, State);
  int Len = 12;
  while (Len > 0 && State[Len - 1] == 0) --Len;
  static const char Hex[] = "0123456789ABCDEF";
  char Text[24];
  for (int I = 0; I < Len; ++I) {
    Text[2 * I] = Hex[State[I] >> 4];
    Text[2 * I + 1] = Hex[State[I] & 15];
  }
  return Data2ByteString(Text, 2 * Len);
}

void THashRandom::SetState(const TByteString& State) {
  // Missing or non-hexadecimal characters count as the digit 0.
  String Text = State.ToString();
  uint8_t Bytes[12] = {};
  for (size_t I = 0; I < 12; ++I) {
    int Hi = 2 * I < Text.size() ? HexDigit(Text[2 * I]) : 0;
    int Lo = 2 * I + 1 < Text.size() ? HexDigit(Text[2 * I + 1]) : 0;
    Bytes[I] = uint8_t(Hi * 16 + Lo);
  }
  FSeed = 0;
  FCounter = 0;
  for (int I = 0; I < 4; ++I) FSeed |= uint32_t(Bytes[I]) << (8 * I);
  for (int I = 0; I < 8; ++I) FCounter |= uint64_t(Bytes[4 + I]) << (8 * I);
}
