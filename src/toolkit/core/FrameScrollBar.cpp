/*
 * Stores a scroll bar's position and steps and reports changes, leaving the look to the bar that
 * ALLOCFRAMESCROLLBAR makes.
 */
#include "toolkit/core/FrameScrollBar.h"

TAllocFrameScrollBar ALLOCFRAMESCROLLBAR = nullptr;
bool DEFR2L = false;

namespace {

float Clamp01(float V) { return V < 0 ? 0 : (V > 1 ? 1 : V); }

}  // namespace

TFrameScrollBar::TFrameScrollBar(TDrawFrame* AFrame, TSide ASide) : TFrameControl(AFrame), Side(ASide) {
  AcceptWheel = false;
}

void TFrameScrollBar::SetParams(float APos, float APageSize, bool Notify) {
  APos = Clamp01(APos);
  APageSize = Clamp01(APageSize);
  // Equal values end the exchange between bar and scroll box, where an update of one sets the
  // other.
  if (APos == Pos && APageSize == PageSize) return;
  Pos = APos;
  PageSize = APageSize;
  // A change handler may release the bar, so a reference keeps it alive until DoChange returns.
  TRef<TFrameControl> Hold = HoldControl(this);
  UpdateState();
  if (Notify) DoChange(nullptr);
}

void TFrameScrollBar::SetSmallChange(float V) {
  if (V == SmallChange) return;
  SmallChange = V;
  DoChange(nullptr);
}

void TFrameScrollBar::SetLargeChange(float V) {
  if (V == LargeChange) return;
  LargeChange = V;
  DoChange(nullptr);
}

TFrameScrollBar* AllocFrameHScrollBar(TDrawFrame* Frame, const String& Name) {
  return ALLOCFRAMESCROLLBAR(Frame, sBottom, Name);
}

TFrameScrollBar* AllocFrameVScrollBar(TDrawFrame* Frame, const String& Name) {
  return ALLOCFRAMESCROLLBAR(Frame, DEFR2L ? sLeft : sRight, Name);
}
