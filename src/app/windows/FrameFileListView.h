#pragma once
// The converter window's row of source thumbnails: an item view in one row
// whose drag steps go to hooks its helper sets (TJXListViewHelper). A drag
// starts only when the start hook agrees; the manager's moves and its end
// (dropped or cancelled) are handed on, and the drag picture is written by
// the view and then by the preview hook. Main thread only.

#include <cstdint>
#include <functional>

#include "toolkit/lists/FrameListView.h"

class TDragDropData;

class TFrameFileListView : public TFrameListView {
public:
  using TDragStartHook = std::function<bool(TFrameFileListView*, TMouseData*)>;
  using TDragMoveHook = std::function<void(TFrameFileListView*, TMouseData*, TDragDropData*)>;
  using TDragEndHook = std::function<void(TFrameFileListView*, TMouseData*, TDragDropData*, bool Dropped)>;
  using TDragPreviewHook = std::function<void(TDragDropData*, TMouseData*)>;

  explicit TFrameFileListView(TDrawFrame* AFrame) : TFrameListView(AFrame) {}

  TDragStartHook OnDragStart;
  TDragMoveHook OnDragMove;
  TDragEndHook OnDragEnd;
  TDragPreviewHook OnDragPreview;

  // Asks the start hook; only when it agrees does a drag of the drag
  // manager start, with its data and picture.
  void DoDragDropStart(TMouseData* Press) override;
  void DoDragDropMove(TMouseData* M, TDragDropData* Data);
  void DoDragDropEnd(TMouseData* M, TDragDropData* Data, bool Cancel);
  void WriteDragDropPreview(TRefObject* Data, TMouseData* M) override;
  TRect GetItemRect(int32_t I) override;
  // The cell under the window point P (the view's own hit rule).
  TListViewItem* ItemAtMouse_(const TPoint& P) { return ItemAtMouse(P, false); }
  // Where cell Index rests in its container: in one row, Index item widths
  // from the left and centred vertically; empty in several rows.
  TRect GetBaseItemRect(int32_t Index);
};
