/*
 * Runs the gestures as a state machine: a left press leads from msNone to msStart, and movement
 * leads on to msMove (band) or msDrag. DoMouse brings events from every source into view
 * coordinates and dispatches them by action and state. In msMove the mouse only resizes the band;
 * the band's own size and origin events then recompute the checks from the snapshot in
 * StoredChecks, which a cancelled band also restores. A drag is handed to the drag manager, whose
 * callback normally ends it. Each ending passes through DoActionCancel, which returns to msNone.
 */
#include "toolkit/lists/MouseListBoxHelper.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/List.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/lists/DragDropFrameListHelper.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/lists/FrameListView.h"
#include "toolkit/lists/VirtualSelection.h"
#include "toolkit/services/DragDropManager.h"

namespace {

constexpr uint16_t GESTURE_CANCEL_KEY = 27;  // Escape

TRect ListBoxWindowRect(TFrameControl* C) {
  const TPoint P = C->ClientToAbsolute(0, 0);
  return Rect(P.X, P.Y, P.X + C->Width, P.Y + C->Height);
}

// Rectangles that only share an edge do not overlap. A rectangle of no width is missed on the
// other's left edge but found inside it, which is why DoChangeSelection widens the band first.
bool ListBoxRectsOverlap(const TRect& A, const TRect& B) {
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

}  // namespace

TMouseListBoxHelper* GetMouseListBoxHelper(TFrameListBox* ListBox) {
  if (!ListBox) return nullptr;
  if (auto* H = ListBox->FindTag<TMouseListBoxHelper>()) return H;
  return new TMouseListBoxHelper(ListBox);
}

TMouseListBoxHelper::TMouseListBoxHelper(TFrameListBox* AListBox) : ListBox(AListBox) {
  if (!ListBox) return;
  ListBox->GetTags()->Add(this);
  ListBox->GetEvents()->AddEx({CTRL_EVENT_DESTROY, CTRL_EVENT_FOCUS}, this);
  if (ListBox->ViewPanel) {
    ListBox->ViewPanel->SetMouseMode(cmm_Custom);
    ListBox->ViewPanel->GetEvents()->AddEx({CTRL_EVENT_MOUSE, CTRL_EVENT_MOUSE_LEAVE}, this);
  }
  if (ListBox->ContentPanel) ListBox->ContentPanel->GetEvents()->AddEx({CTRL_EVENT_AFTER_ORIGIN, CTRL_EVENT_MOUSE}, this);
  if (ListBox->List) ListBox->List->GetEvents()->AddEx({CTRL_EVENT_KEY, CTRL_EVENT_MOUSE, CTRL_EVENT_CHANGE}, this);
  RegItems();
}

void TMouseListBoxHelper::Dispose() {
  if (State == msDrag) {
    // The manager's end callback finds the gesture over.
    State = msNone;
    DragManager()->EndDragDrop(nullptr, true);
  }
  if (Selection) Selection->Free();
  Selection = nullptr;
  // Must run while ListBox is still set, since SetPressControl removes the destroy link only then.
  SetPressControl(nullptr);
  // ListBox is cleared first, so an event arriving while the tag is removed is ignored by
  // EventProc.
  if (TFrameListBox* B = std::exchange(ListBox, nullptr)) {
    B->RemoveTag(this);
    B->GetEvents()->RemoveAll(this);
  }
  TRefObject::Free(std::exchange(PressData, nullptr));
  TEventHandler::Dispose();
}

void TMouseListBoxHelper::RegItems() {
  TFrameList* L = ListBox ? ListBox->List : nullptr;
  if (L) FRegStamp = L->OrderStamp;
  for (int32_t I = 0; L && I < L->GetCount(); ++I) L->GetItem(I)->GetEvents()->Add(CTRL_EVENT_MOUSE, this);
}

// Remove is repeated until it finds no link, so items linked more than once come out clean. Only
// mouse links go; the destroy link that SetPressControl put on a pressed item stays.
void TMouseListBoxHelper::UnRegItems() {
  TFrameList* L = ListBox ? ListBox->List : nullptr;
  // Items without an event list (new ones) hold no link.
  for (int32_t I = 0; L && I < L->GetCount(); ++I)
    if (TFrameListItem* It = L->GetItem(I); It->Events)
      while (It->Events->Remove(CTRL_EVENT_MOUSE, this)) {
      }
}

// Checks are stored by item index. The buffer never shrinks and doubles from at least 4: for 10
// items it goes 4, 8, 16, with the unused tail false.
void TMouseListBoxHelper::StoreItemSelection() {
  TFrameList* L = ListBox ? ListBox->List : nullptr;
  const int32_t N = L ? L->GetCount() : 0;
  size_t Len = std::max<size_t>(StoredChecks.size(), 4);
  while (Len < size_t(N)) Len *= 2;
  StoredChecks.assign(Len, false);
  for (int32_t I = 0; I < N; ++I) StoredChecks[size_t(I)] = L->GetItem(I)->Checked;
}

// Matches by index, so it relies on the items standing in the order they had when stored. Items
// past the end of the buffer are left as they are.
void TMouseListBoxHelper::RestoreItemsSelection() {
  TFrameList* L = ListBox ? ListBox->List : nullptr;
  for (int32_t I = 0; L && I < L->GetCount() && size_t(I) < StoredChecks.size(); ++I)
    L->GetItem(I)->SetChecked(StoredChecks[size_t(I)]);
}

void TMouseListBoxHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (!ListBox) return;
  // A handler may run the owner's callbacks, which can release the box and this helper with it;
  // the reference keeps the object alive until the switch is done.
  TRef<TMouseListBoxHelper> Self = TRef<TMouseListBoxHelper>::Share(this);
  switch (EventID) {
    case CTRL_EVENT_DESTROY:
      if (Sender == ListBox) {
        Selection = nullptr;  // freed with the box
        ListBox = nullptr;
      } else if (Sender == PressControl) {
        // The pressed item goes (the list was refilled): the gesture ends.
        if (State == msDrag)
          DoDragEnd(false);
        else
          DoActionCancel();
      }
      break;
    case CTRL_EVENT_FOCUS:
      if (Sender == ListBox && !ListBox->Focused) {
        if (State == msDrag)
          DoDragEnd(false);
        else
          DoSelectionEnd(false);
      }
      break;
    case CTRL_EVENT_CHANGE:
      // Checks and focus change the list too; its items are linked already
      // unless the order changed.
      if (Sender == ListBox->List && ListBox->List->OrderStamp != FRegStamp) {
        UnRegItems();
        RegItems();
      }
      break;
    case CTRL_EVENT_AFTER_SIZE:
      if (Sender == Selection) DoChangeSelection();
      break;
    case CTRL_EVENT_AFTER_ORIGIN:
      if (Sender == Selection) {
        DoChangeSelection();
      } else if (Sender == ListBox->ContentPanel && State == msMove && ListBox->ViewPanel) {
        // The content scrolled under a still mouse: the band follows.
        TFrameControl* Content = ListBox->ContentPanel;
        // The link is off during UpdateMouse: the resize it leads to may start scrolling, and the
        // resulting origin change would re-enter this case. It is put back only if the box and its
        // content panel are still there.
        Content->GetEvents()->Remove(CTRL_EVENT_AFTER_ORIGIN, this);
        ListBox->ViewPanel->UpdateMouse();
        if (ListBox && ListBox->ContentPanel == Content) Content->GetEvents()->Add(CTRL_EVENT_AFTER_ORIGIN, this);
      }
      break;
    case CTRL_EVENT_MOUSE:
      if (auto* M = dynamic_cast<TMouseData*>(Data)) DoMouse(dynamic_cast<TFrameControl*>(Sender), M);
      break;
    case CTRL_EVENT_MOUSE_LEAVE:
      if (Sender == ListBox->ViewPanel) DoMouseLeave();
      break;
    case CTRL_EVENT_KEY:
      if (auto* K = dynamic_cast<TKeyboardData*>(Data)) DoKeyboard(K);
      break;
    default:
      break;
  }
}

