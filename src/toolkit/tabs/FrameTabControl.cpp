/*
 * Holds the pointer through which tab controls are made, nil at start, and makes a page's own area
 * report no mouse hit.
 */
#include "toolkit/tabs/FrameTabControl.h"

TAllocTabControl ALLOCTABCONTROL = nullptr;

int32_t TFramePage::HitTest(int32_t X, int32_t Y) {
  (void)X;
  (void)Y;
  return 0;
}
