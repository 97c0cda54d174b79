// Selection, mouse gestures, automatic scrolling, wheel and keyboard of the
// item view over caller controls.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameScrollBar.h"
#include "toolkit/lists/ItemViewRules.h"
#include "toolkit/lists/VirtualListView.h"
#include "toolkit/services/DragDropManager.h"

namespace {

inline constexpr uint16_t VLKEY_SHIFT = 16, VLKEY_ESCAPE = 27, VLKEY_SPACE = 32, VLKEY_PRIOR = 33,
                          VLKEY_NEXT = 34, VLKEY_END = 35, VLKEY_HOME = 36, VLKEY_LEFT = 37, VLKEY_UP = 38,
                          VLKEY_RIGHT = 39, VLKEY_DOWN = 40;

void CopyVirtualMouse(TMouseDataListView* Dst, TMouseData* Src) {
  Dst->Assign(*Src);
  Dst->Pos = Src->Pos;
}

// The test is half-open: the left and top edges count as inside, the right and bottom edges do
// not. An empty or inverted rectangle therefore contains no point.
bool VirtualInside(const TPoint& P, const TRect& R) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

}  // namespace

// ---- Selection --------------------------------------------------------------------------

bool TVirtualListView::GetSelected(int32_t Index) const {
  // An index without a selection frame reads as not selected, so callers may ask about the current
  // item even when there is none.
  TVirtualSelection* S = GetItemSelection(Index);
  return S && S->GetShown();
}

void TVirtualListView::SetSelected(int32_t Index, bool Value) {
  if (TVirtualSelection* S = GetItemSelection(Index)) S->SetShown(Value);
}

void TVirtualListView::SelectAll() {
  BeginUpdate();
  for (int32_t I = 0; I < GetCount(); ++I) SetSelected(I, true);
  EndUpdate(0);
}

void TVirtualListView::DeSelectAll() {
  BeginUpdate();
  for (int32_t I = 0; I < GetCount(); ++I) SetSelected(I, false);
  EndUpdate(0);
}

// Turning multiple selection off hides every selection frame but the current item's. That one
// keeps the state it had; it is not selected here if it was not before.
void TVirtualListView::SetMultiSelect(bool Value) {
  MultiSelect = Value;
  if (Value) return;
  const int32_t Cur = GetItemIndex();
  for (int32_t I = 0; I < GetCount(); ++I)
    if (I != Cur) SetSelected(I, false);
}

// Takes the snapshot that later steps measure against: DoSelectItem and DoSelectItemRect combine
// it with the new input, and DoEndSelection puts it back when a band is cancelled. It must be
// taken before the gesture or key changes any selection.
void TVirtualListView::StoreSelected() {
  if (StoredSelection.size() != size_t(GetCount())) StoredSelection.resize(size_t(GetCount()));
  for (int32_t I = 0; I < GetCount(); ++I) StoredSelection[size_t(I)] = GetSelected(I);
}

// Reads the whole current state first, lets ItemClickSelection work out the new one from it, the
// snapshot, the anchor and the modifiers, and only then writes it back. Index is -1 for a press on
// empty space.
void TVirtualListView::DoSelectItem(int32_t Index, TShiftState Shift) {
  std::vector<bool> Now(static_cast<size_t>(GetCount()));
  for (int32_t I = 0; I < GetCount(); ++I) Now[size_t(I)] = GetSelected(I);
  const std::vector<bool> Sel = ItemClickSelection(Now, StoredSelection, Index, AnchorIndex,
                                                   GetSelected(GetItemIndex()), GetKeyboardShift(Shift), MultiSelect);
  for (int32_t I = 0; I < GetCount(); ++I) SetSelected(I, Sel[size_t(I)]);
}

