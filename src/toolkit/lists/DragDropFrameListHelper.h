#pragma once
// Reordering the items of a frame list by dragging. A left press on an
// item and a move of more than 3 pixels lift the checked items out (their
// frames hidden); a floating copy of the pressed item follows the mouse
// vertically, the other items glide apart to show where the block would
// land, and the hosting list box scrolls while the mouse is near its top or
// bottom edge. Releasing moves the checked items there as one block in
// their order; Escape, any other mouse event or the pressed item's end
// cancels and puts every item back at once. The helper lives in the list's
// tags and listens to the items' mouse events.
//
// The auto-scroll (ScrollListBox_Start) slides the list box's content
// panel toward its top or bottom at 30, 90 or 270 pixels per 100 ms by how
// far the point lies in (or beyond) the 21-pixel bands at the view's top
// and bottom. Main thread only.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Events.h"
#include "base/Types.h"

class TFrameControl;
class TFrameList;
class TFrameListBox;
class TFrameListItem;
class TMouseData;
class TMouseDataEx;

enum TDragState : uint8_t { dsNone, dsStart, dsMove };

// (Item, Index, Allowed): Allowed comes in true.
using TDraggingListItem = TObjectMethod<TFrameListItem*, int32_t, bool&>;
// (Item, Floating control): fills the floating copy.
using TDraggingStart = TObjectMethod<TFrameListItem*, TFrameControl*>;
// (Item, Canceled)
using TDraggingEnd = TObjectMethod<TFrameListItem*, bool>;

// Pixels per 100 ms of the auto-scroll: the base speed and its third and
// triple.
inline constexpr int32_t CLISTSCROLLSPEED = 90;
// Height of the bands at the view's top and bottom that scroll.
inline constexpr int32_t CLISTSCROLLBAND = 21;
// How far the press point must be left (more than this, either axis).
inline constexpr int32_t CDRAGSTARTDISTANCE = 3;
// Milliseconds an item takes to glide to its place during a drag.
inline constexpr uint32_t CDRAGITEMGLIDE = 150;

class TDragDropFrameListHelper : public TEventHandler {
public:
  // Listens to the list, its items and the list box's content panel.
  TDragDropFrameListHelper(TFrameList* AList, TFrameListBox* AListBox);

  TFrameList* List = nullptr;
  TFrameListBox* ListBox = nullptr;  // may be nil
  TDragState State = dsNone;
  TMouseDataEx* PressData = nullptr;  // owned
  TMouseDataEx* MouseData = nullptr;  // owned: the latest move
  TPoint PressPoint;                  // the press in window coordinates
  TPoint MousePoint;                  // the latest move in window coordinates
  int32_t DropIndex = -1;
  TFrameListItem* PressItem = nullptr;
  std::vector<TRect> Origins;  // the items' bounds at drag start
  TDraggingListItem OnCanMoveItem;
  TDraggingListItem OnBeforeDragging;
  TFrameControl* DragControl = nullptr;  // the floating copy, a child of its host
  TPoint DragOrigin;
  TDraggingStart OnDraggingStart;
  TDraggingEnd OnDraggingEnd;
  std::vector<TFrameListItem*> Selected;  // per item: the item when checked at drag start
  bool DragInListBox = false;  // the floating copy in the list box's view, else in the root

  bool CanMoveItem(TFrameListItem* Item, int32_t Index);
  bool DoBeforeDragging(TFrameListItem* Item);
  void SetItem(TFrameListItem* Item);
  void RegAllItem();
  void UnRegAllItem();
  // The index whose item's vertical centre (window coordinates) is nearest
  // to Point.y among the items that may take the pressed one, or the count
  // past the last item's lower half; -1 when none.
  int32_t GetListItem(const TPoint& Point, bool IncludeChecked);
  // Ends a drag under way (nothing in dsNone).
  void DoDraggingEnd(bool Accept);
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;

private:
  void OnItemMouse(TFrameControl* Item, TMouseData* M);
  void DoDraggingStart();
  void DoDraggingMove(TMouseData* M, const TPoint& Window);
  void DoDragCtrlMove();
  void MoveSelectedTo(int32_t Index);
  void RestoreSelected();
};

// The helper in List's tags, or a new one added there.
TDragDropFrameListHelper* GetFrameListDragDropHelper(TFrameList* List, TFrameListBox* ListBox);
// The visible item of List whose row holds the window point, the rows laid
// out top-down from 0 at the list's width (checked items taking no room when
// SkipChecked); nil when none.
TFrameListItem* FrameListItemAtMouse(TFrameList* List, const TPoint& Point, bool SkipChecked);
// Plans the content panel's slide for a drag point in window coordinates.
void ScrollListBox_Start(const TPoint& Point, TFrameListBox* ListBox);
void ScrollListBox_Stop(TFrameListBox* ListBox);
