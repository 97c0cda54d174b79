/*
 * Drives a splitter bar from events: a drag moves the bar, the bar's origin event lays out the two
 * panels, and a resize of the parent either moves the bar back into range or lays out the panels
 * directly. The bar's origin is where it stands now, while SplitPosition is where it was wanted.
 * The update counter keeps the two apart, since layout copies the origin into SplitPosition only
 * outside an update. Once Splitter is nil, events and layout do nothing.
 */
#include "toolkit/core/SplitHelper_.h"

#include <algorithm>

#include "base/List.h"
#include "files/Log.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/DragHelper.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/core/FrameInput.h"

namespace {

TSplitHelper_* GetSplitterOfMode(TFrameControl* ASplitter, TFrameControl* APanel1, TFrameControl* APanel2,
                                 TSplitMode Mode) {
  if (!ASplitter) return nullptr;
  // An existing helper keeps the panels it was made with; APanel1 and APanel2 count only when a
  // new one is made.
  if (auto* H = ASplitter->FindTag<TSplitHelper_>(); H && H->Mode == Mode) return H;
  auto* H = new TSplitHelper_(ASplitter, APanel1, APanel2);
  H->Mode = Mode;
  ASplitter->GetTags()->Add(H);
  return H;
}

}  // namespace

TSplitHelper_* GetHSplitter(TFrameControl* ASplitter, TFrameControl* APanel1, TFrameControl* APanel2) {
  return GetSplitterOfMode(ASplitter, APanel1, APanel2, smHorz);
}

TSplitHelper_* GetVSplitter(TFrameControl* ASplitter, TFrameControl* APanel1, TFrameControl* APanel2) {
  return GetSplitterOfMode(ASplitter, APanel1, APanel2, smVert);
}

TSplitHelper_::TSplitHelper_(TFrameControl* ASplitter, TFrameControl* APanel1, TFrameControl* APanel2)
    : Splitter(ASplitter), Panel1(APanel1), Panel2(APanel2) {
  if (Panel1) Panel1->GetEvents()->Add(CTRL_EVENT_DESTROY, this);
  if (Panel2) Panel2->GetEvents()->Add(CTRL_EVENT_DESTROY, this);
  Splitter->GetEvents()->AddEx({CTRL_EVENT_AFTER_ORIGIN, CTRL_EVENT_MOUSE, CTRL_EVENT_AFTER_SIZE, CTRL_EVENT_DESTROY},
                               this);
  FParent = Splitter->Parent;
  if (FParent) FParent->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
  SetSplitPosition(Splitter->GetOrigin());
}

void TSplitHelper_::Dispose() {
  if (TFrameControl* S = std::exchange(Splitter, nullptr))
    if (S->Events && S->Events->Tags) S->Events->Tags->Remove(this);
  TEventHandler::Dispose();
}

void TSplitHelper_::SetMinSize(int32_t AMin1, int32_t AMin2) {
  MinSize1 = std::max(AMin1, 0);
  MinSize2 = std::max(AMin2, 0);
  DoAlignPanels();
}

void TSplitHelper_::SetSplitPosition(const TPoint& P) {
  SplitPosition = P;
  if (Splitter) Splitter->SetOrigin(P.X, P.Y);
}

TSize TSplitHelper_::RootSize() const {
  if (!Splitter || !Splitter->Parent) return {0, 0};
  return {Splitter->Parent->Width, Splitter->Parent->Height};
}

// Needs a live Splitter. With a parent 500 wide, minimums 100 and 150 and a bar 6 wide, Hi is 344,
// so 400 gives 344 and 50 gives 100. In a parent 200 wide the difference is only 44, so Hi rises
// to 100 and V becomes 100.
int32_t TSplitHelper_::ClampToRange(int32_t V) const {
  const TSize R = RootSize();
  const int32_t Thick = Mode == smHorz ? Splitter->Width : Splitter->Height;
  const int32_t Hi = std::max(MinSize1, (Mode == smHorz ? R.cx : R.cy) - MinSize2 - Thick);
  return std::max(MinSize1, std::min(V, Hi));
}

TPoint TSplitHelper_::ClampPoint(const TPoint& P) const {
  return Mode == smHorz ? TPoint{ClampToRange(P.X), P.Y} : TPoint{P.X, ClampToRange(P.Y)};
}

