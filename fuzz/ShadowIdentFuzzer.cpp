// libFuzzer target: shadow identifiers ("Shadow: " names that projects and
// the file accessor hand to the slide host).
//
// The input is an identifier as UTF-8. Reading never raises and leaves no
// non-finite number; the identifier written from the result reads back to
// the same identifier and the same source name.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "base/UTF8.h"
#include "slideshow/imagery/ShadowParams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  const String Text = UTF8ToWideStringB(std::span<const uint8_t>(Data, Size), 0, int32_t(Size));
  TShadowParams P;
  StringToShadowParams(Text, P);
  FUZZ_CHECK(P.UID.empty());
  for (float V : {P.CropRect.Left, P.CropRect.Top, P.CropRect.Right, P.CropRect.Bottom, P.BorderOffs.X,
                  P.BorderOffs.Y, P.Size})
    FUZZ_CHECK(std::isfinite(V));
  const String Name = ShadowParamsToString(P);
  TShadowParams Q;
  StringToShadowParams(Name, Q);
  FUZZ_CHECK(Q.ImageName == P.ImageName);
  FUZZ_CHECK(ShadowParamsToString(Q) == Name);
  return 0;
}
