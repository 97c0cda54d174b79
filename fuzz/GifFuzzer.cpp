// libFuzzer target of the GIF reader: the first frame, every further frame
// decoded or skipped, and the frame atlas.
#include <cstddef>
#include <cstdint>

#include "files/MemoryStream.h"
#include "graphics/core/Bitmap.h"
#include "graphics/formats/GifLoader.h"
#include "graphics/formats/GifReader.h"

namespace {
// True when the logical screen or any image descriptor (any ',' followed by
// one) declares more than 256 K pixels: such frames are legal up to the pixel cap,
// but zero-filling hundreds of megabytes per input starves the fuzzer, and
// the unit tests cover the cap.
bool DeclaresHugeFrame(const uint8_t* Data, size_t Size) {
  auto Area = [&](size_t At) { return int64_t(Data[At] | Data[At + 1] << 8) * int64_t(Data[At + 2] | Data[At + 3] << 8); };
  if (Size >= 10 && Area(6) > (1 << 18)) return true;
  for (size_t I = 13; I + 9 < Size; ++I)
    if (Data[I] == ',' && Area(I + 5) > (1 << 18)) return true;
  return false;
}
}  // namespace

int GifFuzzOne(const uint8_t* Data, size_t Size) {
  if (DeclaresHugeFrame(Data, Size)) return 0;
  auto* S = new TMemoryStream();
  if (Size) S->WriteBuffer(Data, int32_t(Size));
  S->SetPosition(0);
  auto* R = new TGifReader();
  if (R->InternalCheck(S)) {
    TDirectBitmap* B = nullptr;
    try {
      R->InternalRead(S, B);
      for (int I = 0; I < 64; ++I) {
        TRefObject::Free(std::exchange(B, nullptr));
        if (I % 2) {
          if (!R->InternalReadNext2(S)) break;
        } else {
          R->InternalReadNext(S, B);
          if (!B) break;
        }
      }
    } catch (const Exception&) {
      // Stream errors pass out of the reader by design.
    }
    TRefObject::Free(B);
  }
  TRefObject::Free(R);
  S->SetPosition(0);
  if (TBitmapStore* St = LoadGifStoreEx(S, u"f.gif|framesatlas", false, nullptr, true)) {
    if (int64_t(St->Params.Size.cx) * St->Params.Size.cy <= 4 << 20) (void)St->GetBitmap(1, nullptr, nullptr);
    TRefObject::Free(St);
  }
  TRefObject::Free(S);
  return 0;
}

#ifndef VC_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) { return GifFuzzOne(Data, Size); }
#endif
