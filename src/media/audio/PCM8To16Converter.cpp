/*
 * Reads unsigned 8-bit samples from the source it owns and widens each one to signed 16 bits,
 * block by block, leaving rate and channel layout as they are.
 */
#include "media/audio/PCM8To16Converter.h"

#include <algorithm>

namespace {

constexpr int32_t BlockSamples = 8192;

TAudioFormat As16Bit(TAudioFormat F) {
  F.SampleType = {16, SampleFlag(asf_Signed)};
  return F;
}

}  // namespace

bool IsUnsigned8Bit(const TAudioFormat& Format) {
  return Format.SampleType.Bits == 8 && Format.SampleType.Flags == 0;
}

TPCM8To16Converter::TPCM8To16Converter(TAudioSource* Source)
    : TBlockAudioSource(As16Bit(Source->GetFormat()), Source->GetDuration(), Source->GetPosition()),
      FSource(Source) {
  // A whole number of frames per block.
  const int32_t Channels = std::max(1, Source->GetFormat().ChannelLayout.Count);
  // With 3 channels this gives 8190 samples, so no full block splits a frame.
  FInput.resize(size_t(BlockSamples / Channels * Channels));
  FOutput.resize(FInput.size());
}

void TPCM8To16Converter::Dispose() {
  TRefObject::Free(FSource);
  FSource = nullptr;
  TBlockAudioSource::Dispose();
}

int32_t TPCM8To16Converter::NextBlock(uint8_t*& Block) {
  Block = reinterpret_cast<uint8_t*>(FOutput.data());
  const int32_t Got = FSource->ReadData(FInput.data(), int32_t(FInput.size()));
  if (Got < 1) return 0;
  // Silence moves from 128 to 0; input 0 becomes -32768 and 255 becomes 32512.
  for (int32_t I = 0; I < Got; ++I) FOutput[size_t(I)] = int16_t((int32_t(FInput[size_t(I)]) - 128) * 256);
  // The result counts bytes, two for each input sample.
  return Got * 2;
}
