// libFuzzer target of the JPEG loader: the header, the scaled decodes of the
// levels the loader makes itself and the embedded profile's marker walk.
#include <cstddef>
#include <cstdint>

#include "files/MemoryStream.h"
#include "graphics/formats/JpegBitmapStore.h"
#include "graphics/formats/JpegICC.h"

int JpegFuzzOne(const uint8_t* Data, size_t Size) {
  auto* S = new TMemoryStream();
  if (Size) S->WriteBuffer(Data, int32_t(Size));
  S->SetPosition(0);
  TByteArray Icc;
  ExtractICC(Icc, S);
  S->SetPosition(0);
  if (TBitmapStore* St = LoadJpegStore(S, u"f.jpg", false, nullptr)) {
    const int64_t Pixels = int64_t(St->Params.Size.cx) * St->Params.Size.cy;
    if (Pixels <= 64 << 20) (void)St->GetBitmap(3, nullptr, nullptr);
    if (Pixels <= 1 << 20) (void)St->GetBitmap(0, nullptr, nullptr);
    TRefObject::Free(St);
  }
  TRefObject::Free(S);
  return 0;
}

#ifndef VC_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) { return JpegFuzzOne(Data, Size); }
#endif
