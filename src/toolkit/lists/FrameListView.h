#pragma once
// The toolkit's item view: one cell (TListViewItem) per item, laid out as a
// grid of rows scrolling vertically (multi-line) or as one row scrolling
// horizontally. The view owns the cells' layout by a base size and a
// scale, the scroll bar of its mode, wheel and animated scrolling, edge
// auto-scroll during gestures, the mapping of window points to cells and
// drop positions, selection with the toggle and range modifiers, mouse
// gestures (deferred press, rubber band, drag start) and keyboard
// navigation.
//
// Tree: the view; the viewport (a mouse-transparent control placed inside
// the margins); the container (child of the viewport, origin = minus the
// scroll offset) holding the cells; the scroll bar on a child frame of the
// view; transient controls (rubber band in the container, the scroll
// animation on a frame of the view). The focused item is the container's
// active child; selection is separate. Layout is suspended inside
// BeginUpdate/EndUpdate. Timed rules read the toolkit clock. Main thread only.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "base/BasicTypes.h"
#include "graphics/core/ColorTypes.h"
#include "graphics/geometry/FloatTypes.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/core/ControlSides.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/lists/AnimationHelper.h"
#include "toolkit/lists/VirtualSelection.h"

class TFrameScrollBar;
class TListViewItem;

enum TListViewAction : uint8_t { lvaNone, lvaCaptured, lvaSelection, lvaDragDrop };
enum TItemBind : uint8_t { ibNone, ibBefore, ibAfter };
using TListViewActions = uint8_t;  // bit n for TListViewAction n
inline constexpr TListViewActions ListViewActions(std::initializer_list<TListViewAction> L) {
  TListViewActions R = 0;
  for (TListViewAction A : L) R = TListViewActions(R | (1u << A));
  return R;
}

inline constexpr uint32_t CXSCROLLTIME = 300;
inline constexpr uint32_t CXSCROLLTOITEMTIME = 200;
inline constexpr int32_t CSCROLLSPEED = 3000;
inline constexpr TSize CITEMSIZE{120, 80};
inline constexpr TPoint CMOUSEDRAGDIST{5, 5};
inline constexpr TPoint CSCROLLDIST{30, 30};
inline constexpr int32_t CBINDDISTANCE = 4;

inline constexpr TShiftState SELKEYXOR{ssCtrl};
inline constexpr TShiftState SELKEYADD{ssShift};
inline constexpr TShiftState CMODIFKEY1{ssCtrl};

// A control that paints its children only and lets the mouse through.
class TFrameTransparentControl : public TFrameControl {
public:
  using TFrameControl::TFrameControl;
  int32_t HitTest(int32_t, int32_t) override { return 0; }
  void DoRefresh(TPaintRgn&) override {}
};

// A mouse record with the deferred-selection flag of a press.
class TMouseDataListView : public TMouseData {
public:
  bool DeferSelect = false;
};

// (view, drag data, mouse): the platform's drag start for an item view;
// answers the drag data object (owned by the drag) or nil. Nil: no drag.
class TFrameListView;
using TListViewDragStart = TRefObject* (*)(TFrameListView* Source, TMouseData* Press);
extern TListViewDragStart LISTVIEWDRAGSTART;

using TCalcItemSizeEvent = TObjectMethod<double, const TSize&, TSize&>;

class TFrameListView : public TFrameControl {
public:
  explicit TFrameListView(TDrawFrame* AFrame);

  bool Multiselect = false;
  bool Multiline = false;
  TFrameTransparentControl* Container = nullptr;
  TFColorA BkgndColor = CLA_TRANSPARENT;
  TFrameTransparentControl* Viewport = nullptr;
  std::vector<TListViewItem*> Items;
  int32_t UpdateCount = 0;
  TMargins ViewMargins;
  uint32_t ItemMoveTime = 0;
  TFrameScrollBar* HBar = nullptr;
  TFrameScrollBar* VBar = nullptr;
  TFrameControl* ScrollAnimation = nullptr;
  double ItemScale = 1.0;
  TSize BaseItemSize = CITEMSIZE;
  TFloatPoint ScrollOffset;
  uint32_t ScrollTime = CXSCROLLTIME;
  uint32_t ScrollToItemTime = CXSCROLLTOITEMTIME;
  TListViewAction Action = lvaNone;
  TMouseDataListView* PressData = nullptr;
  TMouseDataListView* LastMouse = nullptr;
  TShiftState KShift;
  std::vector<bool> SelSnapshot;
  TVirtualSelection* RubberBand = nullptr;
  bool SmoothScroll = true;
  int32_t RangeAnchor = -1;
  TScrollProc ScrollProc = StartScrollHelper;
  TAllocSelection AllocMouseSelection = AllocMouseDrawSelection;
  TAllocSelection AllocItemSelection = nullptr;  // ALLOCSELECTION at construction
  TListViewActions AutoScrollActions = ListViewActions({lvaSelection, lvaDragDrop});
  TCalcItemSizeEvent OnCalcItemSize;
  // The control that received the last left press (the view or one of its
  // cells' controls): a drag started from that press follows its events.
  TFrameControl* PressControl = nullptr;

