// libFuzzer target of the run-length PSD reader: the bytes read as a
// picture under a small pixel budget; a picture it makes has the header's
// size, and a refusal leaves the stream where it was.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "graphics/core/Bitmap.h"
#include "graphics/formats/PsdLoader.h"
#include "graphics/images/ImageLoaders.h"

int PsdFuzzOne(const uint8_t* Data, size_t Size) {
  if (Size > (1 << 20)) return 0;
  TMemoryStream* S = fuzz::StreamOf(fuzz::Bytes(Data, Size));
  TImagePixelBudget Budget(1 << 18);
  TByteArray Profile;
  TDirectBitmap* B = LoadPsdBitmap(S, &Profile);
  if (B) {
    FUZZ_CHECK(Size >= 26);
    const int64_t H = int64_t(Data[14]) << 24 | Data[15] << 16 | Data[16] << 8 | Data[17];
    const int64_t W = int64_t(Data[18]) << 24 | Data[19] << 16 | Data[20] << 8 | Data[21];
    FUZZ_CHECK(B->Width == W && B->Height == H && Profile.size() <= Size);
  } else {
    FUZZ_CHECK(S->GetPosition() == 0);
  }
  TRefObject::Free(B);
  TRefObject::Free(S);
  return 0;
}

#ifndef VC_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) { return PsdFuzzOne(Data, Size); }
#endif
