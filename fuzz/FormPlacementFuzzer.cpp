// Form placement texts of the settings files: any text places a window of
// positive size (defaults taken item by item), and the text written for
// those bounds reads back to them.
#include "FuzzSupport.h"
#include "base/UTF8.h"
#include "platform/formservices/FormPlacement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const String Text = SysPathToString(std::string(fuzz::Bytes(Data, Size)));
  const TPlacementItems It = ParsePlacementItems(Text);
  for (int32_t I = 0; I < TPlacementItems::Count; ++I) FUZZ_CHECK(It.Has[I] || It.Get(I, 7) == 7);
  const TRect Areas[] = {Rect(0, 0, 1920, 1080), Rect(1920, -200, 3201, 983)};
  for (const TRect& WA : Areas) {
    bool Max = false;
    const TRect B = PlacementBounds(Text, WA, 640, 480, Max);
    FUZZ_CHECK(Max == It.Flag(4));
    FUZZ_CHECK(B.Right >= B.Left && B.Bottom >= B.Top);
    // Away from the 32-bit limits and the origin's rounding the text of the
    // bounds gives them back.
    const bool Plain = B.Left >= 0 && B.Top >= 0 && B.Right < (1 << 29) && B.Bottom < (1 << 29) &&
                       B.Right > B.Left && B.Bottom > B.Top;
    if (Plain) {
      bool Max2 = !Max;
      FUZZ_CHECK(PlacementBounds(FormatPlacement(B, WA, Max), WA, 1, 1, Max2) == B);
      FUZZ_CHECK(Max2 == Max);
    }
  }
  return 0;
}