void TMouseListBoxHelper::DoMouse(TFrameControl* Sender, TMouseData* M) {
  TFrameControl* View = ListBox->ViewPanel;
  if (!Sender || !View) return;
  // For an item lying at (0, 40) in the view, a mouse position of (5, 3) becomes (5, 43).
  const TPoint P = AbsoluteToClient(View, Sender->ClientToAbsolute(M->Pos.X, M->Pos.Y));
  // A press on an item names the item; anywhere else the view.
  auto* Item = dynamic_cast<TFrameListItem*>(Sender);
  TFrameControl* Control = Item && Item->List == ListBox->List ? Sender : View;
  switch (M->Action) {
    case mMove:
      if (State == msStart)
        DoActionMove(M, P);
      else if (State == msMove)
        DoSelectionResize(M, P);
      else if (State == msDrag)
        DoDragging(M, true);
      break;
    case mDown:
    case mDblClick:
      // Only a single press starts a gesture. A press or double click during one just ends it,
      // without starting the next.
      if (State == msNone) {
        if (M->Action == mDown) DoActionStart(Control, M, P);
      } else if (State == msStart) {
        DoActionCancel();
      } else if (State == msMove) {
        DoSelectionEnd(false);
      } else {
        DoDragEnd(false);
      }
      break;
    case mUp:
      // A release before any gesture began is a plain click: no check is touched here.
      if (State == msStart)
        DoActionCancel();
      else if (State == msMove)
        DoSelectionEnd(true);
      else if (State == msDrag)
        DoDragEnd(true);
      break;
    default:
      break;
  }
}

