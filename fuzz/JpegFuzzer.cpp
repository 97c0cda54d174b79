// libFuzzer target of the JPEG loader: the header, the scaled decodes of the
// levels the loader makes itself and the embedded profile's marker walk.
// The 1/8 level of any picture the loader takes is decoded, and its decode
// may not raise the peak resident memory past a bound: a picture of a few
// bytes that declares a huge size (a progressive one's coefficients are
// held for the whole picture) is refused, not decoded.
#include <sys/resource.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "files/MemoryStream.h"
#include "graphics/formats/JpegBitmapStore.h"
#include "graphics/formats/JpegICC.h"

namespace {

int64_t PeakResidentKB() {
  rusage U{};
  getrusage(RUSAGE_SELF, &U);
  return U.ru_maxrss;
}

}  // namespace

int JpegFuzzOne(const uint8_t* Data, size_t Size) {
  auto* S = new TMemoryStream();
  if (Size) S->WriteBuffer(Data, int32_t(Size));
  S->SetPosition(0);
  TByteArray Icc;
  ExtractICC(Icc, S);
  S->SetPosition(0);
  if (TBitmapStore* St = LoadJpegStore(S, u"f.jpg", false, nullptr)) {
    const int64_t Pixels = int64_t(St->Params.Size.cx) * St->Params.Size.cy;
    const int64_t Before = PeakResidentKB();
    (void)St->GetBitmap(3, nullptr, nullptr);
    // The level is at most 4 megapixels; its decode stays far below this.
    if (PeakResidentKB() - Before > 400 * 1024) std::abort();
    if (Pixels <= 1 << 20) (void)St->GetBitmap(0, nullptr, nullptr);
    TRefObject::Free(St);
  }
  TRefObject::Free(S);
  return 0;
}

#ifndef VC_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) { return JpegFuzzOne(Data, Size); }
#endif
