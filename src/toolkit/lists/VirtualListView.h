#pragma once
// The item view over caller controls. The caller makes one control per item
// on a frame the view hands out (AddFrame) and makes it an item with
// Insert; the view wraps each control in a selection frame, lays the items
// out in one horizontal row or in rows that wrap at the client width (items
// keep their own sizes, spare width spread between them), scrolls with bars
// it makes and removes itself, animates item moves and scroll changes on
// the toolkit clock, and handles selection, the rubber band, keys, the
// wheel, edge auto-scroll and the start of drag and drop.
//
// Tree: the view; ClipControl (a mouse-transparent control at the margins
// that clips to the client area); Content (its origin is the scroll
// offset); per item a TFrameViewListItem, inside it the selection frame
// (ALLOCSELECTION at construction), inside that the caller's control. The
// list item's tag names the selection frame, the selection frame's tag
// names the caller's control. The current item is Content's active child;
// an item is selected while its selection frame is shown. Controls are
// never recycled. Main thread only.

#include <cstdint>
#include <vector>

#include "base/Types.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/geometry/FloatTypes.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/lists/AnimationHelper.h"
#include "toolkit/lists/FrameListView.h"
#include "toolkit/lists/VirtualSelection.h"

class TFrameScrollBar;
class TDragDropData;
class TDragDropDataEx;

// Names the control of the level below in a control's tags.
class TDataItem : public TRefObject {
public:
  explicit TDataItem(TFrameControl* AControl) : Control(AControl) {}
  TFrameControl* Control = nullptr;
};

// The container of one item inside Content: takes its selection frame's
// size and lets the mouse through. Invisible until the layout places it.
class TFrameViewListItem : public TFrameControl {
public:
  explicit TFrameViewListItem(TDrawFrame* AFrame);

  bool Placed = false;  // the layout has put it somewhere once

  int32_t HitTest(int32_t, int32_t) override { return 0; }
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
};

class TVirtualListView : public TFrameControl {
public:
  // Changeable before views are made.
  static inline TSize CMINITEMSIZE{64, 64};
  static inline int32_t CSCROLLSPEED = 1000;

  explicit TVirtualListView(TDrawFrame* AFrame);

  std::vector<TVirtualSelection*> ItemList;  // display order
  TFrameScrollBar* HScrollBar = nullptr;
  TFrameScrollBar* VScrollBar = nullptr;
  bool HideScroll = false;
  bool MultiLine = false;
  int32_t AnchorIndex = -1;
  TSize ItemSize;
  bool MultiSelect = false;
  TListViewAction MouseAction = lvaNone;
  int32_t UpdateCount = 0;
  TFrameTransparentControl* Content = nullptr;
  TFrameTransparentControl* ClipControl = nullptr;
  TVirtualSelection* RubberBand = nullptr;
  TMouseDataListView* PressData = nullptr;
  TMouseDataListView* LastMouseData = nullptr;
  TShiftState ShiftState;
  std::vector<bool> StoredSelection;
  TScrollHelper* ScrollHelper = nullptr;
  std::vector<TRect> ItemRects;  // Content coordinates
  TFloatPoint ScrollPos;
  std::vector<TAnimationHelper*> Animations;  // the helpers now running
  uint32_t MoveTime = 0;
  TFColorA BkgndColor = CLA_TRANSPARENT;
  uint32_t ScrollTime = CXSCROLLTIME;
  uint32_t ScrollToItemTime = CXSCROLLTOITEMTIME;
  bool ClickPending = false;
  TMargins Margins;
  TListViewActions AutoScrollActions = ListViewActions({lvaSelection, lvaDragDrop});
  TPoint LastScrollPoint;
  TAllocSelection BandAllocator = AllocMouseDrawSelection;
  TAllocSelection SelectionAllocator = nullptr;  // ALLOCSELECTION at construction

  // ---- Items ----
  // A new frame inside a new item's selection frame: make the control on it,
  // then Insert it.
  TDrawFrame* AddFrame() override;
  // The control's selection frame at Index (0..Count); the existing one for
  // a control already in the view; nil for a bad index or a control outside
  // any selection frame.
  virtual TVirtualSelection* Insert(int32_t Index, TFrameControl* AControl);
  // FreeControl frees the item's containers with the control; else the
  // control stays where it is.
  virtual void Delete(int32_t Index, bool FreeControl);
  virtual void Clear();
  int32_t GetCount() const { return int32_t(ItemList.size()); }
  TFrameControl* GetItems(int32_t Index) const;
  TVirtualSelection* GetItemSelection(int32_t Index) const;
  int32_t IndexOf(TFrameControl* AControl) const;
  static TFrameControl* GetItemOwner(TFrameControl* AControl);
  int32_t GetItemIndex() const;
  void SetItemIndex(int32_t Index) { SetItemIndexEx(Index, true, true); }
  void SetItemIndexEx(int32_t Index, bool Scroll, bool Animate);
  bool IsSelectionActive(TFrameControl* AControl);
  TSize GetItemSize() const { return ItemSize; }
  TRect GetItemRect(int32_t Index) const;
  bool IsUpdating() const { return UpdateCount > 0; }
  bool IsAnimated() const { return !Animations.empty(); }
  TFrameControl* CtrlAtMouse(const TPoint& P);
  int32_t MouseInItemRect(const TPoint& P);
  virtual int32_t MouseToItem(const TPoint& P);
  virtual int32_t MouseToItemEx(const TPoint& P, TItemBind& Bind);
  virtual bool IsItemIntersect(int32_t Index, const TRect& R);

