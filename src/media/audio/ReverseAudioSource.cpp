/*
 * Plays audio backwards by first draining the source into a data stream, then walking that stream
 * from its end to its start. NextBlock lowers FReadPos by one buffer at a time, reads those bytes
 * forwards and lets ReverseFrames turn them, so both the blocks and the frames inside them run
 * backwards. FBuffer serves the decoding first and the output afterwards.
 */
#include "media/audio/ReverseAudioSource.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "files/MemoryStream.h"

TReverseAudioSource::TReverseAudioSource(TAudioSource* Source, double Duration)
    : TBlockAudioSource(Source->GetFormat(), Duration, 0), FSource(Source) {
  FBuffer.resize(size_t(std::max(1, FStep)) * 4096);
  FReadPos = FSize;
}

void TReverseAudioSource::Dispose() {
  ReleaseData();
  TRefObject::Free(FSource);
  FSource = nullptr;
  TBlockAudioSource::Dispose();
}

TStream* TReverseAudioSource::AllocData() { return new TMemoryStream(); }

void TReverseAudioSource::ReleaseData() {
  TRefObject::Free(FData);
  FData = nullptr;
}

void TReverseAudioSource::ReverseFrames(uint8_t* Buffer, int32_t N, int32_t Step) {
  // A buffer shorter than one frame is left as it is.
  if (Step < 1 || Step > N) return;
  if (Step == 2) {
    std::reverse(reinterpret_cast<uint16_t*>(Buffer), reinterpret_cast<uint16_t*>(Buffer) + N / 2);
  } else if (Step == 4) {
    std::reverse(reinterpret_cast<uint32_t*>(Buffer), reinterpret_cast<uint32_t*>(Buffer) + N / 4);
  } else {
    int32_t Front = 0, Back = N - Step;
    uint8_t Tmp[64];
    std::vector<uint8_t> Big;
    uint8_t* T = Tmp;
    if (Step > int32_t(sizeof Tmp)) {
      Big.resize(size_t(Step));
      T = Big.data();
    }
    while (Front < Back) {
      std::memcpy(T, Buffer + Front, size_t(Step));
      std::memcpy(Buffer + Front, Buffer + Back, size_t(Step));
      std::memcpy(Buffer + Back, T, size_t(Step));
      Front += Step;
      Back -= Step;
    }
  }
}

int32_t TReverseAudioSource::NextBlock(uint8_t*& Block) {
  if (!FData) {
    FData = AllocData();
    // What lies beyond the duration is never played, so it is not kept.
    int64_t Left = FSize;
    while (FSource && Left > 0) {
      const int32_t Want = int32_t(std::min<int64_t>(int64_t(FBuffer.size()), Left));
      const int32_t Got = FSource->GetData(FBuffer.data(), Want);
      if (Got < 1) break;
      FData->WriteBuffer(FBuffer.data(), Got);
      Left -= Got;
    }
    // The source is released as soon as it is drained; Dispose then finds a null pointer.
    TRefObject::Free(std::exchange(FSource, nullptr));
  }
  int32_t N = int32_t(FBuffer.size());
  // With FSize 40000 and a 16384-byte buffer the reads start at 23616 and 7232, then 7232 bytes at
  // 0; the next call returns 0.
  if (N > FReadPos) {
    N = int32_t(FReadPos);
    FReadPos = 0;
  } else {
    FReadPos -= N;
  }
  int32_t Got = 0;
  if (FData->GetSize() > FReadPos) {
    FData->SetPosition(FReadPos);
    Got = std::max(0, FData->ReadBuffer(FBuffer.data(), N));
  }
  // A source that ended early leaves the high positions unfilled, so these zeros come out first
  // once the block is reversed.
  if (Got < N) std::memset(FBuffer.data() + Got, 0, size_t(N - Got));
  if (Got > 0) ReverseFrames(FBuffer.data(), N, FStep);
  Block = FBuffer.data();
  return N;
}
