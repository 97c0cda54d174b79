// Selection, mouse gestures and keyboard navigation of the item view.

#include <algorithm>
#include <cstdlib>

#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameScrollBar.h"
#include "toolkit/lists/FrameListView.h"
#include "toolkit/lists/ItemViewRules.h"
#include "toolkit/lists/ListViewItem.h"

namespace {

// Turns mouse and keyboard events into selection, focus, scrolling and drag starts. DoMouse
// converts an event to window coordinates and HandleMouse routes it to the press, move or release
// step, with Action carrying the state of the gesture between them. A left press enters
// lvaCaptured, and a long enough move turns that into lvaDragDrop or lvaSelection. PressData holds
// the press that later steps measure from, and SelSnapshot the selection that a rubber band starts
// from and a cancel restores. Keys take a separate path: KeyTarget picks an index, then
// DoKeyboardAfter selects and focuses it.
inline constexpr uint16_t LVKEY_SHIFT = 16, LVKEY_ESCAPE = 27, LVKEY_SPACE = 32, LVKEY_PRIOR = 33, LVKEY_NEXT = 34,
                          LVKEY_END = 35, LVKEY_HOME = 36, LVKEY_LEFT = 37, LVKEY_UP = 38, LVKEY_RIGHT = 39,
                          LVKEY_DOWN = 40;

TRect ListViewWindowRect(TFrameControl* C) {
  const TPoint P = C->ClientToAbsolute(0, 0);
  return {P.X, P.Y, P.X + C->Width, P.Y + C->Height};
}

// Half-open test: Left and Top belong to the rectangle, Right and Bottom do not, so adjoining
// rectangles never both claim a point.
bool ListViewPointIn(const TPoint& P, const TRect& R) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

void CopyMouse(TMouseDataListView* Dst, TMouseData* Src) {
  Dst->Assign(*Src);
  Dst->Pos = Src->Pos;
}

}  // namespace

// ---- Selection --------------------------------------------------------------------------

bool TFrameListView::GetSelected(int32_t I) const {
  TListViewItem* C = GetItems(I);
  return C && C->GetSelected();
}

void TFrameListView::SetSelected(int32_t I, bool Value) {
  if (TListViewItem* C = GetItems(I)) C->SetSelected(Value);
}

void TFrameListView::SelectAll() {
  BeginUpdate();
  for (TListViewItem* C : Items) C->SetSelected(true);
  EndUpdate();
}

void TFrameListView::DeselectAll() {
  BeginUpdate();
  for (TListViewItem* C : Items) C->SetSelected(false);
  EndUpdate();
}

// Leaving multiselect keeps at most the focused item, and only if it was selected. With focus on
// 2, a selection of 1, 2 and 5 becomes 2 alone, while 1 and 5 become nothing. Keep is read before
// the loop because the loop changes the selection.
void TFrameListView::SetMultiselect(bool Value) {
  Multiselect = Value;
  if (Value) return;
  const int32_t F = GetItemIndex();
  const bool Keep = GetSelected(F);
  BeginUpdate();
  for (int32_t I = 0; I < GetCount(); ++I) SetSelected(I, I == F && Keep);
  EndUpdate();
}

// Records one flag per item, by index, so the snapshot only matches the list as long as items are
// not inserted, removed or reordered.
void TFrameListView::StoreSelected() {
  SelSnapshot.assign(size_t(GetCount()), false);
  for (int32_t I = 0; I < GetCount(); ++I) SelSnapshot[size_t(I)] = GetSelected(I);
}

// Reads the whole current state first, lets ItemClickSelection work out the new one, and only then
// writes it, so the rule never sees a half-changed selection. Index may be -1, as for a left press
// that hits no item.
void TFrameListView::DoSelectItem(int32_t Index, TShiftState Shift) {
  const int32_t N = GetCount();
  std::vector<bool> Now(static_cast<size_t>(N));
  for (int32_t I = 0; I < N; ++I) Now[size_t(I)] = GetSelected(I);
  const std::vector<bool> S = ItemClickSelection(Now, SelSnapshot, Index, RangeAnchor, GetSelected(GetItemIndex()),
                                                 GetKeyboardShift(Shift), Multiselect);
  if (!Multiselect) BeginUpdate();
  for (int32_t I = 0; I < N; ++I) SetSelected(I, S[size_t(I)]);
  if (!Multiselect) EndUpdate();
}

