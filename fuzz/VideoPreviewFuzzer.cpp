// libFuzzer target of the video previews: the bytes, as a video file, are
// opened by the preview loader through the frame sources, and the preview's
// picture is made with the perforation drawn. The picture must have the
// size the preview announced (its display size, turned). The input is
// bounded so each run stays short.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "graphics/core/Bitmap.h"
#include "graphics/formats/ImageUnits.h"
#include "media/ffmpeg/FFmpegInit.h"
#include "media/previews/VideoPreviewImage.h"
#include "media/previews/VideoPreviewPerforation.h"
#include "media/sources/FrameSourceStartup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Loaded = [] {
    InstallImageUnits();
    InstallFFmpegFrameSource();
    SetVideoPreviewPerforation(true);
    return FFmpegInit(FFLibrariesWithFilters);
  }();
  FUZZ_CHECK(Loaded);
  if (Size > (1 << 20)) return 0;
  TMemoryStream* S = fuzz::StreamOf(fuzz::Bytes(Data, Size));
  TBitmapStore* Store = LoadVideoPreviewStore(S, u"fuzz.mp4", false, nullptr);
  if (Store) {
    const TSize Announced = Store->Params.Size;
    if (Announced.cx > 0 && Announced.cy > 0 && Announced.cx <= 2048 && Announced.cy <= 2048) {
      if (TBitmap* B = Store->GetBitmap(0, nullptr, nullptr)) FUZZ_CHECK(B->GetSize() == Announced);
    }
    TRefObject::Free(Store);
  } else {
    FUZZ_CHECK(S->GetPosition() == 0);
  }
  TRefObject::Free(S);
  return 0;
}
