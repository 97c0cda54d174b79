// libFuzzer target: text animation descriptions ("TextParams" of slide texts,
// read from projects).
//
// The input is a JSON description as UTF-8. A transformer is made over it at
// a factor taken from the text's length, over a synthetic glyph list (words
// of three glyphs, lines of seven), and run over times from -1 to 2. No slot
// bound and no opacity is NaN.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "slideshow/imagery/TextTransformer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 14) return 0;
  const std::string Json(reinterpret_cast<const char*>(Data), Size);
  const double Factor = Size % 3 == 0 ? 1 : Size % 3 == 1 ? 0.5 : 2.5;
  TRef<TTextTransformer> T = TRef<TTextTransformer>::Adopt(AllocTextTransformerEx(Json, Factor));
  const int32_t N = int32_t(Size % 23);
  for (int32_t I = 0; I < N; ++I) T->AddItem({I * 12, (I / 7) * 20}, {10, 16}, I / 7, I / 3 + I / 7);
  T->Finish();
  FUZZ_CHECK(T->GetCount() == N && int32_t(T->Params.size()) == N);
  for (int32_t I = 0; I < N; ++I)
    for (const TTimeRangeEx& R : T->GetItem(I)->TimeRanges) FUZZ_CHECK(!std::isnan(R.Start) && !std::isnan(R.Finish));
  for (int32_t Step = 0; Step <= 30; ++Step) {
    T->SetTime(-1 + Step * 0.1);
    for (int32_t I = 0; I < N; ++I) {
      const float O = T->Params[size_t(I)].Opacity;
      FUZZ_CHECK(!std::isnan(O));
    }
  }
  return 0;
}
