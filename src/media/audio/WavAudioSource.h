#pragma once
// The engine's own reader of uncompressed PCM WAV files: the fallback the
// audio factories use when no decoder hook opens a stream.

#include <cstdint>
#include <vector>

#include "files/Forward.h"
#include "media/audio/AudioSource.h"

struct TWavInfo {
  TAudioFormat Format;
  // Stream position of the first sample byte.
  int64_t DataOffset = 0;
  // The "data" chunk's declared size in bytes.
  int64_t DataSize = 0;
};

// Examines Stream from its position. On success fills Info, leaves the stream
// at the data offset and returns the format tag (1 for PCM); on failure
// returns 0 with the position restored (also for a format tag of 0). Never
// raises for malformed input.
// 8-bit data is unsigned (as the WAVE format stores it): its flags are empty.
[[nodiscard]] int32_t ReadWavInfo(TStream* Stream, TWavInfo& Info);

class TWavAudioSource : public TBlockAudioSource {
public:
  // Takes Stream over; seeks it to the sample at Position (ms).
  TWavAudioSource(TStream* Stream, const TWavInfo& Info, double Position);

protected:
  void Dispose() override;
  int32_t NextBlock(uint8_t*& Block) override;

private:
  TStream* FStream;
  // End of the "data" chunk: reads stop there, so chunks after it never play.
  int64_t FDataEnd;
  std::vector<uint8_t> FBuffer;  // one second
};
