/*
 * Mixes the started buffers into one 16-bit stereo output without taking a lock. UpdateData moves
 * bytes from a buffer's callback into its ring, and Render has MixInto add them to a 32-bit sum
 * that is clipped at the end. FWrite and FRead are running byte totals, the first advanced by
 * UpdateData and the second by MixInto; their difference is the unread data. Buffers come and go
 * through atomic slots, and FRenderSeq is odd while Render runs, so one Render at a time is
 * assumed.
 */
#include "media/playback/MixerWaveOut.h"

#include <algorithm>
#include <cstring>

#include "base/Threads.h"

namespace {

constexpr int32_t MinRingSize = 65536;
constexpr int32_t MixBlockFrames = 1024;

// The size must be a power of two, since ring positions are found by masking with size - 1. A
// request of 100000 gives 131072; doubling ends at 1 << 29, before the int could overflow.
int32_t RingSizeFor(int32_t BufferSize) {
  int32_t Size = MinRingSize;
  while (Size < BufferSize && Size < (1 << 29)) Size <<= 1;
  return Size;
}

int16_t Clip16(int32_t V) { return int16_t(std::clamp(V, -32768, 32767)); }

}  // namespace

// ---- TMixerWaveOut ---------------------------------------------------------------------

TMixerWaveOut::TMixerWaveOut() {
  for (auto& S : FSlots) S.store(nullptr);
}

// Multiples of 48000 such as 96000 give 48000; 88200, 32000 or an unknown 0 give 44100.
int32_t TMixerWaveOut::ChooseOutputRate(int32_t Native) {
  return Native >= 48000 && Native % 48000 == 0 ? 48000 : 44100;
}

TAudioFormat TMixerWaveOut::DefBufferFormat() {
  int32_t Rate = FRate.load();
  if (Rate == 0) {
    Rate = ChooseOutputRate(GetNativeRate());
    FRate.store(Rate);
  }
  TAudioFormat F = DefAudioFormat;
  F.SampleRate = Rate;
  return F;
}

// Other formats are refused, not converted, because MixInto reads each frame as two 16-bit
// integers at the output's rate. Nil also results when every slot is taken.
TWaveOutBuf* TMixerWaveOut::AllocBuffer(const TAudioFormat& Format, int32_t BufferSize) {
  const TAudioFormat Own = DefBufferFormat();
  if (Format.SampleRate != Own.SampleRate || Format.SampleType.Bits != 16 || Format.ChannelLayout.Count != 2 ||
      (Format.SampleType.Flags & SampleFlag(asf_Float)))
    return nullptr;
  auto* Buf = new TMixerWaveOutBuf(this, Format, BufferSize);
  for (auto& S : FSlots) {
    TMixerWaveOutBuf* Empty = nullptr;
    if (S.compare_exchange_strong(Empty, Buf)) {
      Buf->FRegistered = true;
      return Buf;
    }
  }
  Buf->Free();
  return nullptr;
}

void TMixerWaveOut::Unregister(TMixerWaveOutBuf* Buf) {
  for (auto& S : FSlots) {
    // Set afresh for each slot: a failed exchange overwrites Cur with what the slot held.
    TMixerWaveOutBuf* Cur = Buf;
    S.compare_exchange_strong(Cur, nullptr);
  }
  // A Render that began before the slot was cleared may still read the
  // stream: wait until it has returned.
  const uint32_t Seq = FRenderSeq.load();
  // Waiting for a change is enough, since a later Render finds the slot empty: 7 waits for 8,
  // while 8 returns at once. Called from within Render, this would never return.
  if (Seq & 1)
    while (FRenderSeq.load() == Seq) Sleep(0);
}

void TMixerWaveOut::Render(int16_t* Out, int32_t Frames) {
  FRenderSeq.fetch_add(1);
  int32_t Acc[MixBlockFrames * 2];
  while (Frames > 0) {
    // A request of 2500 frames is mixed as 1024, 1024 and 452, which keeps Acc a fixed size on the
    // stack.
    const int32_t N = std::min(Frames, MixBlockFrames);
    std::memset(Acc, 0, sizeof(int32_t) * 2 * N);
    for (auto& S : FSlots) {
      TMixerWaveOutBuf* Buf = S.load(std::memory_order_acquire);
      if (!Buf || !Buf->GetStarted()) continue;
      // Counted per buffer and block; the frames a buffer lacks simply add nothing.
      if (Buf->MixInto(Acc, N) < N) FUnderruns.fetch_add(1);
    }
    for (int32_t I = 0; I < 2 * N; ++I) Out[I] = Clip16(Acc[I]);
    Out += 2 * N;
    Frames -= N;
  }
  FRenderSeq.fetch_add(1);
}

