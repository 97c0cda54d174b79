// The probes and sound lengths a parent process hands on in the environment:
// a malformed entry stops the reading; what the cache hands on again reads
// back whole.
#include <cstdlib>

#include "FuzzSupport.h"
#include "media/frames/VideoSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  (void)TakeProbeHandOver(fuzz::Bytes(Data, Size));
  const std::string Again = ProbeHandOverText();
  if (Again.size() > ProbeHandOverLimit || TakeProbeHandOver(Again) < 0) std::abort();
  (void)TakeSoundHandOver(fuzz::Bytes(Data, Size));
  const std::string Sounds = SoundHandOverText();
  if (Sounds.size() > ProbeHandOverLimit || TakeSoundHandOver(Sounds) < 0) std::abort();
  return 0;
}