void TMouseListBoxHelper::DoMouseLeave() {
  if (State == msMove)
    DoSelectionEnd(false);
  else if (State == msDrag)
    DoDragEnd(false);
  // Covers msStart; after the two endings above it merely repeats the reset.
  DoActionCancel();
}

void TMouseListBoxHelper::DoKeyboard(TKeyboardData* K) {
  if (K->Action != kDown || K->Key != GESTURE_CANCEL_KEY || State == msNone) return;
  if (State == msStart)
    DoActionCancel();
  else if (State == msMove)
    DoSelectionEnd(false);
  else
    DoDragEnd(false);
  // Reached only when a gesture was ended, so Escape at rest is not marked as handled.
  K->Handled = true;
}

// Only the left button may be down, but Shift and Ctrl are accepted: the copy in PressData keeps
// them for DoChangeSelection.
void TMouseListBoxHelper::DoActionStart(TFrameControl* Control, TMouseData* M, const TPoint& View) {
  if (M->Button != MOUSE_LEFT || M->GetMShift().Bits != TShiftState{ssLeft}.Bits) return;
  if (!PressData) PressData = new TMouseDataEx;
  PressData->Assign(*M);
  PressData->Pos = View;
  PressPoint = View;
  SetPressControl(Control);
  State = msStart;
}

void TMouseListBoxHelper::SetPressControl(TFrameControl* Control) {
  // Setting the same control again must not add a second destroy link. The view panel gets none,
  // being part of the box.
  if (Control == PressControl) return;
  if (PressControl && ListBox && PressControl != ListBox->ViewPanel)
    PressControl->GetEvents()->Remove(CTRL_EVENT_DESTROY, this);
  PressControl = Control;
  if (PressControl && ListBox && PressControl != ListBox->ViewPanel)
    PressControl->GetEvents()->Add(CTRL_EVENT_DESTROY, this);
}

void TMouseListBoxHelper::DoActionCancel() {
  State = msNone;
  SetPressControl(nullptr);
}

// The snapshot is taken again on each move in msStart, so it holds the checks as they were just
// before the gesture took hold.
void TMouseListBoxHelper::DoActionMove(TMouseData* M, const TPoint& View) {
  if (!PressControl) {
    DoActionCancel();
    return;
  }
  StoreItemSelection();
  if (dynamic_cast<TFrameListItem*>(PressControl)) {
    // Both axes must stay within 3 pixels to keep waiting: from X 10, 13 still waits and 14 starts
    // the drag.
    if (std::abs(View.X - PressPoint.X) <= CDRAGDROPDIST.cx && std::abs(View.Y - PressPoint.Y) <= CDRAGDROPDIST.cy)
      return;
    // Set before the manager is called, because its end callback does nothing in another state.
    State = msDrag;
    DoDragging(M, false);
  } else {
    DoSelectionResize(M, View);
  }
}

void TMouseListBoxHelper::DoSelectionResize(TMouseData* M, const TPoint& View) {
  (void)M;
  TFrameControl* Vp = ListBox->ViewPanel;
  TFrameControl* Content = ListBox->ContentPanel;
  if (!Vp || !Content) return;
  if (State == msStart) {
    // A band starts at 3 pixels on either axis: from X 10, 12 waits and 13 starts it.
    if (std::abs(View.X - PressPoint.X) < CDRAGDROPDIST.cx && std::abs(View.Y - PressPoint.Y) < CDRAGDROPDIST.cy)
      return;
    // The anchor is kept in content coordinates, so it moves with the items when the box scrolls.
    SelStart = AbsoluteToClient(Content, Vp->ClientToAbsolute(PressPoint.X, PressPoint.Y));
    Selection = AllocMouseDrawSelection(Content->AddFrame(), {0, 0}, {0, 0});
    Selection->SetName(u"MouseSelection");
    Selection->GetEvents()->AddEx({CTRL_EVENT_AFTER_ORIGIN, CTRL_EVENT_AFTER_SIZE}, this);
    Selection->SetActive(ListBox->Focused);
    Selection->SetShown(true);
    SetPressControl(nullptr);
    State = msMove;
  }
  if (State != msMove || !Selection) return;
  // The band stops at the view's edge, while the scroller below gets the unclamped point and can
  // tell how far outside the mouse is. In a view 200 high, Y 230 sizes the band to 200.
  const TPoint Clamped{std::clamp(View.X, 0, Vp->Width), std::clamp(View.Y, 0, Vp->Height)};
  const TPoint P = AbsoluteToClient(Content, Vp->ClientToAbsolute(Clamped.X, Clamped.Y));
  // The corners are sorted so the band can be drawn in any direction: from (50, 80) to (20, 100)
  // gives 20, 80, 50, 100.
  Selection->SetBoundsRect(Rect(std::min(P.X, SelStart.X), std::min(P.Y, SelStart.Y), std::max(P.X, SelStart.X),
                                std::max(P.Y, SelStart.Y)));
  ScrollListBox_Start(Vp->ClientToAbsolute(View.X, View.Y), ListBox);
}

