/*
 * Reads the wrapped source in blocks of fixed size and turns each into one output block, with both
 * frame counts derived from the two rates in the constructor. The inherited ReadData drives it
 * through NextBlock, which fills FInput and leaves the result in FOutput until the next call.
 */
#include "media/audio/AudioResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/audio/Rational.h"

namespace {

TAudioFormat WithRate(TAudioFormat F, int32_t Rate) {
  F.SampleRate = Rate;
  return F;
}

}  // namespace

TAudioResampler::TAudioResampler(TAudioSource* Source, int32_t NewSampleRate)
    : TBlockAudioSource(WithRate(Source->GetFormat(), NewSampleRate), Source->GetDuration(), Source->GetPosition()),
      FSource(Source) {
  const TRational R = Rational(Source->GetSampleRate(), NewSampleRate);
  // Rates whose reduced ratio has huge terms (a damaged header) would need
  // blocks of gigabytes: they get none, like rates without a ratio.
  constexpr int64_t MaxFrames = 1 << 20;
  if (R.Num > 0 && R.Den > 0) {
    // K is the smallest factor that lifts the output block above 1023 frames. For 44100 to 48000
    // Hz the ratio is 147/160, so K is 7 and 1029 input frames become 1120.
    const int64_t K = 1023 / R.Den + 1;
    if (K * R.Num <= MaxFrames && K * R.Den <= MaxFrames) {
      FInFrames = int32_t(K * R.Num);
      FOutFrames = int32_t(K * R.Den);
    }
  }
  const size_t Channels = size_t(std::max(0, FStep / 2));
  FInput.resize(size_t(FInFrames) * Channels);
  FOutput.resize(size_t(FOutFrames) * Channels);
}

void TAudioResampler::Dispose() {
  TRefObject::Free(FSource);
  FSource = nullptr;
  TBlockAudioSource::Dispose();
}

void TAudioResampler::Interpolate(const int16_t* In, int32_t InFrames, int16_t* Out, int32_t OutFrames,
                                  int32_t Channels) {
  if (InFrames < 1) return;
  // The step is in 1/256 of an input frame and maps the last output frame onto the last input
  // frame. For 3 frames into 5 it is 128, so output frame 1 lies halfway between inputs 0 and 1.
  const float D = OutFrames < 2 ? 0.0f : float(double(InFrames - 1) * 256.0 / double(OutFrames - 1));
  const int32_t Last = InFrames - 1;
  for (int32_t I = 0; I < OutFrames; ++I) {
    const int32_t P = int32_t(std::nearbyint(float(I) * D));
    const int32_t F = P & 255;
    const int32_t J = std::min(P >> 8, Last);
    const int16_t* S = In + size_t(J) * size_t(Channels);
    int16_t* O = Out + size_t(I) * size_t(Channels);
    // The last input frame has no successor to blend with, so it is copied.
    if (F == 0 || J == Last) {
      std::memcpy(O, S, size_t(Channels) * 2);
      continue;
    }
    const int16_t* S2 = S + Channels;
    for (int32_t C = 0; C < Channels; ++C)
      O[C] = int16_t(S[C] + (int64_t(F) * (S2[C] - S[C])) / 256);
  }
}

int32_t TAudioResampler::NextBlock(uint8_t*& Block) {
  Block = reinterpret_cast<uint8_t*>(FOutput.data());
  const int32_t Want = FStep * FInFrames;
  if (Want < 1) return 0;
  uint8_t* In = reinterpret_cast<uint8_t*>(FInput.data());
  const int32_t Got = FSource->ReadData(In, Want);
  if (Got < 1) return 0;
  // The last short block: the rest of the input is silence, never the bytes
  // of the block before.
  if (Got < Want) std::memset(In + Got, 0, size_t(Want - Got));
  Interpolate(FInput.data(), FInFrames, FOutput.data(), FOutFrames, FStep / 2);
  const int32_t Out = FStep * FOutFrames;
  // A short read yields a proportional share: with 4116 bytes wanted and 4480 out, 1000 bytes read
  // give 1089, then 1092 at 4 bytes a frame.
  if (Got == Want) return Out;
  // Rounded up to whole frames.
  const int64_t Bytes = (int64_t(Out) * Got + Want - 1) / Want;
  return int32_t(std::min<int64_t>(Out, (Bytes + FStep - 1) / FStep * FStep));
}
