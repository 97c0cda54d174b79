// libFuzzer target: glyph-cache streams (the outlines of one font a show
// carries).
//
// A stream is either refused with a stream read error, leaving the storage
// as it was, or read into a glyph cache that writes back to exactly the bytes
// the reader took. A cached vector text then replays every glyph of the font
// at another size and measures itself, whatever sizes and points the stream
// held.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "graphics/vectortext/GlyphCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  TFontCache* Storage = GlyphStorage();
  Storage->Clear();
  TRef<TMemoryStream> S = TRef<TMemoryStream>::Adopt(fuzz::StreamOf(fuzz::Bytes(Data, Size)));
  TGlyphCache* Cache = nullptr;
  try {
    Cache = ReadFontCacheItemFromStream(Storage, S.Get());
  } catch (const EStreamReadError&) {
    FUZZ_CHECK(Storage->GetCount() == 0);
    return 0;
  }
  FUZZ_CHECK(Cache != nullptr && Storage->GetCount() == 1);
  const int64_t Taken = S->GetPosition();

  TRef<TMemoryStream> Out = MakeRef<TMemoryStream>();
  WriteCacheToStream(Cache, Out.Get());
  FUZZ_CHECK(fuzz::TextOf(Out.Get()) == std::string(fuzz::Bytes(Data, size_t(Taken))));

  TRef<TCachedVectorText> Text = MakeRef<TCachedVectorText>(TFontMetrics{10, 3}, 2);
  for (int32_t I = 0; I < Cache->GetCount(); ++I)
    Text->GetLine(I % 2)->Add(Cache->Name, Cache->GetGlyph(I)->Info.ID.Glyph, I * 7, 24);
  for (int32_t I = 0; I < Cache->GetCount(); ++I) {
    const TPath P = Text->GetGlyphData(I % 2, I / 2);
    FUZZ_CHECK(P.Count >= 0 && size_t(P.Count) <= P.Items.size());
  }
  (void)Text->GetBmpSize(0.5, 30);
  (void)Text->GetBlackBox(3, 0);
  Storage->Clear();
  return 0;
}
