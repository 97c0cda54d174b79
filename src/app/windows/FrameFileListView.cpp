/*
 * Forwards the drag steps of a thumbnail row to hooks set from outside, and computes where a cell
 * rests. DoDragDropStart gives the drag manager two lambdas that lead back to the move and end
 * methods.
 */
#include "app/windows/FrameFileListView.h"

#include <algorithm>

#include "toolkit/services/DragDropManager.h"

void TFrameFileListView::DoDragDropStart(TMouseData* Press) {
  if (!OnDragStart || !OnDragStart(this, Press)) return;
  // Holds a reference to the view until the data and picture are written.
  TRef<TFrameControl> Keep = TRef<TFrameControl>::Share(this);
  TDragDropDataEx* Data = StartDragDrop(
      this, Press, [this](TFrameControl*, TDragDropData* D, TMouseData* M, int32_t) { DoDragDropMove(M, D); },
      [this](TFrameControl*, TDragDropData* D, TMouseData* M, bool Cancel) { DoDragDropEnd(M, D, Cancel); });
  if (!Data) return;
  WriteDragDropData(Data);
  WriteDragDropPreview(Data, Press);
}

void TFrameFileListView::DoDragDropMove(TMouseData* M, TDragDropData* Data) {
  if (OnDragMove) OnDragMove(this, M, Data);
}

void TFrameFileListView::DoDragDropEnd(TMouseData* M, TDragDropData* Data, bool Cancel) {
  // The hook takes "dropped", the reverse of Cancel.
  if (OnDragEnd) OnDragEnd(this, M, Data, !Cancel);
}

void TFrameFileListView::WriteDragDropPreview(TRefObject* Data, TMouseData* M) {
  TFrameListView::WriteDragDropPreview(Data, M);
  if (OnDragPreview) OnDragPreview(dynamic_cast<TDragDropData*>(Data), M);
}

TRect TFrameFileListView::GetItemRect(int32_t I) { return TFrameListView::GetItemRect(I); }

TRect TFrameFileListView::GetBaseItemRect(int32_t Index) {
  if (Multiline || !Viewport) return {0, 0, 0, 0};
  const TSize It = GetItemSize();
  // With 120x90 items in a viewport 110 high, Index 2 gives 240,10,360,100; a lower viewport gives
  // Y 0.
  const int32_t X = Index * It.cx, Y = std::max(0, (Viewport->Height - It.cy) / 2);
  return {X, Y, X + It.cx, Y + It.cy};
}