// R is in window coordinates, like the result of ClientToAbsolute. The comparison is strict, so
// rectangles that only share an edge do not meet: a control spanning 10 to 20 and a band starting
// at 20 give 20 > 20, which is false.
bool TVirtualListView::IsItemIntersect(int32_t Index, const TRect& R) {
  TFrameControl* C = GetItems(Index);
  if (!C) return false;
  const TPoint P = C->ClientToAbsolute(0, 0);
  return std::min(P.X + C->Width, R.Right) > std::max(P.X, R.Left) &&
         std::min(P.Y + C->Height, R.Bottom) > std::max(P.Y, R.Top);
}

void TVirtualListView::DoSelectItemRect(const TRect& Rect) {
  TRect R = Rect;
  // An empty side would fail the strict test in IsItemIntersect. With Left and Right both 50 over
  // a control from 40 to 60 the test is 50 > 50; widened by one it is 51 > 50 and the item counts.
  if (R.Right == R.Left) R.Right = R.Left + 1;
  if (R.Bottom == R.Top) R.Bottom = R.Top + 1;
  // The modifiers are those held at the press, so the band keeps one mode for its whole life.
  const TShiftState K = PressData->GetKShift();
  for (int32_t I = 0; I < GetCount(); ++I) {
    // Items beyond the end of the snapshot count as not selected before the band began.
    const bool Stored = size_t(I) < StoredSelection.size() && StoredSelection[size_t(I)];
    SetSelected(I, ItemBandSelected(Stored, IsItemIntersect(I, R), K));
  }
}

// The first call of a gesture creates the band, later calls only resize it. P is in window
// coordinates.
void TVirtualListView::DoSelectionResize(const TPoint& P) {
  if (!RubberBand) {
    RubberBand = BandAllocator(Content->AddFrame(), {0, 0}, {0, 0});
    RubberBand->SetActive(true);
    // Subscribed before the first SetSize below, so the view is already listening when the band
    // gets its size. DoEndSelection removes the subscription again.
    RubberBand->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
    RubberBand->SetShown(true);
    RubberBand->SetName(u"MouseSelection");
    // The anchor is kept in Content coordinates, so it stays on the same spot of the content while
    // auto-scroll moves Content under the mouse.
    RubberBand->Anchor = AbsoluteToClient(Content, PressData->Pos);
  }
  const TPoint Q = AbsoluteToClient(Content, P), A = RubberBand->Anchor;
  // The visible client area and the whole content with its margins, both
  // in Content coordinates.
  const TSize C = GetClientSize();
  const TPoint CO = Content->GetOrigin();
  // Content's origin is the scroll offset, so subtracting it turns the client area into Content
  // coordinates. With an origin of -100 and a client width of 300, the visible part runs from 100
  // to 400.
  const TRect Vis{-CO.X, -CO.Y, C.cx - CO.X, C.cy - CO.Y};
  const TRect All{-Margins.Left, -Margins.Top, Content->Width + Margins.Right, Content->Height + Margins.Bottom};
  // The union of both areas lets the band reach blank client space when the content is smaller
  // than the view, and scrolled-out content when it is larger.
  const TRect Lim{std::min(Vis.Left, All.Left), std::min(Vis.Top, All.Top), std::max(Vis.Right, All.Right),
                  std::max(Vis.Bottom, All.Bottom)};
  // The added 1 takes in the pixel under the far corner, so a band whose anchor and mouse coincide
  // is 1 by 1 rather than empty.
  TRect B{std::max(std::min(A.X, Q.X), Lim.Left), std::max(std::min(A.Y, Q.Y), Lim.Top),
          std::min(std::max(A.X, Q.X) + 1, Lim.Right), std::min(std::max(A.Y, Q.Y) + 1, Lim.Bottom)};
  if (B.Right <= B.Left || B.Bottom <= B.Top) B = {0, 0, 0, 0};
  RubberBand->SetOrigin(B.Left, B.Top);
  RubberBand->SetSize(B.Right - B.Left, B.Bottom - B.Top);
}

