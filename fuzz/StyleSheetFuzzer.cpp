// libFuzzer target: style sheets ("styles.txt" replaces the built-in one).
//
// The input is read as a whole sheet into a light and a dark store. Every
// state name of a few styles is resolved at a few scales and drawn as a box
// view; colour keys (also self-naming ones) are resolved. Resolution must
// end, answer a state for every request, and a box image must never be
// larger than asked.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "base/ByteString.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/core/StageGenerator.h"
#include "toolkit/core/StylesStore.h"

namespace {

void SheetFuzzStore(const TByteString& Text, const char16_t* Colors) {
  auto* S = new TStylesStore(Text, Colors);
  const char16_t* Styles[] = {u"default", u"btn", u"spdbtn", u"radiobtn", u"scroll", u"x.y", u""};
  const char16_t* States[] = {u"def", u"hot", u"down", u"press", u"disabled", u"9patch", u"."};
  const float Scales[] = {0, 1, 1.5f, 2};
  for (const char16_t* St : Styles)
    for (const char16_t* N : States)
      for (float K : Scales) {
        TStyleState* State = S->GetState(St, N, K);
        FUZZ_CHECK(State != nullptr);
        TStageView* V = State->GetView(13, 7);
        if (V) {
          if (TImage* I = V->NeedImage()) FUZZ_CHECK(I->Width() <= 13 && I->Height() <= 7);
          V->Free();
        }
      }
  for (const char16_t* K : {u"min", u"max", u"selfone", u"a", u"0.5", u"-2", u"#12"}) S->GetColor(K, CLA_WHITE);
  TImage* Icon = S->LoadIcon(u"Check", 9, 9, CLA_BLACK, 90);
  FreeImage(Icon);
  S->Free();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 16384) return 0;
  const TByteString Text = Data2ByteString(Data, int32_t(Size));
  SheetFuzzStore(Text, u"lightcolors");
  SheetFuzzStore(Text, u"darkcolors");
  return 0;
}
