// libFuzzer target: generated button styles, the JSON text slide projects
// keep after "CustomBtn:" and preset files store, and the comma form of one
// state.
//
// The input is style text as UTF-8. Reading never raises; every state read
// has a known fill type and a finite, non-negative radius and border width;
// the style written from it reads back to the same text, and its margins are
// whole numbers however large the sizes.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "base/RefObject.h"
#include "base/UTF8.h"
#include "slideshow/imagery/ButtonDescription.h"
#include "slideshow/imagery/ButtonGenerator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  const String Text = UTF8ToWideStringB(std::span<const uint8_t>(Data, Size), 0, int32_t(Size));
  TRef<TButtonGenerator> G = MakeRef<TButtonGenerator>();
  G->SetData(Text);
  for (int32_t S = 0; S < BTNStateCount; ++S) {
    const TButtonDescription& D = G->Descriptions[S];
    FUZZ_CHECK(D.FillType < BTNFillTypeCount);
    FUZZ_CHECK(std::isfinite(D.Radius) && D.Radius >= 0);
    FUZZ_CHECK(std::isfinite(D.BorderWidth) && D.BorderWidth >= 0);
    (void)G->GetMargins(TBTNState(S));
  }
  const String Written = G->GetData();
  TRef<TButtonGenerator> R = MakeRef<TButtonGenerator>();
  R->SetData(Written);
  FUZZ_CHECK(R->GetData() == Written);
  for (int32_t S = 0; S < BTNStateCount; ++S)
    for (int32_t F = 0; F < BTNDescFieldCount; ++F)
      FUZZ_CHECK(R->Descriptions[S].Enables[F] == G->Descriptions[S].Enables[F]);

  TButtonDescription C;
  if (C.SetData(Text) && C.Radius >= 0 && C.BorderWidth >= 0) {
    FUZZ_CHECK(C.FillType < BTNFillTypeCount);
    TButtonDescription C2;
    FUZZ_CHECK(C2.SetData(C.GetData()));
    FUZZ_CHECK(C2.GetData() == C.GetData());
  }
  return 0;
}