void TVirtualListView::DoEndSelection(TMouseData* Mouse, bool Commit) {
  (void)Mouse;
  // A null mouse skips the motionless-mouse exception in DoScrollStop, so a running scroll is
  // aborted in any case.
  DoScrollStop(nullptr);
  // Without Commit the snapshot is restored, up to the shorter of the item count and the snapshot.
  if (!Commit)
    for (int32_t I = 0; I < GetCount() && size_t(I) < StoredSelection.size(); ++I)
      SetSelected(I, StoredSelection[size_t(I)]);
  // The member is cleared before the band is released, so code reached from Free finds no band,
  // and the next DoSelectionResize makes a new one.
  if (TVirtualSelection* B = std::exchange(RubberBand, nullptr)) {
    B->GetEvents()->RemoveAll(this);
    B->Free();
  }
  MouseAction = lvaNone;
}

// ---- Mouse ------------------------------------------------------------------------------

void TVirtualListView::DoMouse(TMouseData* M) {
  TFrameControl::DoMouse(M);
  if (!GetEnabled()) return;
  TMouseDataListView W;
  W.Assign(*M);
  // The handlers work in window coordinates, while the view's own mouse data arrives in client
  // coordinates.
  W.Pos = ClientToAbsolute(M->Pos.X, M->Pos.Y);
  OnChildMouse(nullptr, &W);
}

// Runs the gesture state kept in MouseAction. A left press sets lvaCaptured; a move past the drag
// distance turns that into lvaDragDrop over an item or lvaSelection over empty space; the release
// finishes whichever is active and returns to lvaNone. PressData keeps the press for the later
// steps, LastMouseData the latest event for cancelling from a key or on leaving.
void TVirtualListView::OnChildMouse(TRefObject* Sender, TMouseData* Mouse) {
  TRef<TFrameControl> Self = HoldControl(this);
  CopyVirtualMouse(LastMouseData, Mouse);
  ShiftState = Mouse->GetKShift();
  switch (Mouse->Action) {
    case mDown: MousePress(Sender, Mouse); break;
    case mMove: MouseMove(Sender, Mouse); break;
    case mUp: MouseRelease(Mouse); break;
    case mDblClick:
      if (MouseAction == lvaCaptured) MouseAction = lvaNone;
      // With the recorded buttons cleared, a move with the button still held no longer matches the
      // press, so a double click cannot grow into a drag or a band.
      PressData->Shift = {};
      break;
    case mWheel: DoMouseWheel(Mouse); break;
  }
}

void TVirtualListView::SelectAndFocus(int32_t Index, TShiftState K) {
  DoSelectItem(Index, K);
  if (Index < 0) return;
  // With SELKEYADD the anchor has to survive SetItemIndex, so that the next such click still
  // extends from the same item.
  const int32_t Anchor = AnchorIndex;
  SetItemIndex(Index);
  if (K == SELKEYADD) AnchorIndex = Anchor;
}

