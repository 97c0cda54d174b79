/*
 * Turns a control's mouse events into a drag. EventProc hands them to ProcessMouse, where Dragging
 * and DragOffset carry the state from the press through the moves to the release.
 */
#include "toolkit/core/DragHelper.h"

#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/core/FrameInput.h"

TDragHelper::TDragHelper(TFrameControl* AControl) : TControlHelper(AControl) {
  if (Control) Control->GetEvents()->Add(CTRL_EVENT_MOUSE, this);
}

void TDragHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TControlHelper::EventProc(Sender, EventID, Data);
  if (EventID == CTRL_EVENT_MOUSE && Control && Sender == Control)
    if (auto* M = dynamic_cast<TMouseData*>(Data)) ProcessMouse(M);
}

void TDragHelper::ProcessMouse(TMouseData* M) {
  M->Result = CURSOR_SIZE_WE;
  if (!Control) return;
  // Absolute coordinates are used because client ones shift as the control itself moves.
  const TPoint P = Control->ClientToAbsolute(M->Pos.X, M->Pos.Y);
  if (M->Action == mDown && M->Button == 1 && !M->Captured) {
    Dragging = true;
    const TPoint O = Control->GetOrigin();
    // Origin 100 with the pointer at 130 stores -30; a move to 150 then puts the origin at 120.
    DragOffset = {O.X - P.X, O.Y - P.Y};
  } else if (M->Action == mMove && Dragging) {
    int32_t X = P.X + DragOffset.X, Y = P.Y + DragOffset.Y;
    TRef<TFrameControl> Hold = HoldControl(Control);
    if (OnDragMove) OnDragMove(this, X, Y);
    // OnDragMove may destroy the control, which clears Control through the destroy event, hence
    // the second test.
    if (Control) Control->SetOrigin(X, Y);
  } else if (M->Action == mUp && M->Button == 1 && Dragging) {
    Dragging = false;
  }
}
