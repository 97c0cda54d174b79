/*
 * Pulls blocks of mono frames from the source it owns and writes each frame twice in a row, which
 * gives interleaved stereo of twice the size.
 */
#include "media/audio/Mono2StereoResampler.h"

#include <cstring>

namespace {

TAudioFormat StereoOf(TAudioFormat F) {
  F.ChannelLayout = AUDIO_CHANNEL_LAYOUT_STEREO;
  return F;
}

}  // namespace

TMono2StereoResampler::TMono2StereoResampler(TAudioSource* Source)
    : TBlockAudioSource(StereoOf(Source->GetFormat()), Source->GetDuration(), Source->GetPosition()),
      FSource(Source),
      FSourceStep(Source->GetStep()) {
  FInput.resize(size_t(FramesPerBlock) * size_t(FSourceStep));
  FOutput.resize(size_t(2 * FramesPerBlock) * size_t(FSourceStep));
}

void TMono2StereoResampler::Dispose() {
  TRefObject::Free(FSource);
  FSource = nullptr;
  TBlockAudioSource::Dispose();
}

int32_t TMono2StereoResampler::NextBlock(uint8_t*& Block) {
  Block = FOutput.data();
  const int32_t Got = FSource->ReadData(FInput.data(), int32_t(FInput.size()));
  // The step check also guards the division below.
  if (Got < 1 || FSourceStep < 1) return 0;
  // Only whole frames count: with a step of 2, 5 bytes give 2 frames and 8 bytes of output, and
  // the odd byte is dropped.
  const int32_t Frames = Got / FSourceStep;
  const size_t S = size_t(FSourceStep);
  for (int32_t I = 0; I < Frames; ++I) {
    const uint8_t* In = FInput.data() + size_t(I) * S;
    uint8_t* Out = FOutput.data() + size_t(I) * 2 * S;
    std::memcpy(Out, In, S);
    std::memcpy(Out + S, In, S);
  }
  return 2 * Frames * FSourceStep;
}