void TVirtualListView::MousePress(TRefObject* Sender, TMouseData* M) {
  (void)Sender;
  // The record shows the right button down but this press does not, so the record is stale. It is
  // dropped and the press does nothing else.
  if (PressData->Shift.Has(ssRight) && !M->Shift.Has(ssRight)) {
    PressData->Shift = {};
    MouseAction = lvaNone;
    return;
  }
  CopyVirtualMouse(PressData, M);
  PressData->DeferSelect = false;
  // Another button already holds the capture: this press only takes the focus and leaves
  // MouseAction as it is.
  if (M->Captured && M->CaptureButton != 0 && M->CaptureButton != M->Button) {
    SetFocus();
    return;
  }
  const TShiftState K = M->GetKShift();
  if (M->Button == MOUSE_LEFT) {
    StoreSelected();
    const int32_t I = IndexOf(CtrlAtMouse(M->Pos));
    // A press on a selected item, or with SELKEYXOR, leaves the selection alone for now. If items
    // 2, 3 and 4 are selected and 3 is pressed, all three are still selected should a drag start;
    // without a drag, MouseRelease makes the selection.
    PressData->DeferSelect = I >= 0 && (K == SELKEYXOR || GetSelected(I));
    MouseAction = lvaCaptured;
    ClickPending = false;
    if (!PressData->DeferSelect) {
      if (I >= 0) {
        SelectAndFocus(I, K);
        // Tells MouseRelease that the item was selected at the press and only needs to be scrolled
        // to.
        ClickPending = true;
      } else {
        DoSelectItem(-1, K);
      }
    }
    SetFocus();
    return;
  }
  if (M->Button == MOUSE_RIGHT) {
    TItemBind Bind;
    const int32_t I = MouseToItemEx(M->Pos, Bind);
    // A right press on a selected item, or with a modifier, keeps the selection.
    if (MouseAction == lvaNone && !GetSelected(I) && K.IsEmpty()) {
      DoSelectItem(I, {});
      // MouseToItemEx can answer GetCount(), a place after the last item, which must not become
      // the current item.
      if (I >= 0 && I < GetCount()) SetItemIndex(I);
    }
  }
  PressData->DeferSelect = false;
  if (MouseAction == lvaSelection) DoEndSelection(M, false);
  MouseAction = lvaNone;
  SetFocus();
}

// While the mouse is inside this rectangle, MouseMove stops auto-scroll. In a client area narrower
// than twice CSCROLLDIST it is inverted, so no point lies inside.
TRect TVirtualListView::ScrollInnerRect() {
  const TSize C = GetClientSize();
  return {CSCROLLDIST.X, CSCROLLDIST.Y, C.cx - CSCROLLDIST.X, C.cy - CSCROLLDIST.Y};
}

void TVirtualListView::MouseMove(TRefObject* Sender, TMouseData* M) {
  if (M->Shift != PressData->Shift) {
    MouseAction = lvaNone;
    PressData->Shift = {};
    return;
  }
  if (MouseAction == lvaCaptured) {
    // Reaching the distance on one axis is enough to start.
    if (std::abs(M->Pos.X - PressData->Pos.X) < CMOUSEDRAGDIST.X &&
        std::abs(M->Pos.Y - PressData->Pos.Y) < CMOUSEDRAGDIST.Y)
      return;
    // The press position decides between drag and band, as the mouse may have left the pressed
    // item by now.
    const int32_t I = IndexOf(CtrlAtMouse(PressData->Pos));
    if (I >= 0) {
      MouseAction = lvaDragDrop;
      // A press with SELKEYXOR may have left the item unselected; it joins the selection before
      // the drag starts.
      if (PressData->DeferSelect) {
        SetSelected(I, true);
        PressData->DeferSelect = false;
      }
      DoDragDropStart(dynamic_cast<TFrameControl*>(Sender), PressData);
    } else {
      MouseAction = lvaSelection;
      DoSelectionResize(M->Pos);
    }
  }
  if (MouseAction != lvaSelection && MouseAction != lvaDragDrop) return;
  const TPoint P = AbsoluteToClient(ClipControl, M->Pos);
  const TRect Inner = ScrollInnerRect();
  if (VirtualInside(P, Inner)) {
    DoScrollStop(M);
  } else {
    const TSize C = GetClientSize();
    const TRect Zone{-CSCROLLDIST.X, -CSCROLLDIST.Y, C.cx + CSCROLLDIST.X, C.cy + CSCROLLDIST.Y};
    // A band scrolls however far outside the mouse is. A drag scrolls only up to CSCROLLDIST
    // beyond the client area; farther out, a running scroll is neither renewed nor stopped here.
    if (MouseAction == lvaSelection || VirtualInside(P, Zone)) {
      // AutoScrollActions is a bit set indexed by the action's value.
      if (AutoScrollActions & (1u << MouseAction)) DoScrollStart(M->Pos);
      else DoScrollStop(M);
    }
  }
  if (MouseAction == lvaSelection) DoSelectionResize(M->Pos);
}

