#pragma once
// Widens mono audio to stereo by sending each frame to both channels; a
// fallback of ConvertAudioSource.

#include <vector>

#include "media/audio/AudioSource.h"

class TMono2StereoResampler : public TBlockAudioSource {
public:
  // Takes Source over. Same rate and sample type, stereo layout.
  explicit TMono2StereoResampler(TAudioSource* Source);

protected:
  void Dispose() override;
  int32_t NextBlock(uint8_t*& Block) override;

private:
  static constexpr int32_t FramesPerBlock = 4096;
  TAudioSource* FSource;
  int32_t FSourceStep;
  std::vector<uint8_t> FInput;
  std::vector<uint8_t> FOutput;
};