// ---- TMixerWaveOutBuf ------------------------------------------------------------------

TMixerWaveOutBuf::TMixerWaveOutBuf(TMixerWaveOut* Owner, const TAudioFormat& Format, int32_t BufferSize)
    : TWaveOutBuf(Owner, Format, BufferSize) {
  FRingSize = RingSizeFor(BufferSize);
  FRing = new uint8_t[FRingSize]();
  FStaging = new uint8_t[FRingSize]();
}

void TMixerWaveOutBuf::Dispose() {
  // Must come before the deletes, as Render may be reading the ring until Unregister returns.
  if (FRegistered) static_cast<TMixerWaveOut*>(FOwner)->Unregister(this);
  FRegistered = false;
  delete[] FRing;
  delete[] FStaging;
  FRing = FStaging = nullptr;
  TWaveOutBuf::Dispose();
}

void TMixerWaveOutBuf::SetVolume(float Volume) { FVolume.store(std::clamp(Volume, 0.0f, 1.0f)); }

bool TMixerWaveOutBuf::UpdateData() {
  if (!DataCallback) return false;
  const int64_t W = FWrite.load(std::memory_order_relaxed);
  int32_t Free = int32_t(FRingSize - (W - FRead.load(std::memory_order_acquire)));
  Free -= Free % 4;  // whole frames only
  if (Free <= 0) return false;
  const int32_t N = DataCallback(FStaging, FRingSize - 1, Free);
  if (N < 1) return false;
  const int32_t Pos = int32_t(W & (FRingSize - 1));
  // Splits the copy at the ring's end: with a ring of 65536, W 131000 and N 200, Pos is 65464, so
  // 72 bytes go there and 128 to the start.
  const int32_t First = std::min(N, FRingSize - Pos);
  std::memcpy(FRing + Pos, FStaging, First);
  std::memcpy(FRing, FStaging + First, N - First);
  // Published after the copies, so a reader that sees the new total also sees the bytes.
  FWrite.store(W + N, std::memory_order_release);
  return true;
}

int32_t TMixerWaveOutBuf::MixInto(int32_t* Acc, int32_t Frames) {
  const int64_t R = FRead.load(std::memory_order_relaxed);
  const int64_t Avail = (FWrite.load(std::memory_order_acquire) - R) / 4;
  const int32_t N = int32_t(std::min<int64_t>(Avail, Frames));
  if (N <= 0) return 0;
  const float Vol = FVolume.load(std::memory_order_relaxed);
  const int32_t Mask = FRingSize - 1;
  int32_t Pos = int32_t(R & Mask);
  // Samples are little-endian 16-bit; the ring size is a multiple of 4, so a
  // frame never wraps.
  if (Vol >= 1.0f) {
    for (int32_t I = 0; I < N; ++I) {
      int16_t LR[2];
      std::memcpy(LR, FRing + Pos, 4);
      Acc[2 * I] += LR[0];
      Acc[2 * I + 1] += LR[1];
      Pos = (Pos + 4) & Mask;
    }
  } else {
    // Volume in 16.16 fixed point: 0.5 gives 32768, and a sample of 1000 becomes 500. SetVolume's
    // limit of 1 keeps the product within 32 bits.
    const int32_t Gain = int32_t(Vol * 65536.0f + 0.5f);
    for (int32_t I = 0; I < N; ++I) {
      int16_t LR[2];
      std::memcpy(LR, FRing + Pos, 4);
      Acc[2 * I] += (LR[0] * Gain) >> 16;
      Acc[2 * I + 1] += (LR[1] * Gain) >> 16;
      Pos = (Pos + 4) & Mask;
    }
  }
  // Released only after the samples are read, as UpdateData may then overwrite them.
  FRead.store(R + int64_t(N) * 4, std::memory_order_release);
  return N;
}

// Clips once, after the whole sum: 30000 + 10000 - 15000 gives 25000, where clipping at each step
// would give 17767.
void PlainMixClip(const int16_t* const* Sources, int32_t Count, int16_t* Out, int32_t Frames) {
  for (int32_t I = 0; I < 2 * Frames; ++I) {
    int32_t S = 0;
    for (int32_t K = 0; K < Count; ++K) S += Sources[K][I];
    Out[I] = Clip16(S);
  }
}