// R arrives in window coordinates and is moved into the container's, where the cells' bounds live.
// Each item is decided from the snapshot rather than its present state, so items the band has left
// again are judged as if it had never touched them. The modifiers are those of the press.
void TFrameListView::DoSelectItemRect(const TRect& R) {
  const TShiftState K = PressData->GetKShift();
  const TPoint O = Container->ClientToAbsolute(0, 0);
  const TRect Rc{R.Left - O.X, R.Top - O.Y, R.Right - O.X, R.Bottom - O.Y};
  for (int32_t I = 0; I < GetCount(); ++I) {
    const TRect B = Items[size_t(I)]->GetBounds();
    // Touching edges do not count as a hit: a cell spanning 0 to 120 and a band starting at 120
    // give 120 > 120, which is false.
    const bool Hit = std::min(B.Right, Rc.Right) > std::max(B.Left, Rc.Left) &&
                     std::min(B.Bottom, Rc.Bottom) > std::max(B.Top, Rc.Top);
    const bool Snap = size_t(I) < SelSnapshot.size() && SelSnapshot[size_t(I)];
    SetSelected(I, ItemBandSelected(Snap, Hit, K));
  }
}

void TFrameListView::DoSelectionResize(const TPoint& Point) {
  if (!RubberBand) {
    // The anchor is stored in container coordinates, so it stays on the same content while the
    // view scrolls under the gesture.
    const TPoint A = AbsoluteToClient(Container, PressData->Pos);
    RubberBand = AllocMouseSelection(Container->AddFrame(), {0, 0}, {0, 0});
    RubberBand->Anchor = A;
    RubberBand->SetActive(true);
    RubberBand->SetShown(true);
    RubberBand->SetName(u"MouseSelection");
    RubberBand->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
  }
  const TPoint VO = AbsoluteToClient(Container, Viewport->ClientToAbsolute(0, 0));
  const int32_t Vl = VO.X, Vt = VO.Y, Vr = VO.X + Viewport->Width, Vb = VO.Y + Viewport->Height;
  const TPoint P = AbsoluteToClient(Container, Point);
  const TPoint A = RubberBand->Anchor;
  // The band may cover the container and the visible viewport, whichever reaches further. With a
  // container 200 wide in a viewport 500 wide and no scroll offset, X is limited to 0 through 500,
  // so the band can also be drawn over the empty space beside the cells.
  const int32_t MinX = std::min(Vl, 0), MaxX = std::max(Container->Width, Vr);
  const int32_t MinY = std::min(Vt, 0), MaxY = std::max(Container->Height, Vb);
  // The extra 1 puts the pixel under the far end inside the band: anchor 50 and mouse 20 give L =
  // 20 and R = 51, a width of 31. It also keeps the band from being empty when both points
  // coincide within the limits.
  const int32_t L = std::clamp(std::min(A.X, P.X), MinX, MaxX), R = std::clamp(std::max(A.X, P.X) + 1, MinX, MaxX);
  const int32_t T = std::clamp(std::min(A.Y, P.Y), MinY, MaxY), B = std::clamp(std::max(A.Y, P.Y) + 1, MinY, MaxY);
  RubberBand->SetOrigin(L, T);
  RubberBand->SetSize(R - L, B - T);
}

void TFrameListView::DoEndSelection(TMouseData* M, bool Commit) {
  (void)M;
  DoScrollStop();
  if (!Commit) {
    // Both sizes bound the loop, since the item count may have changed after the snapshot was
    // taken.
    for (int32_t I = 0; I < GetCount() && size_t(I) < SelSnapshot.size(); ++I) SetSelected(I, SelSnapshot[size_t(I)]);
  }
  // The member is cleared before the band is freed, and the view's event registration is removed
  // first, so nothing triggered by the teardown can reach the old band through the view.
  if (TVirtualSelection* B = std::exchange(RubberBand, nullptr)) {
    B->GetEvents()->RemoveAll(this);
    B->Free();
  }
  Action = lvaNone;
}

