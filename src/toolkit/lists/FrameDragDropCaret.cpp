/*
 * Places and paints the insertion caret. SetControl subscribes to the neighbours' move and destroy
 * events; EventProc answers them by recomputing the origin.
 */
#include "toolkit/lists/FrameDragDropCaret.h"

#include "platform/forms/DrawSurface.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"

// For a height of 20 the first dash is 3 + 0 + 1 = 4 rows, giving [0,4), [6,9), [11,14) and, as 19
// would leave one row, [16,20). A height of 0 gives none.
std::vector<TCaretDash> GetCaretDashes(int32_t Height) {
  std::vector<TCaretDash> R;
  // Dashes of 3 with gaps of 2; the first takes the odd rows, and a dash
  // that would leave less than 5 rows below runs to the bottom.
  int32_t Y = 0, Len = 3 + (Height % 5) / 2 + 1;
  while (Y < Height) {
    int32_t End = Y + Len;
    if (Height - End < 5) End = Height;
    R.push_back({Y, End});
    Y = End + 2;
    Len = 3;
  }
  return R;
}

void TFrameDragDropCaret::Dispose() {
  // Unsubscribed first, so no neighbour sends events to a destroyed caret.
  for (TFrameControl* C : {LeftControl, RightControl})
    if (C) C->GetEvents()->RemoveAll(this);
  LeftControl = RightControl = nullptr;
  TFrameControl::Dispose();
}

void TFrameDragDropCaret::SetControl(TFrameControl* ALeft, TFrameControl* ARight, const TPoint& APosition) {
  if (ALeft == LeftControl && ARight == RightControl && APosition.X == Position.X && APosition.Y == Position.Y)
    return;
  // Relink from scratch: one control may stand on both sides.
  for (TFrameControl* C : {LeftControl, RightControl})
    if (C) C->GetEvents()->RemoveAll(this);
  LeftControl = ALeft;
  RightControl = ARight;
  if (LeftControl) LeftControl->GetEvents()->AddEx({CTRL_EVENT_DESTROY, CTRL_EVENT_AFTER_ORIGIN}, this);
  if (RightControl && RightControl != LeftControl)
    RightControl->GetEvents()->AddEx({CTRL_EVENT_DESTROY, CTRL_EVENT_AFTER_ORIGIN}, this);
  Position = APosition;
  UpdateOrigin();
}

void TFrameDragDropCaret::UpdateOrigin() {
  int32_t X = 0, Y = 0;
  for (TFrameControl* C : {LeftControl, RightControl}) {
    if (!C) continue;
    const TPoint O = C->GetOrigin();
    X += O.X;
    Y += O.Y;
  }
  // Neighbours at X 100 and 140 with Position.X 0 give 240 / 2 = 120, the middle. A single
  // neighbour counts with half its origin.
  SetOrigin(Position.X + X / 2, Position.Y + Y / 2);
}

void TFrameDragDropCaret::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (Sender && (Sender == LeftControl || Sender == RightControl)) {
    if (EventID == CTRL_EVENT_DESTROY) {
      // Both sides are tested, as one control may be both. The pointers go before UpdateOrigin,
      // which would otherwise read the dying control.
      if (Sender == LeftControl) LeftControl = nullptr;
      if (Sender == RightControl) RightControl = nullptr;
    }
    if (EventID == CTRL_EVENT_DESTROY || EventID == CTRL_EVENT_AFTER_ORIGIN) UpdateOrigin();
    return;
  }
  TFrameControl::EventProc(Sender, EventID, Data);
}

void TFrameDragDropCaret::DoPaint(TDrawSurface* Surface) {
  TControlStyles* S = GetControlStyles();
  if (!S || Width < 1) return;
  const int32_t X = Width / 2;
  for (const TCaretDash& D : GetCaretDashes(Height)) Surface->FillRect({X, D.Top, X + 1, D.Bottom}, S->TxtColor);
}
