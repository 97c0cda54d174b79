/*
 * Halves the height difference in integer arithmetic, so 23 inside 40 gives 17 / 2 = 8, and the
 * pointer overload counts a null control as height 0.
 */
#include "toolkit/lists/DialogTheme.h"

#include "toolkit/core/FrameControl.h"

int32_t GetValInGCenter(int32_t OuterHeight, int32_t InnerHeight) {
  const int32_t D = (OuterHeight - InnerHeight) / 2;
  return D > 0 ? D : 0;
}

int32_t GetValInGCenter(const TFrameControl* Outer, const TFrameControl* Inner) {
  return GetValInGCenter(Outer ? Outer->Height : 0, Inner ? Inner->Height : 0);
}
