// libFuzzer target of the own PNG codec: the chunk reader and image data
// decoder, the conversion into a bitmap (whole, and reduced as the rows
// arrive) and the embedded profile scan.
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
  // A declared size of many megapixels is legal up to the pixel cap, but
  // zero-filling it for every input starves the fuzzer; the unit tests
  // cover the cap.
  auto BE32 = [&](size_t At) {
    return uint64_t(Data[At]) << 24 | uint64_t(Data[At + 1]) << 16 | uint64_t(Data[At + 2]) << 8 | Data[At + 3];
  };
  const bool Huge = Size >= 24 && BE32(16) * BE32(20) > (16u << 20);
  S->SetPosition(0);
  if (TBitmapStore* St = Huge ? nullptr : LoadPngStore(S, u"f.png", false, nullptr)) {
    // Converting a picture of the pixel cap takes long and proves nothing new.
    if (int64_t(St->Params.Size.cx) * St->Params.Size.cy <= 4 << 20) (void)St->GetBitmap(1, nullptr, nullptr);
    TRefObject::Free(St);
  }
  // The road of large pictures (each level decoded again from the file, its
  // rows converted and reduced as they arrive), taken here at any size.
  S->SetPosition(0);
  if (TBitmapStore* St = Huge ? nullptr : LoadPngStoreFrom(S, u"f.png", false, nullptr, 0)) {
    if (int64_t(St->Params.Size.cx) * St->Params.Size.cy <= 4 << 20) {
      (void)St->GetBitmap(2, nullptr, nullptr);
      (void)St->GetBitmap(0, nullptr, nullptr);
    }
    TRefObject::Free(St);
  }
  TRefObject::Free(S);
  return 0;
}

#ifndef VC_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) { return PngFuzzOne(Data, Size); }
#endif