  // ---- Items ----
  // A new frame of a new cell at AIndex (clamped); build the content on it
  // and pass the control to the cell's SetControl.
  TDrawFrame* InsertItem(int32_t AIndex);
  bool DeleteItem(int32_t AIndex);
  virtual void Clear();
  int32_t GetCount() const { return int32_t(Items.size()); }
  TListViewItem* GetItems(int32_t I) const;
  int32_t IndexOfItem(const TListViewItem* Item) const;
  int32_t IndexOf(const TFrameControl* Control) const;
  int32_t GetItemIndex() const;
  void SetItemIndex(int32_t I);
  void BeginUpdate() { ++UpdateCount; }
  void EndUpdate(uint32_t MoveTime = 0);
  bool IsUpdating() const { return UpdateCount > 0; }

  // ---- Geometry ----
  void SetBaseItemSize(const TSize& S);
  void SetItemScale(double S);
  void SetMargins(const TMargins& M);
  void SetBkgndColor(const TFColorA& C);
  void SetMultiline(bool Value);
  TSize GetItemSize();
  TSize GetClientSize();
  virtual TRect GetItemRect(int32_t I);
  TFrameScrollBar* HScroll();
  TFrameScrollBar* VScroll();
  double StyleScaleX();
  int32_t Spacing();
  TRect ViewportRect();  // window coordinates
  // The cell under P (window coordinates), nil between cells; Exact asks
  // for a control of an unselected cell, not its empty part.
  TListViewItem* ItemAtMouse(const TPoint& P, bool Exact);
  // Some cell glides to a new place (a move helper animates it).
  bool CellsGlide();
  // The cell drawn under P at this moment, the last drawn first; nil when none.
  TListViewItem* DrawnItemAt(const TPoint& P);
  int32_t MouseToItem(const TPoint& P);
  int32_t MouseToItemEx(const TPoint& P, TItemBind& Bind);
  void DoRealign();
  virtual void DoSetItemOrigin(TListViewItem* Cell, const TPoint& P);
  void DoAlignScroll();
  void DoUpdateClipRect();
  void DoUpdateScroll();
  void DoChangeScroll(double Position, TOrientation O);
  // The cells (indices First up to Last - 1 of the container's children)
  // that can paint into R (container coordinates), a row or column to spare
  // on each side; false when the cells are not laid out in order (few
  // cells, cells out of the items' order, hidden cells, other children):
  // then any of them can.
  bool GetCellsInRect(const TRect& R, int32_t& First, int32_t& Last);

  // ---- Scrolling ----
  void ScrollToItem(int32_t I);
  void DoScrollToItem(int32_t I);
  void DoScrollToRect(const TRect& R);
  void DoScrollStart(const TPoint& P);
  void DoScrollStop();
  void DoMouseWheel(TMouseData* M);

  // ---- Selection, mouse and keyboard ----
  bool GetSelected(int32_t I) const;
  void SetSelected(int32_t I, bool Value);
  void SelectAll();
  void DeselectAll();
  void SetMultiselect(bool Value);
  void StoreSelected();
  void DoSelectItem(int32_t I, TShiftState Shift);
  void DoSelectItemRect(const TRect& R);
  void DoSelectionResize(const TPoint& P);
  void DoEndSelection(TMouseData* M, bool Commit);

  // ---- Drag and drop (for subclasses) ----
  virtual void DoDragDropStart(TMouseData* Press);
  virtual int32_t WriteDragDropData(TRefObject* Data) {
    (void)Data;
    return 0;
  }
  virtual void WriteDragDropPreview(TRefObject* Data, TMouseData* M) { (void)Data, (void)M; }

  // ---- Overrides ----
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoPaint(TDrawSurface* Surface) override;
  void DoMouse(TMouseData* M) override;
  void DoMouseLeave() override;
  void DoAfterSetSize() override;
  void DoFocusChange() override;
  void DoKeyboardAfter(TKeyboardData* Data) override;
  int32_t GetRequiredWidth() override;
  int32_t GetRequiredHeight(int32_t W) override;

protected:
  void Dispose() override;

private:
  void DoSetScrollSize();
  TFrameScrollBar* MakeBar(bool Horizontal);
  void StartScrollAnimation(double HPos, double VPos, uint32_t Duration, bool HasH, bool HasV);
  // W: a copy of the event with Pos in window coordinates.
  void HandleMouse(TMouseData* W);
  void MousePress(TMouseData* W);
  void MouseMove(TMouseData* W);
  void MouseRelease(TMouseData* W);
  void FocusItem(int32_t I, uint32_t ScrollTimeForCall);
  // The index a navigation key moves to; Handled false for other keys.
  int32_t KeyTarget(uint16_t Key, int32_t I, bool& Handled);
};
