#pragma once
// Plays the first Duration ms of a source backwards. The whole stretch is
// decoded into memory on the first block; a mixer wraps its reversed items in
// this.

#include <vector>

#include "files/Forward.h"
#include "media/audio/AudioSource.h"

class TReverseAudioSource : public TBlockAudioSource {
public:
  // Takes Source over; the source's format, the given duration, position 0.
  // Nothing is read before the first block.
  TReverseAudioSource(TAudioSource* Source, double Duration);

  // Reverses the order of the frames of Step bytes in the first N bytes.
  static void ReverseFrames(uint8_t* Buffer, int32_t N, int32_t Step);

protected:
  void Dispose() override;
  int32_t NextBlock(uint8_t*& Block) override;
  // A new stream that holds the decoded source (a memory stream here).
  virtual TStream* AllocData();
  virtual void ReleaseData();

private:
  TAudioSource* FSource;
  TStream* FData = nullptr;
  std::vector<uint8_t> FBuffer;
  int64_t FReadPos;
};
