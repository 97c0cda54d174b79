#pragma once
// Converts one plane of interleaved source samples into an encoder's audio
// frame (its sample format, layout and rate) with libswresample. The frame
// gives the number of samples of each call: the source must hold as many.

#include <cstdint>

#include "base/RefObject.h"

struct AVChannelLayout;
struct AVFrame;
struct SwrContext;

// Sets a resampler made but not yet initialised to the standard downmix of
// sound with side and back surround pairs (7.1) into a layout without
// surrounds (stereo): each pair is mixed at half level, so that the two
// together stand for one surround pair at -3 dB, as a 5.1 source's
// surrounds are mixed; the fronts and centre are mixed as 5.1's (the centre
// at -3 dB, the LFE left out) and libswresample keeps the sum from clipping.
// Other layouts are left to libswresample's own matrix.
void MixSurroundPairsAsOne(SwrContext* Swr, const AVChannelLayout& From, const AVChannelLayout& To);

class TFFAudioResampler : public TRefObject {
public:
  // Loads the FFmpeg libraries when not yet done.
  TFFAudioResampler();

  // Source and destination: channel mask (0 = stereo), rate (0 = 44100 Hz)
  // and FFmpeg sample format (-1 = signed 16-bit for the source, planar
  // float for the destination).
  uint64_t SrcMask = 0;
  int32_t SrcRate = 0;
  int32_t SrcFormat = -1;
  uint64_t DstMask = 0;
  int32_t DstRate = 0;
  int32_t DstFormat = -1;
  // The frame each call fills (not owned).
  AVFrame* DstFrame = nullptr;
  // The source bytes of the next call.
  const uint8_t* Input = nullptr;

  // False when already initialised, without a frame or when libswresample
  // refuses the formats (logged).
  [[nodiscard]] bool Init();
  // Bytes written into the frame; 0 on failure (logged).
  int32_t Resample();

protected:
  void Dispose() override;

private:
  SwrContext* FSwr = nullptr;
};
