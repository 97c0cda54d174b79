// libFuzzer target of the animated GIF frame source: the bytes are indexed
// by Init and every frame (up to a bound) is composed, forward and then in
// a jumping order with a small key-picture budget. Every composed picture
// has the logical screen's size; writes past it are caught by the
// sanitizers.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/ImageLoaders.h"
#include "media/sources/GifVideoSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1 << 18)) return 0;
  TMemoryStream* S = fuzz::StreamOf(fuzz::Bytes(Data, Size));
  // Screens and frames above a small budget are refused, as for a thumbnail.
  TImagePixelBudget Budget(1 << 16);
  auto* G = new TGifVideoSource(S, true, u"fuzz.gif");
  if (G->Init() && G->ScreenWidth * int64_t(G->ScreenHeight) <= (1 << 16)) {
    const int32_t N = int32_t(G->Frames.size());
    FUZZ_CHECK(N > 0 && G->Params.FPS > 0 && G->MinDelay >= 1 && G->MinDelay <= 1000);
    G->KeyBudgetBytes = int64_t(G->ScreenWidth) * G->ScreenHeight * 4;
    for (int32_t I = 0; I < N && I < 64; ++I)
      if (G->Compose(I)) {
        FUZZ_CHECK(G->GetCanvas()->Width == G->ScreenWidth && G->GetCanvas()->Height == G->ScreenHeight);
        FUZZ_CHECK(G->LastIndex == I);
      }
    for (int32_t I = N - 1; I >= 0 && I > N - 40; I -= 7) (void)G->Compose(I);
    for (int32_t T : {0, 1, 7, 1000, 999999}) FUZZ_CHECK(G->FrameAtTime(T) >= 0 && G->FrameAtTime(T) < N);
  }
  TRefObject::Free(G);
  return 0;
}
