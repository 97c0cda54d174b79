#pragma once
// Turns unsigned 8-bit PCM (as WAV files store it) into signed 16-bit samples,
// so that 8-bit files play through the 16-bit fallbacks without a decoder hook.

#include <vector>

#include "media/audio/AudioSource.h"

class TPCM8To16Converter : public TBlockAudioSource {
public:
  // Takes Source over; same rate and layout, 16-bit signed.
  explicit TPCM8To16Converter(TAudioSource* Source);

protected:
  void Dispose() override;
  int32_t NextBlock(uint8_t*& Block) override;

private:
  TAudioSource* FSource;
  std::vector<uint8_t> FInput;
  std::vector<int16_t> FOutput;
};

// True for unsigned 8-bit integer samples.
bool IsUnsigned8Bit(const TAudioFormat& Format);