// Works from the stored checks and not the current ones, so an item the shrinking band leaves gets
// its former check back where the keys call for it.
void TMouseListBoxHelper::DoChangeSelection() {
  TFrameList* L = ListBox->List;
  if (!Selection || !L || !PressData) return;
  TRect R = ListBoxWindowRect(Selection);
  R.Right = std::max(R.Right, R.Left + 1);
  R.Bottom = std::max(R.Bottom, R.Top + 1);
  // The keys are those of the press; pressing or releasing one during the gesture changes nothing.
  const uint8_t Keys = PressData->GetKShift().Bits;
  const uint8_t Toggle = SELKEYXOR.Bits, Add = SELKEYADD.Bits;
  L->Lock();
  for (int32_t I = 0; I < L->GetCount(); ++I) {
    TFrameListItem* It = L->GetItem(I);
    // Hidden items count as untouched, so without a modifier they lose their check like others
    // outside the band.
    const bool Inter = It->GetVisible() && ListBoxRectsOverlap(R, ListBoxWindowRect(It));
    const bool Saved = size_t(I) < StoredChecks.size() && StoredChecks[size_t(I)];
    // For an item checked before and touched now, no key gives true, add true, toggle false and
    // both true. If it is not touched, the results are false, true, true and false.
    bool V = Inter;
    if (Keys == Add)
      V = Inter || Saved;
    else if (Keys == Toggle)
      V = Inter != Saved;
    else if (Keys == (Toggle | Add))
      V = Inter && Saved;
    It->SetChecked(V);
  }
  L->Unlock();
}

// Also called on focus loss in msNone or msStart, where it only stops the scrolling and resets.
void TMouseListBoxHelper::DoSelectionEnd(bool Accept) {
  ScrollListBox_Stop(ListBox);
  if (State == msMove) {
    if (!Accept) RestoreItemsSelection();
    if (TVirtualSelection* S = std::exchange(Selection, nullptr)) {
      // Unlinked before it is freed, so no late band event can recompute the checks just kept or
      // restored.
      S->GetEvents()->RemoveAll(this);
      S->Free();
    }
  }
  DoActionCancel();
}

void TMouseListBoxHelper::DoDragging(TMouseData* M, bool Moving) {
  if (!Moving) {
    // The manager follows the pressed item's mouse, keys and focus from here
    // on; its end (a release, Escape, another press) comes back through the
    // callback. The drag is the item's: its mouse is captured.
    TRef<TMouseListBoxHelper> Keep = TRef<TMouseListBoxHelper>::Share(this);
    TDragDropDataEx* Data = StartDragDrop(
        PressControl, M, nullptr, [this](TFrameControl*, TDragDropData*, TMouseData*, bool Cancel) {
          // Keeps the end from being reported twice, and silences it when Dispose has already
          // reset the state.
          if (State != msDrag) return;
          // The helper is idle again before the owner hears of the end.
          DoActionCancel();
          if (OnDragEnd && ListBox) OnDragEnd(ListBox, Cancel);
        });
    if (OnDragStart)
      OnDragStart(Data, M);
    else if (Data)
      Data->SetPreview(nullptr, {0, 0});
  }
  if (OnDragging && ListBox) {
    int32_t Result = 0;
    OnDragging(ListBox, Result);
  }
}

void TMouseListBoxHelper::DoDragEnd(bool Accept) {
  if (State != msDrag) return;
  TFrameControl* Source = PressControl;
  // Ends through the manager's callback; a drag the manager already ended
  // is finished here.
  DragManager()->EndDragDrop(Source, !Accept);
  // Still msDrag means the callback did not run, so OnDragEnd is called here instead; either way
  // it is called once.
  if (State == msDrag) {
    DoActionCancel();
    if (OnDragEnd && ListBox) OnDragEnd(ListBox, !Accept);
  }
}
