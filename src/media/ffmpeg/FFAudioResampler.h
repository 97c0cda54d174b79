#pragma once
// Converts one plane of interleaved source samples into an encoder's audio
// frame (its sample format, layout and rate) with libswresample. The frame
// gives the number of samples of each call: the source must hold as many.

#include <cstdint>

#include "base/RefObject.h"

struct AVFrame;
struct SwrContext;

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
