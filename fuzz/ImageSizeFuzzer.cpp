// libFuzzer target of the picture header readers that answer image sizes:
// the same bytes go through the PNG, GIF and BMP readers and the JFIF test.
#include <cstddef>
#include <cstdint>

#include "files/MemoryStream.h"
#include "graphics/formats/ImageSize.h"

int ImageSizeFuzzOne(const uint8_t* Data, size_t Size) {
  auto* S = new TMemoryStream();
  if (Size) S->WriteBuffer(Data, int32_t(Size));
  uint16_t W = 0, H = 0;
  for (auto* Reader : {&GetPngImageSize, &GetGifImageSize, &GetBmpImageSize}) {
    S->SetPosition(0);
    (void)Reader(S, W, H);
  }
  S->SetPosition(0);
  (void)IsJfifStream(S);
  TRefObject::Free(S);
  return 0;
}

#ifndef VC_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) { return ImageSizeFuzzOne(Data, Size); }
#endif
