// libFuzzer target of the animated GIF frame source: the bytes are indexed
// by Init and every frame (up to a bound) is composed, forward and then in
// a jumping order with a small key-picture budget. Every composed picture
// has the size of the part of the screen the frames cover, which stays
// within the thread's picture budget; writes past it are caught by the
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
  if (G->Init()) {
    const int32_t N = int32_t(G->Frames.size());
    const int32_t W = G->CanvasWidth(), H = G->CanvasHeight();
    FUZZ_CHECK(N > 0 && G->Params.FPS > 0 && G->MinDelay >= 1 && G->MinDelay <= 1000);
    FUZZ_CHECK(W >= 1 && H >= 1 && int64_t(W) * H <= (1 << 16));
    FUZZ_CHECK(G->CanvasRect.Left >= 0 && G->CanvasRect.Top >= 0 && G->CanvasRect.Right <= G->ScreenWidth &&
               G->CanvasRect.Bottom <= G->ScreenHeight);
    G->KeyBudgetBytes = int64_t(W) * H * 4;
    for (int32_t I = 0; I < N && I < 64; ++I)
      if (G->Compose(I)) {
        FUZZ_CHECK(G->GetCanvas()->Width == W && G->GetCanvas()->Height == H);
        FUZZ_CHECK(G->LastIndex == I);
      }
    for (int32_t I = N - 1; I >= 0 && I > N - 40; I -= 7) (void)G->Compose(I);
    for (int32_t T : {0, 1, 7, 1000, 999999}) FUZZ_CHECK(G->FrameAtTime(T) >= 0 && G->FrameAtTime(T) < N);
  }
  TRefObject::Free(G);
  return 0;
}