  // ---- Layout and appearance ----
  virtual void SetItemSize(const TSize& S);
  void SetMargins(const TMargins& M);
  void SetMultiLine(bool Value);
  void SetHideScroll(bool Value);
  void SetBkgndColor(const TFColorA& C);
  virtual void BeginUpdate();
  virtual void EndUpdate(uint32_t AMoveTime);
  virtual void UpdateContent();
  TSize GetClientSize();
  TRect GetClientRect();
  TRect GetAbsClipBox();
  int32_t Gap();  // CBINDDISTANCE in device pixels
  int32_t CalcItemsCount(int32_t Start, int32_t MaxWidth, TSize& RowSize);
  void ReAlignControls();

  // ---- Scrolling ----
  TFrameScrollBar* HScroll();
  TFrameScrollBar* VScroll();
  virtual void DoChangeScroll(double Value, TOrientation Orientation);
  void UpdateScroll(const TFloatPoint& Pos);
  void UpdateClipRect();
  void DoSetScrollSize();
  void DoScrollToItem(int32_t Index);
  void DoScrollToRect(const TRect& R);
  void ScrollToItemEx(int32_t Index1, int32_t Index2);
  // Through the scroll helper: a repeat of the running request is ignored.
  void SetScrollData(double H, double V, uint32_t Duration);
  void DoScrollStart(const TPoint& P);
  void DoScrollStop(TMouseData* Mouse);

  // ---- Selection, mouse and keyboard ----
  bool GetSelected(int32_t Index) const;
  void SetSelected(int32_t Index, bool Value);
  void SelectAll();
  void DeSelectAll();
  void SetMultiSelect(bool Value);
  void StoreSelected();
  void DoSelectItem(int32_t Index, TShiftState Shift);
  void DoSelectItemRect(const TRect& R);
  void DoSelectionResize(const TPoint& P);
  void DoEndSelection(TMouseData* Mouse, bool Commit);
  // Sender: the item control or selection frame, nil for the view itself;
  // Mouse in window coordinates.
  virtual void OnChildMouse(TRefObject* Sender, TMouseData* Mouse);
  void OnMouseLeave();
  virtual void DoMouseWheel(TMouseData* Mouse);

  // ---- Drag and drop (filled by descendants) ----
  virtual int32_t WriteDragDropData(TDragDropData* Data) {
    (void)Data;
    return 0;
  }
  virtual void WriteDragDropPreview(TDragDropDataEx* Data, TMouseData* Mouse) { (void)Data, (void)Mouse; }
  virtual void DoDragDropStart(TFrameControl* Sender, TMouseData* Mouse);
  virtual void DoDragDropMove(TFrameControl* Target, TDragDropData* Data, TMouseData* Mouse, int32_t Effect) {
    (void)Target, (void)Data, (void)Mouse, (void)Effect;
  }
  virtual void DoDragDropEnd(TFrameControl* Target, TDragDropData* Data, TMouseData* Mouse, bool Flag) {
    (void)Target, (void)Data, (void)Mouse, (void)Flag;
  }

  // ---- Overrides ----
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoPaint(TDrawSurface* Surface) override;
  void DoMouse(TMouseData* M) override;
  void DoMouseLeave() override;
  void DoAfterSetSize() override;
  void DoAnimate() override;
  void DoFocusChange() override;
  void DoKeyboardAfter(TKeyboardData* Key) override;
  int32_t GetRequiredWidth() override;
  int32_t GetRequiredHeight(int32_t AWidth) override;

protected:
  void Dispose() override;

private:
  std::vector<TVirtualSelection*> PendingFree;  // frames of destroyed item controls
  TFrameControl* DragSource = nullptr;           // the control a running drag of ours follows
  void FreePending();
  void FreeItemFrames(TVirtualSelection* Sel);
  TFrameScrollBar* MakeBar(bool Horizontal);
  void FreeBar(bool Horizontal);
  void UpdateBar(TFrameScrollBar* Bar, double ContentExtent, double ClientExtent, double ItemExtent, double Pos);
  void UnlinkItem(TVirtualSelection* Sel, TFrameControl* Control);
  void TrackHelper(TAnimationHelper* H);
  void QuerySelectionActive(TFrameControl* Sender, bool& Answer) { Answer = IsSelectionActive(Sender); }
  void MousePress(TRefObject* Sender, TMouseData* M);
  void MouseMove(TRefObject* Sender, TMouseData* M);
  void MouseRelease(TMouseData* M);
  void SelectAndFocus(int32_t Index, TShiftState K);
  // The inner rectangle of the auto-scroll zones in client coordinates.
  TRect ScrollInnerRect();
};

// AControl or its nearest ancestor that is a TFrameViewListItem; nil if none.
TFrameViewListItem* GetFrameListItem(TFrameControl* AControl);
// The origins of ACtrl and its ancestors below ABase added up: false with
// (0, 0) when ABase is no ancestor of ACtrl (or either is nil).
bool GetCtrlOriginAtBase(TFrameControl* ABase, TFrameControl* ACtrl, TPoint& P);
// The edge auto-scroll of a drag passing over AView (mouse in window
// coordinates).
void DoSlideView_MouseScroll(TVirtualListView* AView, TMouseData* AMouse);
