// libFuzzer target of the waveform container reader: the header checks, then
// ranges read at several zooms. A column's minimum of the samples never
// exceeds its maximum, and an opened container is never shorter than its header says.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "media/playback/WaveMapper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TMemoryStream* S = fuzz::StreamOf(fuzz::Bytes(Data, Size));
  TWaveMapper M;
  int32_t WaveSize = 0;
  if (!M.OpenStream(S, WaveSize)) {
    FUZZ_CHECK(WaveSize == 0);
    return 0;
  }
  FUZZ_CHECK(WaveSize >= 0 && int64_t(Size) >= int64_t(WaveMapHeaderSize) + WaveSize);
  // The last bytes of the input choose the ranges.
  const uint8_t Pick = Size > 0 ? Data[Size - 1] : 0;
  const int64_t Starts[] = {0, 5, int64_t(WaveSize) / 2, int64_t(WaveSize) - 1, int64_t(WaveSize) + 4096};
  for (int32_t Zoom = -1; Zoom <= WaveMapMaxZoom + 1; Zoom += 1 + (Pick % 3)) {
    for (const int64_t Start : Starts) {
      int8_t *Mn = nullptr, *Mx = nullptr;
      const int32_t Count = 1 + (Pick % 17);
      M.GetData(Mn, Mx, Start, Count, Zoom);
      FUZZ_CHECK((Mn == nullptr) == (Mx == nullptr));
      if (Zoom < 0 || Zoom > WaveMapMaxZoom) FUZZ_CHECK(Mn == nullptr);
      // Wave zooms compute both from the samples; peak zooms take what the
      // file's groups say.
      for (int32_t I = 0; Mn && Zoom < 9 && I < 2 * Count; ++I) FUZZ_CHECK(Mn[I] <= Mx[I]);
    }
  }
  return 0;
}
