#pragma once
// Turns an ordinary control into a splitter bar: the user drags it with the
// left button along one axis between two areas of its parent, within the
// minimum sizes of both areas, and it can size a panel on each side. The
// split position is the bar's own origin in its parent; the helper never
// sizes the bar. SplitPosition remembers where the user put the bar: a
// parent shrunk below it pushes the bar towards the first area, and growing
// the parent again brings the bar back as far as the minimums allow.
//
// The helper lives in the bar's tags (GetHSplitter, GetVSplitter) and
// listens to the bar's origin, mouse and size events and to its parent's
// size event; the panels' destroy events clear them. Windows that lay out
// their own areas pass nil panels and follow the bar's origin event.
// Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/Events.h"

class TFrameControl;
class TMouseData;

enum TSplitMode : uint8_t {
  smHorz,  // the bar moves along x; the first area is left of it
  smVert,  // the bar moves along y; the first area is above it
};

class TSplitHelper_ : public TEventHandler {
public:
  // The bar must already have a parent.
  TSplitHelper_(TFrameControl* ASplitter, TFrameControl* APanel1, TFrameControl* APanel2);

  TSplitMode Mode = smHorz;
  TFrameControl* Splitter = nullptr;
  TPoint SplitPosition;  // kept while the parent is too small for it
  TPoint DragOffset;     // the press point inside the bar
  bool Dragging = false;
  int32_t MinSize1 = 0, MinSize2 = 0;  // never negative
  TFrameControl* Panel1 = nullptr;
  TFrameControl* Panel2 = nullptr;
  int32_t UpdateCount = 0;

  void SetMinSize(int32_t AMin1, int32_t AMin2);
  void SetSplitPosition(const TPoint& P);
  void BeginUpdate() { ++UpdateCount; }
  void EndUpdate() {
    if (UpdateCount > 0) --UpdateCount;
  }
  bool IsUpdating() const { return UpdateCount > 0; }
  // The size of the bar's parent; (0, 0) without one.
  TSize RootSize() const;
  // V clamped to [MinSize1, max(MinSize1, root size - MinSize2 - bar
  // thickness)] along the bar's axis: the lower bound wins.
  int32_t ClampToRange(int32_t V) const;
  void DoAlignPanels();
  void DoMouse(TMouseData* M);
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;

private:
  TFrameControl* FParent = nullptr;  // the bar's parent when the helper was made
  TPoint ClampPoint(const TPoint& P) const;
};

// The bar's helper of that mode, made and added to its tags on first use.
TSplitHelper_* GetHSplitter(TFrameControl* ASplitter, TFrameControl* APanel1, TFrameControl* APanel2);
TSplitHelper_* GetVSplitter(TFrameControl* ASplitter, TFrameControl* APanel1, TFrameControl* APanel2);