void TVirtualListView::MouseRelease(TMouseData* M) {
  switch (MouseAction) {
    case lvaCaptured:
      // No drag came, so the selection put off by MousePress is made now, with the item and
      // modifiers of the press.
      if (PressData->DeferSelect) {
        const int32_t I = IndexOf(CtrlAtMouse(PressData->Pos));
        if (I >= 0) SelectAndFocus(I, PressData->GetKShift());
      } else if (ClickPending) {
        DoScrollToItem(GetItemIndex());
      }
      break;
    case lvaSelection: DoEndSelection(M, true); break;
    case lvaDragDrop: DoScrollStop(nullptr); break;
    case lvaNone: break;
  }
  MouseAction = lvaNone;
  // Recording the release brings PressData's buttons up to date, so MouseMove compares the
  // following moves with the state after it.
  CopyVirtualMouse(PressData, M);
  PressData->DeferSelect = false;
}

void TVirtualListView::DoMouseLeave() {
  TFrameControl::DoMouseLeave();
  OnMouseLeave();
}

// Leaving the view cancels: a band restores the earlier selection, and a running drag is ended
// through the drag manager.
void TVirtualListView::OnMouseLeave() {
  switch (MouseAction) {
    case lvaSelection: DoEndSelection(LastMouseData, false); break;
    case lvaDragDrop: DragManager()->EndDragDrop(DragSource, true); break;
    default: break;
  }
  DoScrollStop(nullptr);
  MouseAction = lvaNone;
}

// A null Sender makes the view itself the drag source. Both callbacks hold a plain pointer to the
// view, so they must not run after it is gone.
void TVirtualListView::DoDragDropStart(TFrameControl* Sender, TMouseData* Mouse) {
  TOnDragDropMove OnMove = [this](TFrameControl* T, TDragDropData* D, TMouseData* M, int32_t E) {
    DoDragDropMove(T, D, M, E);
  };
  TOnDragDropEnd OnEnd = [this](TFrameControl* T, TDragDropData* D, TMouseData* M, bool F) {
    // Cleared before the descendant's handler runs, so that handler already sees no drag in
    // progress.
    DragSource = nullptr;
    DoDragDropEnd(T, D, M, F);
  };
  TDragDropDataEx* Data = Sender ? StartDragDropEx(this, Sender, Mouse, OnMove, OnEnd)
                                 : StartDragDrop(this, Mouse, OnMove, OnEnd);
  if (!Data) return;
  DragSource = Sender ? Sender : this;
  WriteDragDropData(Data);
  WriteDragDropPreview(Data, Mouse);
}

// ---- Automatic scrolling ----------------------------------------------------------------

