#pragma once
// A scroll bar without a look: the position and visible part of a whole,
// both fractions 0..1, and the small and large steps. The styled bar draws
// it, lays out its thumb (UpdateState) and turns the mouse into steps.
// The class sits in the core because the core's containers (the scroll
// box) make bars; the controls library fills ALLOCFRAMESCROLLBAR.

#include "base/Types.h"
#include "toolkit/core/ControlSides.h"
#include "toolkit/core/FrameControl.h"

class TFrameScrollBar : public TFrameControl {
public:
  // Does not take the mouse wheel (it goes to the parent).
  TFrameScrollBar(TDrawFrame* AFrame, TSide ASide);

  float Pos = 0;       // where the visible part starts, 0..1
  float PageSize = 0;  // the visible part, 0..1 (the thumb's length)
  float SmallChange = 0.01f;
  float LargeChange = 0.1f;
  const TSide Side;

  TOrientation GetOrientation() const { return Side == sLeft || Side == sRight ? orVertical : orHorizontal; }
  // Both clamped to 0..1; nothing when neither changes; else stored,
  // UpdateState and, with Notify, the change event.
  virtual void SetParams(float APos, float APageSize, bool Notify);
  virtual void UpdateState() {}
  void SetPos(float V) { SetParams(V, PageSize, true); }
  void SetSmallChange(float V);
  void SetLargeChange(float V);
};

using TAllocFrameScrollBar = TFrameScrollBar* (*)(TDrawFrame* AFrame, TSide ASide, const String& ID);
// Filled with the styled bar by the controls library; nil until then.
extern TAllocFrameScrollBar ALLOCFRAMESCROLLBAR;
// A bar along the bottom.
TFrameScrollBar* AllocFrameHScrollBar(TDrawFrame* Frame, const String& Name);
// A bar on the right, or on the left with DEFR2L.
TFrameScrollBar* AllocFrameVScrollBar(TDrawFrame* Frame, const String& Name);
