/*
 * Lets a bar between two groups of controls be dragged and resizes the groups to match. A drag
 * only moves the bar; the resulting origin event leads to BarMoved, which either corrects the
 * position or passes the shift on to the controls. A change of the parent's size takes the same
 * route. LastOrigin and ParentSize hold the last applied state, from which the shifts are worked
 * out.
 */
#include "toolkit/core/SplitHelper.h"

#include <algorithm>

#include "base/List.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/DragHelper.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/core/FrameInput.h"

TSplitHelper::TSplitHelper(TFrameControl* ASplitter) : Splitter(ASplitter) {
  Splitter->GetEvents()->AddEx({CTRL_EVENT_AFTER_ORIGIN, CTRL_EVENT_MOUSE, CTRL_EVENT_DESTROY}, this);
  Splitter->GetTags()->Add(this);
  FParent = Splitter->Parent;
  if (FParent) {
    FParent->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
    ParentSize = {FParent->Width, FParent->Height};
  }
  LastOrigin = Splitter->GetOrigin();
}

void TSplitHelper::Dispose() {
  if (TFrameControl* S = std::exchange(Splitter, nullptr))
    if (S->Events && S->Events->Tags) S->Events->Tags->Remove(this);
  LeftTop.clear();
  RightBottom.clear();
  TEventHandler::Dispose();
}

void TSplitHelper::Add(std::vector<TFrameControl*>& L, std::initializer_list<TFrameControl*> Controls) {
  for (TFrameControl* C : Controls) {
    // The bar itself is refused, as BarMoved would otherwise resize it in answer to its own move.
    if (!C || C == Splitter) continue;
    L.push_back(C);
    // The lists hold plain pointers; this event lets EventProc erase a control that is being
    // destroyed.
    C->GetEvents()->Add(CTRL_EVENT_DESTROY, this);
  }
}

void TSplitHelper::AddLeftTop(std::initializer_list<TFrameControl*> Controls) { Add(LeftTop, Controls); }
void TSplitHelper::AddRightBottom(std::initializer_list<TFrameControl*> Controls) { Add(RightBottom, Controls); }

void TSplitHelper::Remove(std::initializer_list<TFrameControl*> Controls) {
  for (TFrameControl* C : Controls) {
    std::erase(LeftTop, C);
    std::erase(RightBottom, C);
  }
}

void TSplitHelper::DoMouse(TMouseData* M) {
  M->Result = Mode == smHorz ? CURSOR_SIZE_WE : CURSOR_SIZE_NS;
  // Absolute coordinates, because the bar moves under the pointer and client positions would shift
  // with it.
  const TPoint P = Splitter->ClientToAbsolute(M->Pos.X, M->Pos.Y);
  if (M->Action == mDown) {
    // Needs the left button with no other key or button held; any other press ends the drag.
    if (M->Button == 1 && M->GetMShift() == TShiftState{ssLeft}) {
      DownPoint = P;
      DragStart = LastOrigin = Splitter->GetOrigin();
      Dragging = true;
    } else {
      Dragging = false;
    }
  } else if (M->Action == mUp) {
    Dragging = false;
  } else if (M->Action == mMove && Dragging) {
    const bool H = Mode == smHorz;
    int32_t V = H ? DragStart.X + P.X - DownPoint.X : DragStart.Y + P.Y - DownPoint.Y;
    // With a parent 400 wide, MinSize2 100 and a bar 4 wide, the bar's left edge may go up to 296.
    const int32_t Hi = (H ? ParentSize.cx : ParentSize.cy) - MinSize2 - (H ? Splitter->Width : Splitter->Height);
    if (V < MinSize1) V = MinSize1;
    if (V > Hi) V = Hi;
    TPoint O = Splitter->GetOrigin();
    (H ? O.X : O.Y) = V;
    Splitter->SetOrigin(O.X, O.Y);
  }
}

void TSplitHelper::BarMoved() {
  const bool H = Mode == smHorz;
  const int32_t PS = H ? ParentSize.cx : ParentSize.cy;
  // No parent, or one without extent yet: there is nothing to fit the bar into.
  if (PS == 0) return;
  const TRect B = Splitter->GetBounds();
  TRect R = B;
  auto Shift = [&](int32_t D) {
    if (H)
      R = {R.Left + D, R.Top, R.Right + D, R.Bottom};
    else
      R = {R.Left, R.Top + D, R.Right, R.Bottom + D};
  };
  const int32_t Far = H ? R.Right : R.Bottom;
  if (Far + MinSize2 > PS) Shift(PS - MinSize2 - Far);
  const int32_t Near = H ? R.Left : R.Top;
  // Runs after the far side's correction, so MinSize1 wins when the parent is too small for both
  // minimums.
  if (Near < MinSize1) Shift(MinSize1 - Near);
  if (R == B || (IsRectEmpty(R) && IsRectEmpty(B))) {
    const TPoint O = Splitter->GetOrigin();
    const TPoint D = {O.X - LastOrigin.X, O.Y - LastOrigin.Y};
    // Updated only for an accepted position. A corrected move leaves it alone, so the next pass
    // measures the whole shift.
    LastOrigin = O;
    TRef<TSplitHelper> Hold = TRef<TSplitHelper>::Share(this);
    // Copies, as resizing can raise events that change the lists during the loops.
    const std::vector<TFrameControl*> Grow = LeftTop, Move = RightBottom;
    for (TFrameControl* C : Grow) C->SetSize(C->Width + D.X, C->Height + D.Y);
    for (TFrameControl* C : Move) {
      const TPoint CO = C->GetOrigin();
      C->SetOrigin(CO.X + D.X, CO.Y + D.Y);
      // Stretches to the parent's far edges: in a parent 400 wide, a control moved from 204 to 214
      // becomes 186 wide.
      C->SetSize(ParentSize.cx - (CO.X + D.X), ParentSize.cy - (CO.Y + D.Y));
    }
  } else {
    // Raises the origin event again, and the corrected position is then applied by the branch
    // above.
    Splitter->SetOrigin(R.Left, R.Top);
  }
}

void TSplitHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (!Splitter) return;
  if (EventID == CTRL_EVENT_DESTROY) {
    if (Sender == Splitter) {
      Splitter = nullptr;
    } else {
      std::erase(LeftTop, Sender);
      std::erase(RightBottom, Sender);
    }
  } else if (EventID == CTRL_EVENT_MOUSE && Sender == Splitter) {
    if (auto* M = dynamic_cast<TMouseData*>(Data)) DoMouse(M);
  } else if (EventID == CTRL_EVENT_AFTER_ORIGIN && Sender == Splitter) {
    BarMoved();
  } else if (EventID == CTRL_EVENT_AFTER_SIZE && FParent && Sender == FParent) {
    const TSize NewSize = {FParent->Width, FParent->Height};
    if (Align == saLeftTop) {
      ParentSize = NewSize;
      // The bar stays put; the pass fits it to the new limits and stretches the right or bottom
      // controls.
      BarMoved();
    } else {
      const TPoint O = Splitter->GetOrigin();
      const int32_t G = Mode == smHorz ? NewSize.cx - ParentSize.cx : NewSize.cy - ParentSize.cy;
      // Must precede SetOrigin, since BarMoved checks against it. If the parent grows from 400 to
      // 500, a bar at 296 goes to 396 and keeps its distance from the far edge.
      ParentSize = NewSize;
      if (Mode == smHorz)
        Splitter->SetOrigin(O.X + G, O.Y);
      else
        Splitter->SetOrigin(O.X, O.Y + G);
    }
  }
}
