// libFuzzer target of the own PNG codec: the chunk reader and image data
// decoder, the conversion into a bitmap and the embedded profile scan.
#include <cstddef>
#include <cstdint>

#include "files/MemoryStream.h"
#include "graphics/formats/PngFile.h"
#include "graphics/formats/PngLoader.h"

int PngFuzzOne(const uint8_t* Data, size_t Size) {
  auto* S = new TMemoryStream();
  if (Size) S->WriteBuffer(Data, int32_t(Size));
  S->SetPosition(0);
  (void)GetPngIcc(S);
  S->SetPosition(0);
  if (TBitmapStore* St = LoadPngStore(S, u"f.png", false, nullptr)) {
    // Converting a picture of the pixel cap takes long and proves nothing new.
    if (int64_t(St->Params.Size.cx) * St->Params.Size.cy <= 4 << 20) (void)St->GetBitmap(1, nullptr, nullptr);
    TRefObject::Free(St);
  }
  TRefObject::Free(S);
  return 0;
}

#ifndef VC_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) { return PngFuzzOne(Data, Size); }
#endif
