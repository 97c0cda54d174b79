/*
 * Maps each pair of mouse action and gesture state to one of the descendant's callbacks. A press
 * records its data and target, and the first moves decide between drag and band by the view's
 * stored selection. The base class itself returns only from msStart to msNone; once a drag or band
 * runs, the descendant's end method must reset MouseState, or the next press is taken as a cancel.
 */
#include "toolkit/lists/MouseListViewHelper.h"

#include <cstdlib>
#include <utility>

#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/lists/VirtualListView.h"

namespace {
constexpr uint16_t GestureEscapeKey = 27;
}

TMouseListViewHelper::TMouseListViewHelper(TVirtualListView* AView) : View(AView) {
  if (View)
    View->GetEvents()->AddEx({CTRL_EVENT_DESTROY, CTRL_EVENT_MOUSE, CTRL_EVENT_MOUSE_LEAVE, CTRL_EVENT_KEY}, this);
}

void TMouseListViewHelper::Dispose() {
  if (View) View->GetEvents()->RemoveAll(this);
  View = nullptr;
  TRefObject::Free(std::exchange(PressData, nullptr));
  TEventHandler::Dispose();
}

void TMouseListViewHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TEventHandler::EventProc(Sender, EventID, Data);
  if (!View || Sender != View) return;
  TRef<TMouseListViewHelper> Keep = TRef<TMouseListViewHelper>::Share(this);
  switch (EventID) {
    case CTRL_EVENT_DESTROY:
      // The view is going, so the state is reset without calling the descendant's end methods.
      View = nullptr;
      DoActionCancel();
      break;
    case CTRL_EVENT_MOUSE:
      if (auto* M = dynamic_cast<TMouseData*>(Data)) OnMouseEvent(Sender, M);
      break;
    case CTRL_EVENT_MOUSE_LEAVE: DoAbort(); break;
    case CTRL_EVENT_KEY:
      if (auto* K = dynamic_cast<TKeyboardData*>(Data); K && K->Action == kDown && K->Key == GestureEscapeKey)
        DoAbort();
      break;
    default: break;
  }
}

void TMouseListViewHelper::DoAbort() {
  switch (MouseState) {
    // Nothing has been started yet, so the descendant is not told.
    case msStart: DoActionCancel(); break;
    case msDrag: DoDragEnd(false); break;
    case msMove: DoSelectEnd(false); break;
    case msNone: break;
  }
}

void TMouseListViewHelper::OnMouseEvent(TRefObject* Sender, TMouseData* Mouse) {
  switch (Mouse->Action) {
    case mDown:
      switch (MouseState) {
        case msNone: DoActionStart(Sender, Mouse); break;
        case msStart: DoActionCancel(); break;
        case msDrag: DoDragEnd(false); break;
        case msMove: DoSelectEnd(false); break;
      }
      break;
    case mMove:
      switch (MouseState) {
        case msStart: DoActionMove(Mouse); break;
        case msDrag: DoDragging(); break;
        case msMove: DoSelectChange(Mouse); break;
        case msNone: break;
      }
      break;
    case mUp:
      switch (MouseState) {
        case msStart:
          // Runs before the reset, so the descendant can still read PressTarget.
          DoClick();
          DoActionCancel();
          break;
        case msDrag: DoDragEnd(true); break;
        case msMove: DoSelectEnd(true); break;
        case msNone: break;
      }
      break;
    case mDblClick: DoAbort(); break;
    case mWheel: break;
  }
}

void TMouseListViewHelper::DoActionStart(TRefObject* Sender, TMouseData* Mouse) {
  // Any modifier key refuses the press, so a gesture starts only from a bare left click.
  if (Mouse->Button != MOUSE_LEFT || Mouse->GetMShift() != TShiftState{ssLeft} || !Mouse->GetKShift().IsEmpty())
    return;
  if (!PressData) PressData = new TMouseData;
  PressData->Assign(*Mouse);
  PressData->Pos = Mouse->Pos;
  PressTarget = Sender;
  MouseState = msStart;
}

void TMouseListViewHelper::DoActionCancel() {
  MouseState = msNone;
  PressTarget = nullptr;
}

void TMouseListViewHelper::DoActionMove(TMouseData* Mouse) {
  if (!PressTarget || !View) {
    DoActionCancel();
    return;
  }
  StoredSelection = View->StoredSelection;
  // The press point in window terms: the view reports in its own.
  const TPoint Press = View->ClientToAbsolute(PressData->Pos.X, PressData->Pos.Y);
  const int32_t I = View->MouseToItem(Press);
  // A press on no item, on one past the end of the stored selection or on an unselected one goes
  // on to the band.
  if (I >= 0 && size_t(I) < View->StoredSelection.size() && View->StoredSelection[size_t(I)]) {
    if (std::abs(Mouse->Pos.X - PressData->Pos.X) > CMOUSEDRAGDIST.X ||
        std::abs(Mouse->Pos.Y - PressData->Pos.Y) > CMOUSEDRAGDIST.Y) {
      MouseState = msDrag;
      DoDragging();
    }
    // Within the drag distance the state stays msStart, so a release still counts as a click.
    return;
  }
  // The band has no distance to pass. The move that starts it is also its first change, so that
  // position is not lost.
  MouseState = msMove;
  DoSelectStart();
  DoSelectChange(Mouse);
}