void TVirtualListView::DoScrollStart(const TPoint& Point) {
  // The same point again would only repeat the request, so it is ignored until the mouse moves.
  if (Point.X == LastScrollPoint.X && Point.Y == LastScrollPoint.Y) return;
  LastScrollPoint = Point;
  const TPoint P = AbsoluteToClient(ClipControl, Point);
  const TSize C = GetClientSize();
  double TX = 0.0, TY = 0.0;
  uint32_t Duration = 0;
  // Works out one axis. The edge zone is split into thirds, and Page, the time to scroll one page,
  // is T, 3T or 9T from the outermost third inward, so scrolling is faster near the edge. With
  // Dist 30 a mouse at 5 gets T, at 15 gets 3T and at 25 gets 9T. Outside the zones Target stays
  // at the bar's present position.
  const auto Axis = [this, &Duration](TFrameScrollBar* Bar, int32_t X, int32_t W, int32_t Dist, bool Vertical,
                                      double& Target) {
    if (!Bar || !Bar->GetEnabled()) return;
    Target = Bar->Pos;
    const int32_t D = Dist / 3;
    const uint32_t T = ScrollTime;
    uint32_t Page = 0;
    if (Vertical ? X <= D : X < D) Page = T;
    else if (X < 2 * D) Page = 3 * T;
    else if (Vertical ? X < 3 * D : X <= 3 * D) Page = 9 * T;
    else if (X > W - D) Page = T;
    else if (X > W - 2 * D) Page = 3 * T;
    else if (X >= W - 3 * D) Page = 9 * T;
    if (Page == 0 || Bar->PageSize <= 0) return;
    if (X <= 3 * Dist) Target = 0.0;
    else if (X >= W - 3 * Dist) Target = 1.0;
    // The time grows with the distance left, which keeps the speed steady. From Pos 0.5 to 0 with
    // a PageSize of 0.25 and a Page of 200 it is 0.5 * 200 / 0.25 = 400. Both axes share the
    // longer time.
    Duration = std::max(Duration, uint32_t(std::labs(std::lround((Target - Bar->Pos) * Page / Bar->PageSize))));
  };
  Axis(HScrollBar, P.X, C.cx, CSCROLLDIST.X, false, TX);
  Axis(VScrollBar, P.Y, C.cy, CSCROLLDIST.Y, true, TY);
  if (!HScrollBar) TX = 0.0;
  if (!VScrollBar) TY = 0.0;
  SetScrollData(TX, TY, Duration);
}

void TVirtualListView::DoScrollStop(TMouseData* Mouse) {
  // A captured left button at the very point that started the scroll keeps it running, so repeated
  // events from a motionless mouse do not stop it.
  if (Mouse && Mouse->Captured && Mouse->CaptureButton == MOUSE_LEFT && Mouse->Pos.X == LastScrollPoint.X &&
      Mouse->Pos.Y == LastScrollPoint.Y)
    return;
  if (ScrollHelper) ScrollHelper->Abort();
}

void DoSlideView_MouseScroll(TVirtualListView* AView, TMouseData* AMouse) {
  if (!AView || !AMouse) return;
  const TPoint P = AbsoluteToClient(AView->ClipControl, AMouse->Pos);
  const TSize C = AView->GetClientSize();
  const TRect Inner{CSCROLLDIST.X, CSCROLLDIST.Y, C.cx - CSCROLLDIST.X, C.cy - CSCROLLDIST.Y};
  if (VirtualInside(P, Inner)) {
    AView->DoScrollStop(AMouse);
    AView->DoScrollStart(AMouse->Pos);
    return;
  }
  // Only the scrolling axis may be at its edge: wrapped rows scroll vertically, so X must lie
  // between the side zones, and a single row needs the same of Y. Corners stop the scroll.
  const bool InBand = AView->MultiLine ? P.X >= CSCROLLDIST.X && P.X < C.cx - CSCROLLDIST.X
                                       : P.Y >= CSCROLLDIST.Y && P.Y < C.cy - CSCROLLDIST.Y;
  if (InBand) AView->DoScrollStart(AMouse->Pos);
  else AView->DoScrollStop(AMouse);
}

// ---- Wheel ------------------------------------------------------------------------------

void TVirtualListView::DoMouseWheel(TMouseData* Mouse) {
  if (!Mouse->GetKShift().IsEmpty()) return;
  TFrameScrollBar* B = MultiLine ? VScrollBar : HScrollBar;
  if (!B) return;
  double Delta = 0;
  if (Mouse->Wheel.HiRes) {
    const bool Horz = B->GetOrientation() == orHorizontal;
    const TSize C = GetClientSize();
    // The bar's position is a fraction of the scrollable distance, so pixels are divided by it.
    // With content 1500 wide, a client width of 500 and scale 1, a movement of 50 changes the
    // position by -0.05. Content that fits gives no movement.
    const double Range = Horz ? Content->Width - C.cx : Content->Height - C.cy;
    TControlStyles* S = GetControlStyles();
    const double D = Horz ? Mouse->Wheel.Fx(this) : Mouse->Wheel.Fy(this);
    Delta = Range > 0 ? -D * (S ? S->ScaleX : 1.0) / Range : 0;
  } else if (Mouse->Wheel.Delta() > 0) {
    Delta = -B->SmallChange;
  } else if (Mouse->Wheel.Delta() < 0) {
    Delta = B->SmallChange;
  }
  B->SetParams(float(B->Pos + Delta), B->PageSize, true);
}

