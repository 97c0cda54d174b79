#pragma once
// Selection frames: a small control laid over an item that shows whether
// the item is selected (shown) and focused (the active-child callback), in
// the active tint while its view has the focus. TVirtualSelection holds the
// state; TDrawSelection paints a plain fill and outline; TMouseDrawSelection
// is the rubber band of item views. Views make their item frames through
// ALLOCSELECTION, which the themed frames replace at start-up. Frames never
// take the mouse while SELECTIONTRANSPARENTFORCLICK is set. Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/Types.h"
#include "toolkit/core/FrameControl.h"

// (Sender's control) -> answer.
using TSelectionQuery = TObjectMethod<TFrameControl*, bool&>;

class TVirtualSelection : public TFrameControl {
public:
  // Hidden, inactive, may draw; the frame clips to (0, 0, 10, 10).
  explicit TVirtualSelection(TDrawFrame* AFrame);

  bool Shown = false;     // the item is selected
  bool Active = false;    // the owning view has the focus
  TPoint Anchor;          // the press point of a rubber band
  bool MayDraw = true;    // the item may be selected
  TSelectionQuery OnIsActiveChild;
  TSelectionQuery OnIsDrawing;

  virtual bool GetIsActiveChild();
  virtual void SetActive(bool Value);
  // The selected state (not the frame's visibility): event 1 on a change,
  // a repaint in any case.
  void SetShown(bool Value);
  bool GetShown() const { return Shown; }
  void SetDrawSelect(bool Value);
  bool DoIsDrawing();
  int32_t HitTest(int32_t X, int32_t Y) override;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
};

class TDrawSelection : public TVirtualSelection {
public:
  using TVirtualSelection::TVirtualSelection;
  void SetActive(bool Value) override;
  void DoPaint(TDrawSurface* Surface) override;
};

class TMouseDrawSelection : public TDrawSelection {
public:
  using TDrawSelection::TDrawSelection;
  bool GetIsActiveChild() override { return true; }
};

using TAllocSelection = TVirtualSelection* (*)(TDrawFrame* AFrame, const TPoint& Origin, const TSize& Size);
TVirtualSelection* AllocDrawSelection(TDrawFrame* AFrame, const TPoint& Origin, const TSize& Size);
TVirtualSelection* AllocMouseDrawSelection(TDrawFrame* AFrame, const TPoint& Origin, const TSize& Size);

// AllocDrawSelection until the themed frames are installed.
extern TAllocSelection ALLOCSELECTION;
extern bool SELECTIONTRANSPARENTFORCLICK;