// ---- Mouse ------------------------------------------------------------------------------

void TFrameListView::DoMouse(TMouseData* M) {
  TFrameControl::DoMouse(M);
  if (!GetEnabled()) return;
  TMouseDataListView W;
  W.Assign(*M);
  // Handlers compare positions across events and against window rectangles, so the local position
  // is converted once here, on a copy that leaves the caller's event alone.
  W.Pos = ClientToAbsolute(M->Pos.X, M->Pos.Y);
  if (M->Action == mDown) PressControl = this;
  HandleMouse(&W);
}

void TFrameListView::HandleMouse(TMouseData* W) {
  // Holds a reference for the whole dispatch, because handlers such as a drag start can run code
  // that releases the view.
  TRef<TFrameControl> Self = HoldControl(this);
  CopyMouse(LastMouse, W);
  KShift = W->GetKShift();
  switch (W->Action) {
    case mDown: MousePress(W); break;
    case mMove: MouseMove(W); break;
    case mUp: MouseRelease(W); break;
    case mDblClick:
      if (Action == lvaCaptured) Action = lvaNone;
      PressData->Shift = {};
      break;
    case mWheel: DoMouseWheel(W); break;
  }
}

// SetItemIndex takes no duration, so the scroll time for this one call is passed through
// ScrollToItemTime and put back afterwards.
void TFrameListView::FocusItem(int32_t I, uint32_t ScrollTimeForCall) {
  const uint32_t Keep = ScrollToItemTime;
  ScrollToItemTime = ScrollTimeForCall;
  SetItemIndex(I);
  ScrollToItemTime = Keep;
}

void TFrameListView::MousePress(TMouseData* W) {
  if (PressData->Shift.Has(ssRight) && !W->Shift.Has(ssRight)) {
    PressData->Shift = {};
    Action = lvaNone;
    return;
  }
  CopyMouse(PressData, W);
  PressData->DeferSelect = false;
  // Another button already holds the capture: this press only takes the focus and leaves the
  // running Action as it is.
  if (W->Captured && W->CaptureButton != 0 && W->CaptureButton != W->Button) {
    SetFocus();
    return;
  }
  const TShiftState K = KShift;
  if (W->Button == MOUSE_LEFT) {
    StoreSelected();
    TListViewItem* Hit = ItemAtMouse(W->Pos, true);
    const int32_t I = Hit ? IndexOfItem(Hit) : -1;
    // Selecting waits for the release when the item is already selected or the toggle modifier is
    // down. Otherwise pressing on one of several selected items would collapse the selection
    // before it could be dragged.
    PressData->DeferSelect = Hit && (K == SELKEYXOR || Hit->GetSelected());
    Action = lvaCaptured;
    if (!PressData->DeferSelect) {
      DoSelectItem(I, K);
      if (I >= 0) {
        // With the range modifier the anchor is read before the focus moves and put back after it,
        // so repeated range clicks share one start. After a plain click on 3, a range click on 7
        // moves the focus to 7 and leaves the anchor at 3.
        const int32_t Candidate = K == SELKEYADD ? RangeAnchor : GetItemIndex();
        FocusItem(I, 50);
        RangeAnchor = K == SELKEYADD ? Candidate : GetItemIndex();
      }
    }
    SetFocus();
    return;
  }
  if (W->Button == MOUSE_RIGHT) {
    TItemBind Bind;
    const int32_t I = MouseToItemEx(W->Pos, Bind);
    // A right press changes the selection only when no gesture runs, no modifier is down and the
    // item is unselected, so pressing on a selected item keeps the whole selection.
    if (Action == lvaNone && !GetSelected(I) && K.IsEmpty()) {
      DoSelectItem(I, {});
      if (I >= 0 && I < GetCount()) SetItemIndex(I);
    }
  }
  PressData->DeferSelect = false;
  if (Action == lvaSelection) DoEndSelection(W, false);
  Action = lvaNone;
  SetFocus();
}