// ---- Keyboard ---------------------------------------------------------------------------

void TVirtualListView::DoKeyboardAfter(TKeyboardData* Key) {
  TFrameControl::DoKeyboardAfter(Key);
  if (!Key) return;
  TRef<TFrameControl> Self = HoldControl(this);
  ShiftState = GetKeyboardShift(Key->Shift);
  if (Key->Action != kDown) return;
  const int32_t N = GetCount();
  // An empty view still takes Escape, which can end a running gesture. Past the switch N is
  // therefore at least 1, as the clamp below needs.
  if (N == 0 && Key->Key != VLKEY_ESCAPE) return;
  int32_t I = GetItemIndex();
  uint16_t K = Key->Key;
  // A single row has no row above or below, so the up and down keys page instead.
  if (!MultiLine && K == VLKEY_UP) K = VLKEY_PRIOR;
  if (!MultiLine && K == VLKEY_DOWN) K = VLKEY_NEXT;
  const int32_t G = Gap();
  const auto ItemAt = [this](int32_t X, int32_t Y) { return MouseInItemRect(Content->ClientToAbsolute(X, Y)); };
  bool Handled = true;
  switch (K) {
    case VLKEY_LEFT: I = I - 1; break;
    case VLKEY_RIGHT: I = I + 1; break;
    case VLKEY_HOME: I = 0; break;
    case VLKEY_END: I = N - 1; break;
    case VLKEY_UP:
    case VLKEY_DOWN: {
      const TRect R = GetItemRect(I);
      const int32_t X = (R.Left + R.Right) / 2;
      // MouseInItemRect stretches each item by the gap plus 1 to the right and below. With a
      // bottom of 100 and a gap of 4 the current item reaches through 104, so 105 is the first
      // line that is no longer its own.
      const int32_t Y = K == VLKEY_UP ? R.Top - G - 1 : R.Bottom + G + 1;
      const int32_t J = ItemAt(X, Y);
      // With no item found there, Up goes to the first item and Down to the last.
      I = std::clamp(J >= 0 ? J : (K == VLKEY_UP ? 0 : N - 1), 0, N - 1);
      break;
    }
    case VLKEY_PRIOR:
    case VLKEY_NEXT: {
      I = std::max(I, 0);
      const TRect R = GetItemRect(I);
      const TSize C = GetClientSize();
      int32_t X, Y;
      if (MultiLine) {
        X = (R.Left + R.Right) / 2;
        // The step is one client height, or the item's own height if that is larger. For an item
        // from 400 to 464 in a client height of 300, the probe is at 164 going back and at 700
        // going forward.
        const int32_t H = std::max(R.Bottom - R.Top, C.cy);
        Y = K == VLKEY_PRIOR ? R.Bottom - H : R.Top + H;
      } else {
        Y = (R.Top + R.Bottom) / 2;
        const int32_t W = std::max(R.Right - R.Left, C.cx);
        X = K == VLKEY_PRIOR ? R.Right - W : R.Left + W;
      }
      const int32_t J = ItemAt(X, Y);
      I = J > 0 ? J : (K == VLKEY_PRIOR ? 0 : N - 1);
      break;
    }
    case VLKEY_ESCAPE:
      if (MouseAction == lvaSelection) {
        DoEndSelection(LastMouseData, false);
      } else if (MouseAction == lvaDragDrop) {
        DragManager()->EndDragDrop(DragSource, true);
        MouseAction = lvaNone;
        DoScrollStop(nullptr);
      }
      return;
    case VLKEY_SHIFT:
      // Pressing Shift fixes the current item as the start of a range, unless an anchor is already
      // set.
      if (AnchorIndex == -1) AnchorIndex = I;
      return;
    case VLKEY_SPACE: Handled = ShiftState == CMODIFKEY1; break;
    default: Handled = false; break;
  }
  if (!Handled) return;
  Key->Handled = true;
  // During a mouse gesture the key is used up without effect, so the snapshot the gesture relies
  // on is not overwritten.
  if (MouseAction != lvaNone) return;
  if (!ShiftState.Has(ssShift)) AnchorIndex = -1;
  StoreSelected();
  I = std::clamp(I, 0, N - 1);
  // CMODIFKEY1 alone moves the current item and leaves the selection as it is; Space then applies
  // the click rule to it.
  if (ShiftState != CMODIFKEY1 || K == VLKEY_SPACE) DoSelectItem(I, ShiftState);
  const int32_t Anchor = AnchorIndex;
  SetItemIndex(I);
  if (ShiftState.Has(ssShift)) AnchorIndex = Anchor;
}

