#pragma once
// A splitter bar that resizes and moves lists of controls: dragging the
// bar with the left button grows every control of LeftTop by the bar's
// travel and moves every control of RightBottom by it (sizing those to
// reach the parent's far edge). The bar keeps MinSize1 from the parent's
// near edge and MinSize2 from its far edge. With saRightBottom the bar
// keeps its distance from the parent's right or bottom edge when the
// parent is resized. The helper lives in the bar's tags. Main thread only.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Events.h"
#include "toolkit/core/SplitHelper_.h"

enum TSplitterAlign : uint8_t {
  saLeftTop,      // the bar keeps its position when the parent is resized
  saRightBottom,  // the bar keeps its distance from the parent's far edge
};

class TSplitHelper : public TEventHandler {
public:
  // Adds itself to the bar's tags; the bar must already have a parent.
  explicit TSplitHelper(TFrameControl* ASplitter);

  TSplitMode Mode = smHorz;
  TFrameControl* Splitter = nullptr;
  TPoint DragStart;   // bar origin at the press
  TPoint LastOrigin;  // bar origin after the last applied move
  TSize ParentSize;   // parent size last taken
  TPoint DownPoint;   // window position of the press
  bool Dragging = false;
  TSplitterAlign Align = saLeftTop;
  int32_t MinSize1 = 0, MinSize2 = 0;
  std::vector<TFrameControl*> LeftTop, RightBottom;

  // Each control that is not nil and not the bar is appended.
  void AddLeftTop(std::initializer_list<TFrameControl*> Controls);
  void AddRightBottom(std::initializer_list<TFrameControl*> Controls);
  // Takes each control out of both lists.
  void Remove(std::initializer_list<TFrameControl*> Controls);
  // Stores both as given; no re-layout.
  void SetMinSize(int32_t A, int32_t B) {
    MinSize1 = A;
    MinSize2 = B;
  }
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;

private:
  TFrameControl* FParent = nullptr;
  void Add(std::vector<TFrameControl*>& L, std::initializer_list<TFrameControl*> Controls);
  void DoMouse(TMouseData* M);
  void BarMoved();
};