void TFrameListView::MouseMove(TMouseData* W) {
  if (Action != lvaNone && PressData->Shift != W->Shift) {
    Action = lvaNone;
    PressData->Shift = {};
    return;
  }
  if (Action == lvaCaptured) {
    // Reaching 5 pixels on either axis starts the gesture: an offset of (4, 4) stays captured, (5,
    // 0) does not. What lay under the press, not under the mouse now, decides between a drag and a
    // rubber band.
    if (std::abs(W->Pos.X - PressData->Pos.X) >= CMOUSEDRAGDIST.X ||
        std::abs(W->Pos.Y - PressData->Pos.Y) >= CMOUSEDRAGDIST.Y) {
      TListViewItem* Hit = ItemAtMouse(PressData->Pos, true);
      if (Hit) {
        Action = lvaDragDrop;
        // The dragged item joins the selection; the rest of it is kept.
        if (PressData->DeferSelect) {
          Hit->SetSelected(true);
          PressData->DeferSelect = false;
        }
        DoDragDropStart(PressData);
      } else {
        // The band is made below, with the auto-scroll of this move.
        Action = lvaSelection;
      }
    }
    if (Action == lvaCaptured) return;
  }
  if (Action == lvaSelection || Action == lvaDragDrop) {
    const TRect V = ViewportRect();
    const double S = StyleScaleX();
    const int32_t Bx = int32_t(CSCROLLDIST.X * S), By = int32_t(CSCROLLDIST.Y * S);
    // Auto-scroll stops inside this inner area and starts outside it. At scale 1 a viewport
    // spanning 0 to 300 has an inner span of 30 to 270. A drag must also stay within the zone of
    // -30 to 330, whereas a rubber band scrolls from any distance.
    const TRect Inner{V.Left + Bx, V.Top + By, V.Right - Bx, V.Bottom - By};
    if (ListViewPointIn(W->Pos, Inner)) {
      DoScrollStop();
    } else {
      const TRect Zone{V.Left - Bx, V.Top - By, V.Right + Bx, V.Bottom + By};
      if (Action == lvaSelection || ListViewPointIn(W->Pos, Zone)) {
        if (AutoScrollActions & (1u << Action)) DoScrollStart(W->Pos);
        else DoScrollStop();
      }
    }
    if (Action == lvaSelection) DoSelectionResize(W->Pos);
  }
}

void TFrameListView::MouseRelease(TMouseData* W) {
  switch (Action) {
    case lvaCaptured:
      // No drag came of the press, so the postponed selection happens now, with the item and
      // modifiers of the press rather than those of the release.
      if (PressData->DeferSelect) {
        TListViewItem* Hit = ItemAtMouse(PressData->Pos, true);
        if (const int32_t I = Hit ? IndexOfItem(Hit) : -1; I >= 0) {
          const TShiftState K = PressData->GetKShift();
          DoSelectItem(I, K);
          SetItemIndex(I);
          if (K != SELKEYADD) RangeAnchor = GetItemIndex();
        }
      } else if (SmoothScroll) {
        DoScrollToItem(GetItemIndex());
      }
      break;
    case lvaSelection: DoEndSelection(W, true); break;
    case lvaDragDrop: DoScrollStop(); break;
    case lvaNone: break;
  }
  Action = lvaNone;
  CopyMouse(PressData, W);
  PressData->DeferSelect = false;
}

// Leaving the view cancels a rubber band and restores the selection from before it, unlike a
// release, which keeps the result.
void TFrameListView::DoMouseLeave() {
  TFrameControl::DoMouseLeave();
  if (Action == lvaSelection) DoEndSelection(LastMouse, false);
  Action = lvaNone;
  DoScrollStop();
}

// ---- Keyboard ---------------------------------------------------------------------------

