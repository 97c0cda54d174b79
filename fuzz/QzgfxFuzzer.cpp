// libFuzzer target of the ".qzgfx" container reader: header, inflate and the
// level-0 picture.
#include <cstddef>
#include <cstdint>

#include "files/MemoryStream.h"
#include "graphics/formats/GfxLoader.h"

int QzgfxFuzzOne(const uint8_t* Data, size_t Size) {
  auto* S = new TMemoryStream();
  if (Size) S->WriteBuffer(Data, int32_t(Size));
  S->SetPosition(0);
  try {
    if (TBitmapStore* St = LoadGfxStore(S, u"f.qzgfx", false, nullptr)) {
      (void)St->GetBitmap(0, nullptr, nullptr);
      (void)St->GetBitmap(1, PF_BGRA8, nullptr);
      TRefObject::Free(St);
    }
  } catch (const Exception&) {
    // A stream too short for the field count raises by design.
  }
  TRefObject::Free(S);
  return 0;
}

#ifndef VC_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) { return QzgfxFuzzOne(Data, Size); }
#endif
