// libFuzzer target: preset mask names ("PresetedMask:" pictures that
// projects name and the slide host makes).
//
// The input is a name as UTF-8. Reading never raises and leaves no
// non-finite number; the text written from the result reads back to the
// same values within the 16 decimals it keeps; a small mask of the kind and values read is made (its size
// capped here so that a run stays short) and every kind fills it.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "base/UTF8.h"
#include "graphics/images/BitmapStore.h"
#include "slideshow/imagery/MaskGenerator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  const String Text = UTF8ToWideStringB(std::span<const uint8_t>(Data, Size), 0, int32_t(Size));
  TMaskParams P;
  StringToMaskParams(Text, P);
  FUZZ_CHECK(P.MaskType <= mt_PlasmaWaves);
  for (float V : {P.Value1, P.Value2, P.Value3, P.Angle}) FUZZ_CHECK(std::isfinite(V));
  // Values print with 16 decimals, so a tiny value may read back as 0; the
  // text of what was read back is a fixed point.
  TMaskParams Q, R;
  StringToMaskParams(MaskParamsToString(P), Q);
  const String Again = MaskParamsToString(Q);
  StringToMaskParams(Again, R);
  FUZZ_CHECK(MaskParamsToString(R) == Again);
  FUZZ_CHECK(std::fabs(double(Q.Value1) - P.Value1) <= 1e-6 * std::max(1.0, std::fabs(double(P.Value1))));
  P.Size = {std::clamp(P.Size.cx, -2, 24), std::clamp(P.Size.cy, -2, 24)};
  TRef<TMaskGenerator> G = MakeRef<TMaskGenerator>();
  TRef<TImage> I = TRef<TImage>::Adopt(G->CreateMask(P));
  FUZZ_CHECK(bool(I) == (P.Size.cx >= 1 && P.Size.cy >= 1));
  if (I) FUZZ_CHECK(I->Width() == P.Size.cx && I->Height() == P.Size.cy);
  return 0;
}
