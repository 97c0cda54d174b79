// libFuzzer target of the FFmpeg still pictures: the first byte picks the
// file name's extension (".tif", ".tiff", ".webp", ".avif", ".heic",
// ".heif", ".psd"), the rest is the file, loaded by LoadFFmpegImage from
// the start of its stream. A refused file (a PSD FFmpeg cannot decode
// raising) leaves the stream where it was; a store's full-size picture,
// when it comes, has the store's size and format, and a second request
// gives none.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "base/Exception.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/ImageLoaders.h"
#include "media/ffmpeg/FFMpegStillImage.h"
#include "media/ffmpeg/FFmpegInit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Loaded = FFmpegInit(0);
  FUZZ_CHECK(Loaded);
  if (Size < 1 || Size > (1 << 20)) return 0;
  const std::vector<String>& Exts = FFmpegImageExtensions();
  const String Name = u"still" + Exts[Data[0] % Exts.size()];
  TMemoryStream* S = fuzz::StreamOf(fuzz::Bytes(Data + 1, Size - 1));
  // Pictures above a small budget are not decoded, as for a thumbnail.
  TImagePixelBudget Budget(1 << 20);
  TBitmapStore* Store = nullptr;
  try {
    Store = LoadFFmpegImage(S, Name, false, {});
  } catch (const Exception&) {
    // A PSD that FFmpeg cannot decode is refused with the reason.
    FUZZ_CHECK(Name == u"still.psd");
  }
  if (!Store) {
    FUZZ_CHECK(S->GetPosition() == 0);
  } else {
    auto* Still = dynamic_cast<TFFMpegBitmapStore*>(Store);
    FUZZ_CHECK(Still);
    const TSize Want = Store->Params.Size;
    FUZZ_CHECK(Want.cx > 0 && Want.cy > 0);
    TMipLevelResult R = Still->GetOriginal(0);
    if (R.Bitmap) {
      FUZZ_CHECK(R.Bitmap->Width == Want.cx && R.Bitmap->Height == Want.cy);
      FUZZ_CHECK(R.Bitmap->PixelFormat == Store->Params.PixelFormat);
      TRefObject::Free(R.Bitmap);
    }
    FUZZ_CHECK(!Still->Decoder && !Still->GetOriginal(0).Bitmap);
    TRefObject::Free(Store);
  }
  TRefObject::Free(S);
  return 0;
}
