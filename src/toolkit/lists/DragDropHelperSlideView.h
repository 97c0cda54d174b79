#pragma once
// The drop target of an item view over caller controls: while data is
// dragged over the view it opens a gap at the drop position by sliding the
// items of that row right of it aside (the items' move helpers), shows the
// drop caret in the gap, scrolls the view near its edges for drags from
// other controls, and hands the drop to OnDrop. A contiguous block dragged
// over its own place opens no gap. The helper lives in the view's tags.
// Main thread only.

#include <cstdint>

#include "base/BasicTypes.h"
#include "toolkit/services/DragDropManager.h"

class TFrameDragDropCaret;
class TVirtualListView;

using TDropDragData = TObjectMethod<TDragDropData*, TMouseData*>;
using TAcceptDragData = TObjectMethod<TDragDropData*, TMouseData*, bool&>;

// Changeable before helpers are made: open the gap around a dragged run as
// well; slide the items right of the gap (else the ones left of it).
inline bool USEDRAGANIMATIONINGROUP = false;
inline bool USEDRAGANIMATIONRIGHT = true;

class TDragDropHelper_SlideView : public TDragDropHelper {
public:
  TDragDropHelper_SlideView(TDragDropManager* AManager, TVirtualListView* AView);

  TDropDragData OnDrop;
  TAcceptDragData OnAccept;
  TFrameDragDropCaret* Caret = nullptr;  // only while a drag hovers
  int32_t ShiftDistance = 0;             // how far items slide aside

  TVirtualListView* GetView() const;
  bool AcceptDragDrop(TDragDropData* AData, TMouseData* AMouse) override;
  int32_t DragDropMove(TDragDropData* AData, TMouseData* AMouse, TDragDropMoveAction Action) override;
  void DragDropEnd(TDragDropData* AData, TMouseData* AMouse, bool ACancel) override;
  // Every item back to its place, the caret gone.
  void RestoreAnimation();

protected:
  void Dispose() override;

private:
  void FreeCaret();
  void PlaceCaret(TVirtualListView* V, int32_t I);
  void SlideRow(TVirtualListView* V, int32_t I);
};

// The view's drop helper (a new one registered with AManager when it has
// none); a slide-view helper takes the two callbacks.
TDragDropHelper* GetDragDropHelper_SlideView(TVirtualListView* AView, TDragDropManager* AManager,
                                             TAcceptDragData AOnAccept, TDropDragData AOnDrop);
