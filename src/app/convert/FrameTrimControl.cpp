/*
 * Wraps a segment editor in a control that fills its host, and turns the editor's drag callbacks
 * into TRIM_EVENT_DRAG and TRIM_EVENT_DRAG_END. The host's size event resizes this control, which
 * passes its width on to the editor. The times live only in the editor; the getters and setters
 * here read and limit them there.
 */
#include "app/convert/FrameTrimControl.h"

#include <algorithm>

#include "toolkit/controls/FrameSegmentEditor.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/lists/DialogTheme.h"

TFrameTrimControl::TFrameTrimControl(TFrameControl* AHost) : TFrameControl(AHost->AddFrame()), Host(AHost) {
  Host->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
  SetSize(Host->Width, Host->Height);
  Editor = AllocSegmentEditor(AddFrame(), {Width, Height}, u"");
  Editor->SetSize(Width, GetRequiredHeight(Width));
  Editor->GetEvents()->Add(CTRL_EVENT_MOUSE, this);
  Editor->OnStartDrag = MakeMethod<&TFrameTrimControl::AfterChangingTrack>(this);
  Editor->OnChange = MakeMethod<&TFrameTrimControl::AfterChangingTrack>(this);
  Editor->OnEndDrag = MakeMethod<&TFrameTrimControl::AfterChangeTrack>(this);
  Editor->AcceptWheel = false;
}

void TFrameTrimControl::Dispose() {
  // The field is cleared before the object is freed, so it never points at a dead copy.
  TRefObject::Free(std::exchange(LastMouse, nullptr));
  TFrameControl::Dispose();
}

int32_t TFrameTrimControl::GetRequiredHeight(int32_t W) {
  (void)W;
  return IScaleY(CDEFBTNHEIGHT);
}

void TFrameTrimControl::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  // Editor is still null while the constructor sets the first size.
  if (Editor) Editor->SetSize(Width, GetRequiredHeight(Width));
}

void TFrameTrimControl::KeepMouse(TMouseData* M) {
  // One object is made on first use and then overwritten, so a receiver of the drag event must
  // copy what it wants to keep.
  if (!LastMouse) LastMouse = new TMouseData;
  LastMouse->Assign(*M);
  LastMouse->Pos = M->Pos;
}

void TFrameTrimControl::AfterChangingTrack(TRefObject* Sender) {
  if (auto* M = dynamic_cast<TMouseData*>(Sender)) KeepMouse(M);
  // Moving the whole segment is reported when it ends.
  if (!Editor || Editor->DragPart < 0 || Editor->DragPart > 2) return;
  // The data is null when no mouse data has been kept yet.
  PerformEvent(TRIM_EVENT_DRAG, LastMouse);
}

void TFrameTrimControl::AfterChangeTrack(TRefObject* Sender) {
  (void)Sender;
  // Unlike the drag event, this one is sent whichever part was dragged.
  PerformEvent(TRIM_EVENT_DRAG_END, nullptr);
}

void TFrameTrimControl::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (Sender == Host && EventID == CTRL_EVENT_AFTER_SIZE) {
    SetSize(Host->Width, Host->Height);
    return;
  }
  if (Editor && Sender == Editor && EventID == CTRL_EVENT_MOUSE) {
    auto* M = dynamic_cast<TMouseData*>(Data);
    // Keeps the position current during a button 1 drag, for callbacks whose sender is not mouse
    // data.
    if (M && M->Captured && M->CaptureButton == 1) KeepMouse(M);
    return;
  }
  TFrameControl::EventProc(Sender, EventID, Data);
}

int32_t TFrameTrimControl::GetStartTime() const { return Editor->StartTime; }
int32_t TFrameTrimControl::GetDuration() const { return Editor->EndTime - Editor->StartTime; }
int32_t TFrameTrimControl::GetPosition() const { return Editor->Position; }
int32_t TFrameTrimControl::GetTotalTime() const { return Editor->Duration; }

void TFrameTrimControl::SetTotalTime(int32_t T) {
  if (T == Editor->Duration) return;
  Editor->SetDuration(T);
  // Cutting the total from 10000 to 6000 with a segment from 7000 to 9000 puts both ends at 6000,
  // a duration of 0.
  if (Editor->StartTime > T) Editor->SetStartTime(T);
  if (Editor->EndTime > T) Editor->SetEndTime(T);
}

void TFrameTrimControl::SetStartTime(int32_t T) {
  // The current total is the cap here and in SetDuration, so a longer total has to be set before
  // them.
  T = std::min(T, Editor->Duration);
  if (T != Editor->StartTime) Editor->SetStartTime(T);
  if (Editor->EndTime > Editor->Duration) Editor->SetEndTime(Editor->Duration);
}

void TFrameTrimControl::SetDuration(int32_t D) {
  // With a total of 10000 and a start of 8000, a D of 5000 is cut to 2000 and the segment ends at
  // 10000.
  if (Editor->StartTime + D > Editor->Duration) D = Editor->Duration - Editor->StartTime;
  if (D != GetDuration()) Editor->SetEndTime(Editor->StartTime + D);
}
