#pragma once
// Changes the sample rate of 16-bit signed audio by linear interpolation; a
// fallback of ConvertAudioSource. Every channel of a frame is interpolated on
// its own, so any channel count works.

#include <vector>

#include "media/audio/AudioSource.h"

class TAudioResampler : public TBlockAudioSource {
public:
  // Takes Source over. The blocks cover the same stretch of time on both
  // sides: the output block is the smallest multiple of the reduced ratio's
  // denominator above 1023 frames. Rates that give no positive ratio, or
  // blocks beyond 2^20 frames, give empty blocks (nothing is delivered).
  TAudioResampler(TAudioSource* Source, int32_t NewSampleRate);

  int32_t GetInputFrames() const { return FInFrames; }
  int32_t GetOutputFrames() const { return FOutFrames; }

  // Interpolates InFrames frames of Channels 16-bit samples into OutFrames
  // frames (24.8 fixed-point positions; never reads past the last input
  // frame).
  static void Interpolate(const int16_t* In, int32_t InFrames, int16_t* Out, int32_t OutFrames, int32_t Channels);

protected:
  void Dispose() override;
  int32_t NextBlock(uint8_t*& Block) override;

private:
  TAudioSource* FSource;
  int32_t FInFrames = 0;
  int32_t FOutFrames = 0;
  std::vector<int16_t> FInput;
  std::vector<int16_t> FOutput;
};
