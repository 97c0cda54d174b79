// libFuzzer target of the libheif picture loader: the first byte picks the
// name (".heic", ".heif", ".avif"), the rest is the file, loaded from a
// position inside the stream under a small pixel budget. A refused file
// leaves the stream where it was; a store's picture, when it comes, has the
// store's size and format, and a second request gives none.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "graphics/core/Bitmap.h"
#include "graphics/formats/HeifLoader.h"
#include "graphics/images/ImageLoaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > (1 << 20)) return 0;
  static const char16_t* const Names[] = {u"still.heic", u"still.heif", u"still.avif"};
  TMemoryStream* S = fuzz::StreamOf(fuzz::Bytes(Data, Size));
  S->SetPosition(1);
  TImagePixelBudget Budget(1 << 20);
  TBitmapStore* Store = LoadHeifStore(S, Names[Data[0] % 3], false, {});
  if (!Store) {
    FUZZ_CHECK(S->GetPosition() == 1);
  } else {
    auto* Heif = dynamic_cast<THeifBitmapStore*>(Store);
    FUZZ_CHECK(Heif);
    TMipLevelResult R = Heif->GetOriginal(0);
    if (R.Bitmap) {
      FUZZ_CHECK(R.Bitmap->Width == Store->Params.Size.cx && R.Bitmap->Height == Store->Params.Size.cy);
      FUZZ_CHECK(R.Bitmap->PixelFormat == Store->Params.PixelFormat);
      TRefObject::Free(R.Bitmap);
    }
    FUZZ_CHECK(!Heif->File && !Heif->GetOriginal(0).Bitmap);
    TRefObject::Free(Store);
  }
  TRefObject::Free(S);
  return 0;
}
