// libFuzzer target of the BMP and icon reader: the same bytes go through the
// file reader, the icon reader, the DIB reader and the registered loader.
#include <cstddef>
#include <cstdint>

#include "files/MemoryStream.h"
#include "graphics/formats/BmpLoader.h"
#include "graphics/images/FastDIB.h"

int BmpFuzzOne(const uint8_t* Data, size_t Size) {
  auto* S = new TMemoryStream();
  if (Size) S->WriteBuffer(Data, int32_t(Size));
  try {
    S->SetPosition(0);
    TRefObject::Free(LoadBitmap(S, true));
    S->SetPosition(0);
    TRefObject::Free(LoadIcoBitmap(S));
  } catch (const Exception&) {
    // Stream errors pass out of the readers by design.
  }
  S->SetPosition(0);
  auto* D = new TFastDIB();
  (void)D->LoadFromStream(S, true);
  TRefObject::Free(D);
  S->SetPosition(0);
  TRefObject::Free(LoadBmpStore(S, u"f.bmp", false, nullptr));
  TRefObject::Free(S);
  return 0;
}

#ifndef VC_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) { return BmpFuzzOne(Data, Size); }
#endif