int32_t TFrameListView::KeyTarget(uint16_t Key, int32_t I, bool& Handled) {
  Handled = true;
  const int32_t N = GetCount();
  const auto Clamped = [N](int32_t V) { return std::clamp(V, 0, std::max(0, N - 1)); };
  const auto Center = [this](int32_t J) {
    const TRect R = GetItemRect(J);
    return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
  };
  // A single row has no rows above or below, so Up and Down act as the page keys there.
  if (!Multiline && Key == LVKEY_UP) Key = LVKEY_PRIOR;
  if (!Multiline && Key == LVKEY_DOWN) Key = LVKEY_NEXT;
  switch (Key) {
    case LVKEY_SPACE: return I;
    case LVKEY_PRIOR:
    case LVKEY_NEXT: {
      I = std::max(I, 0);
      TPoint P = Center(I);
      const TSize It = GetItemSize();
      const int32_t Sign = Key == LVKEY_PRIOR ? -1 : 1;
      // Moves by a viewport height, or by one item where the item is taller, so a page step always
      // covers at least one item.
      if (Multiline) P.Y += Sign * std::max(It.cy, Viewport->Height);
      else P.X += Sign * std::max(It.cx, Viewport->Width);
      return Clamped(MouseToItem(P));
    }
    case LVKEY_END: return N - 1;
    case LVKEY_HOME: return 0;
    case LVKEY_LEFT: return I - 1;
    case LVKEY_RIGHT: return I + 1;
    case LVKEY_UP:
    case LVKEY_DOWN: {
      TPoint P = Center(std::max(I, 0));
      P.Y += (Key == LVKEY_UP ? -1 : 1) * (GetItemSize().cy + Spacing());
      TRect C = ListViewWindowRect(Container);
      C = {C.Left - 1, C.Top - 1, C.Right + 1, C.Bottom + 1};
      // A target beyond the container, such as Up from the first row, leaves the index unchanged
      // instead of jumping to the nearest item.
      return ListViewPointIn(P, C) ? Clamped(MouseToItem(P)) : I;
    }
    default: Handled = false; return I;
  }
}

void TFrameListView::DoKeyboardAfter(TKeyboardData* Data) {
  TFrameControl::DoKeyboardAfter(Data);
  if (!GetEnabled() || !Data || Data->Handled) return;
  KShift = GetKeyboardShift(Data->Shift);
  if (Data->Action != kDown) return;
  // Escape passes even with no items, since a rubber band can be open over an empty list. The
  // check also guarantees a valid range for the clamp further down.
  if (GetCount() == 0 && Data->Key != LVKEY_ESCAPE) return;
  int32_t I = GetItemIndex();
  if (Data->Key == LVKEY_SHIFT) {
    // Pressing Shift by itself marks the focused item as the start of a range before any arrow key
    // moves the focus.
    if (RangeAnchor == -1) RangeAnchor = I;
    return;
  }
  if (Data->Key == LVKEY_ESCAPE) {
    if (Action == lvaSelection) {
      DoEndSelection(LastMouse, false);
      Data->Handled = true;
    }
    return;
  }
  if (Data->Key == LVKEY_SPACE && KShift != CMODIFKEY1) return;
  bool Handled = false;
  I = KeyTarget(Data->Key, I, Handled);
  if (!Handled) return;
  // Navigation keys count as handled even during a mouse gesture, when they change nothing.
  Data->Handled = true;
  if (Action != lvaNone) return;
  if (!Data->Shift.Has(ssShift)) RangeAnchor = -1;
  StoreSelected();
  I = std::clamp(I, 0, GetCount() - 1);
  // Ctrl with a navigation key moves the focus and leaves the selection alone; Ctrl+Space then
  // applies the selection rule to the focused item. The snapshot and the anchor reset must come
  // first, as DoSelectItem reads both.
  if (KShift != CMODIFKEY1 || Data->Key == LVKEY_SPACE) DoSelectItem(I, Data->Shift);
  FocusItem(I, 0);
}