// ---- Hit queries ------------------------------------------------------------------------

int32_t TVirtualListView::MouseInItemRect(const TPoint& P) {
  const TPoint Q = AbsoluteToClient(Content, P);
  const int32_t G = Gap();
  for (size_t I = 0; I < ItemRects.size(); ++I) {
    const TRect& R = ItemRects[I];
    if (VirtualInside(Q, {R.Left, R.Top, R.Right + G + 1, R.Bottom + G + 1})) return int32_t(I);
  }
  return -1;
}

// Returns an insertion index from 0 to GetCount(), or -1 for an empty view. The item with the
// nearest centre decides: right of its centre means after it. For an item 100 wide, a mouse at 70
// gives I + 1 and at 30 gives I.
int32_t TVirtualListView::MouseToItem(const TPoint& P) {
  int32_t Result = -1;
  double BestDist = 2147483647.0, BestV = 2147483647.0;
  for (int32_t I = 0; I < GetCount(); ++I) {
    TFrameViewListItem* L = GetFrameListItem(ItemList[size_t(I)]);
    if (!L) continue;
    const TPoint Q = AbsoluteToClient(L, P);
    const double Dx = Q.X - L->Width / 2.0, Dy = Q.Y - L->Height / 2.0;
    if (MultiLine) {
      const double V = std::abs(Dy);
      if (V > BestV) continue;
      // With wrapped rows the vertical distance comes first: a closer centre line discards the
      // best distance so far, and the full distance only decides among items equally close
      // vertically.
      if (V < BestV) {
        BestV = V;
        BestDist = 2147483647.0;
      }
    }
    const double D = std::sqrt(Dx * Dx + Dy * Dy);
    if (D < BestDist) {
      BestDist = D;
      Result = Dx > 0 ? I + 1 : I;
    }
  }
  return Result;
}

int32_t TVirtualListView::MouseToItemEx(const TPoint& P, TItemBind& Bind) {
  Bind = ibNone;
  const TPoint Q = AbsoluteToClient(Content, P);
  for (int32_t I = 0; I < GetCount(); ++I) {
    TFrameViewListItem* L = GetFrameListItem(ItemList[size_t(I)]);
    if (!L) continue;
    const TRect B = L->GetBounds();
    if (!VirtualInside(Q, B)) continue;
    Bind = ItemBindAt(Q.X - B.Left, L->Width);
    return I;
  }
  // Off every item the insertion index is used, but a result at the last item moves to the end:
  // with 5 items, 4 becomes 5. A lone item keeps 0, and an empty view turns -1 into 0.
  const int32_t R = MouseToItem(P);
  return R == GetCount() - 1 && R != 0 ? GetCount() : R;
}