void TSplitHelper_::DoAlignPanels() {
  if (!Splitter) return;
  // A move during a parent resize is forced on the bar; copying it here would lose the position
  // the bar has to return to.
  if (!IsUpdating()) SplitPosition = Splitter->GetOrigin();
  const TSize R = RootSize();
  const TRect B = Splitter->GetBounds();
  if (Panel1) {
    Panel1->SetOrigin(0, 0);
    if (Mode == smHorz)
      Panel1->SetSize(B.Left, R.cy);
    else
      Panel1->SetSize(R.cx, B.Top);
  }
  if (Panel2) {
    if (Mode == smHorz) {
      Panel2->SetOrigin(B.Right, 0);
      Panel2->SetSize(R.cx - B.Right, R.cy);
    } else {
      Panel2->SetOrigin(0, B.Bottom);
      Panel2->SetSize(R.cx, R.cy - B.Bottom);
    }
  }
}

void TSplitHelper_::DoMouse(TMouseData* M) {
  M->Result = Mode == smHorz ? CURSOR_SIZE_WE : CURSOR_SIZE_NS;
  if (!Splitter) return;
  switch (M->Action) {
    case mDown:
      if (M->Button == 1 && M->GetMShift() == TShiftState{ssLeft}) {
        DragOffset = M->Pos;
        SplitPosition = Splitter->GetOrigin();
        Dragging = true;
      } else {
        Dragging = false;
      }
      break;
    case mUp:
      Dragging = false;
      SplitPosition = Splitter->GetOrigin();
      break;
    case mMove:
      if (Dragging && Splitter->Parent) {
        // M->Pos is relative to the bar, which itself moves during the drag, so it is converted to
        // the parent first. After a press at 3 in a bar at 200, a pointer at 13 in the bar is at
        // 213 in the parent, and the bar goes to 210.
        const TPoint A = Splitter->ClientToAbsolute(M->Pos.X, M->Pos.Y);
        const TPoint P = AbsoluteToClient(Splitter->Parent, A);
        TPoint O = Splitter->GetOrigin();
        if (Mode == smHorz)
          O.X = ClampToRange(P.X - DragOffset.X);
        else
          O.Y = ClampToRange(P.Y - DragOffset.Y);
        Splitter->SetOrigin(O.X, O.Y);
      }
      break;
    default: break;
  }
}

void TSplitHelper_::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (!Splitter) return;
  TRef<TSplitHelper_> Hold = TRef<TSplitHelper_>::Share(this);
  switch (EventID) {
    case CTRL_EVENT_DESTROY:
      if (Sender == Panel1) Panel1 = nullptr;
      if (Sender == Panel2) Panel2 = nullptr;
      if (Sender == Splitter) Splitter = nullptr;
      break;
    case CTRL_EVENT_AFTER_ORIGIN:
      if (Sender == Splitter) DoAlignPanels();
      break;
    case CTRL_EVENT_MOUSE:
      if (Sender == Splitter)
        if (auto* M = dynamic_cast<TMouseData*>(Data)) DoMouse(M);
      break;
    case CTRL_EVENT_AFTER_SIZE: {
      BeginUpdate();
      try {
        if (Sender != Splitter && Sender == FParent && Splitter->Parent == FParent) {
          const TPoint O = Splitter->GetOrigin();
          const TPoint P = ClampPoint(O);
          if (P != O) {
            Splitter->SetOrigin(P.X, P.Y);
          } else if (O == SplitPosition) {
            DoAlignPanels();
          } else {
            // With MinSize2 100 and a 6 wide bar at 350, shrinking the parent from 500 to 300
            // clamps the bar to 194 while SplitPosition stays 350. At 400 the bar is in range, so
            // 350 is clamped anew and the bar goes to 294; at 500 it is back at 350.
            const TPoint Q = ClampPoint(SplitPosition);
            if (Q != O) {
              Splitter->SetOrigin(Q.X, Q.Y);
              if (Log) Log->Ints(u"Splitter restored at ", {Q.X, Q.Y});
            } else {
              DoAlignPanels();
            }
          }
        }
      } catch (...) {
        // Without this the count would stay above zero and layout would no longer copy the bar's
        // origin into SplitPosition.
        EndUpdate();
        throw;
      }
      EndUpdate();
      break;
    }
    default: break;
  }
}
