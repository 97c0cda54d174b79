// libFuzzer target: vector-text streams (the glyph references of a show's
// texts).
//
// A stream is either refused with a stream read error or read into a cached
// vector text that writes back to exactly the bytes the reader took. The
// text's layout arithmetic (line sizes, raster and bitmap size, black box)
// then runs over whatever the stream held.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "graphics/vectortext/GlyphCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(fuzz::StreamOf(fuzz::Bytes(Data, Size)));
  S->SetPosition(int64_t(Size / 2));  // the reader starts at 0 whatever the position
  TVectorText* Read = nullptr;
  int32_t Callbacks = 0;
  try {
    ReadFromStream(Read, S.Get(), [&](const String&) -> TGlyphCache* {
      ++Callbacks;
      return nullptr;
    });
  } catch (const EStreamReadError&) {
    FUZZ_CHECK(Read == nullptr);
    return 0;
  }
  TRef<TVectorText> Text = TRef<TVectorText>::Adopt(Read);
  FUZZ_CHECK(Read != nullptr);
  const int64_t Taken = S->GetPosition();
  FUZZ_CHECK(Taken >= 28 && Taken <= int64_t(Size));

  int32_t References = 0;
  for (int32_t I = 0; I < Read->GetLineCount(); ++I) References += Read->GetGlyphsCount(I);
  FUZZ_CHECK(References == Callbacks);

  TRef<TMemoryStream> Out = MakeRef<TMemoryStream>();
  WriteToStream(Read, Out.Get());
  const std::string Written = fuzz::TextOf(Out.Get());
  FUZZ_CHECK(Written == std::string(fuzz::Bytes(Data, size_t(Taken))));

  (void)Read->GetBmpSize(1.5, 20);
  (void)Read->GetBlackBox(0.25, -50);
  (void)Read->GetLineShift(Read->GetLineCount(), 2, 10);
  return 0;
}
