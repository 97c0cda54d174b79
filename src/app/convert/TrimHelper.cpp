/*
 * Runs a trim bar and keeps it in step with up to three time edits. A drag arrives in EventProc
 * and goes to TrimDragged, which writes the edits, shows the preview and then raises their change
 * events; the end of the drag closes the preview. Times changed elsewhere come in through
 * UpdateTimes. ShowVideoFrame asks the loader for a frame, and the answer comes later through
 * OnGetVideoFrame, which uses it only if the preview is still open. The edits, the bar and the
 * preview can be destroyed before the helper, so their pointers are cleared on the destroy event
 * and tested before use.
 */
#include "app/convert/TrimHelper.h"

#include <algorithm>
#include <cmath>

#include "app/convert/FrameTrimControl.h"
#include "app/convert/TrimVideoFrame.h"
#include "app/convert/VideoFrameLoader.h"
#include "app/presets/VideoPreset.h"
#include "base/ByteString.h"
#include "base/StrUtils.h"
#include "media/frames/VideoSource.h"
#include "toolkit/controls/FrameSegmentEditor.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/options/FrameTimeEdit.h"
#include "toolkit/options/OptionsLine.h"

namespace {

// How long disposing waits for the loader's worker; the worker keeps the
// loader alive past that itself.
constexpr uint32_t TrimLoaderWait = 100;

// Starts with the control itself and climbs its parents. Null gives null, so SetEnabled can pass
// edits that do not exist.
TOptionsLine* TrimOwningLine(TFrameControl* C) {
  for (; C; C = C->Parent)
    if (auto* L = dynamic_cast<TOptionsLine*>(C)) return L;
  return nullptr;
}

// A child's value read as whole milliseconds; false when empty or no
// number.
bool TrimChildValue(TJXPropItem* Prop, std::string_view ID, int32_t& Value) {
  TJXPropItem* Child = Prop ? Prop->FindItem(Data2ByteString(ID)) : nullptr;
  if (!Child) return false;
  const String S = Child->PropValue().ToString();
  if (S.empty()) return false;
  int32_t V = 0;
  // Value is written only after a successful read, so on failure the caller's number stays
  // untouched.
  if (WideVal(S, V) != 0) return false;
  Value = V;
  return true;
}

}  // namespace

TTrimHelper* FindTrimHelper(TFrameControl* Control) { return Control ? Control->FindTag<TTrimHelper>() : nullptr; }

TTrimHelper::TTrimHelper(TTrimRowOwner* AOwner, TFrameControl* AHost, TJXPropItem* AProp, TFrameTimeEdit* AStartEdit,
                         TFrameTimeEdit* ALengthEdit, TFrameTimeEdit* AEndEdit, int32_t AStart, int32_t ALength,
                         int32_t ATotal)
    : Host(AHost), Owner(AOwner) {
  TrimControl = new TFrameTrimControl(Host);
  TrimControl->GetEvents()->AddEx({CTRL_EVENT_DESTROY, TRIM_EVENT_DRAG, TRIM_EVENT_DRAG_END}, this);
  TrimControl->AcceptWheel = false;
  const int32_t Need = TrimControl->GetRequiredHeight(Host->Width);
  if (Need > Host->Height) Host->SetSize(Host->Width, Need);
  SetPropItem(AProp);
  StartEdit = AStartEdit;
  LengthEdit = ALengthEdit;
  EndEdit = AEndEdit;
  // The edits sit in other rows, which may be removed while this helper lives on.
  for (TFrameTimeEdit* E : {StartEdit, LengthEdit, EndEdit})
    if (E) E->GetEvents()->Add(CTRL_EVENT_DESTROY, this);
  UpdateTimes(AStart, ALength, ATotal);
  Loader = new TVideoFrameLoader(0, MakeMethod<&TTrimHelper::OnGetVideoFrame>(this));
}

void TTrimHelper::Dispose() {
  if (OnDestroy) OnDestroy(this);
  CloseVideoFrame();
  TRefObject::Free(std::exchange(Prop, nullptr));
  // Loader is cleared before the wait, so a notice that still arrives finds it null and fetches
  // nothing.
  if (TVideoFrameLoader* L = std::exchange(Loader, nullptr)) {
    L->Abort();
    L->WaitCloseActivityEx(TrimLoaderWait);
    // The worker holds its own reference until it has returned: a decode
    // still running keeps the loader alive.
    L->Free();
  }
  TEventHandler::Dispose();
}

void TTrimHelper::SetFilename(const String& AFileName) {
  FileName = AFileName;
  if (Loader) Loader->SetFileName(AFileName);
}

bool TTrimHelper::GetEnabled() {
  // The state of the option line counts; the bar's own state is asked only when no line encloses
  // the host.
  if (TOptionsLine* L = TrimOwningLine(Host)) return L->GetEnabled();
  return TrimControl ? TrimControl->GetEnabled() : false;
}

void TTrimHelper::SetEnabled(bool B) {
  if (TOptionsLine* L = TrimOwningLine(Host)) L->SetEnabled(B);
  for (TFrameTimeEdit* E : {StartEdit, LengthEdit, EndEdit})
    if (TOptionsLine* L = TrimOwningLine(E)) L->SetEnabled(B);
  if (TrimControl) TrimControl->SetEnabled(B);
}

// For start 20000, length 10000 and total 60000 the bar is first opened from 0 to 30000, then
// given start 20000 and duration 10000. Setting the new start directly could be cut off by the end
// of the old range.
void TTrimHelper::UpdateTimes(int32_t AStart, int32_t ALength, int32_t ATotal) {
  if (!TrimControl) return;
  TrimControl->SetTotalTime(ATotal);
  TrimControl->SetStartTime(0);
  TrimControl->SetDuration(AStart + ALength);
  TrimControl->SetStartTime(AStart);
  TrimControl->SetDuration(ALength);
}

void TTrimHelper::SetTotalTime(int32_t ATotal) {
  if (TrimControl) TrimControl->SetTotalTime(ATotal);
}

void TTrimHelper::SetPropItem(TJXPropItem* AProp) {
  // The new reference is taken before the old one is released, so passing the property already
  // held cannot destroy it.
  TRefObject::AddRef(AProp);
  TRefObject::Free(std::exchange(Prop, AProp));
  if (!TrimControl) return;
  int32_t V = 0;
  if (TrimChildValue(Prop, "StartTime", V)) TrimControl->SetStartTime(V);
  if (TrimChildValue(Prop, "Duration", V)) TrimControl->SetDuration(V);
}

void TTrimHelper::ShowVideoFrame(int32_t Time, TMouseData* M) {
  if (!TrimControl) return;
  TFrameControl* Root = GetRootControl(Host);
  if (!Root) return;
  TControlStyles* Styles = Root->GetControlStyles();
  const double S = Styles ? Styles->ScaleX : 1.0;
  if (!FramePicture) {
    FramePicture = new TTrimVideoFrame(Root->AddFrame());
    TVideoParams P = FileName.empty() ? DefVideoParams : GetVideoFileParams(FileName);
    int32_t W = P.Size.cx, H = P.Size.cy;
    // Adding 180 brings negative turns into range: -90 gives 90 and swaps the sides, as 90 and 270
    // do.
    if (((P.Rotation % 180) + 180) % 180 == 90) std::swap(W, H);
    int32_t PW = 0, PH = 0;
    if (W > 0 && H > 0) {
      // Fits the video into the preview box with its proportions kept: a video wider in shape than
      // the box is scaled by width, others by height. An unknown size leaves the picture at 0 by
      // 0.
      const double Scale = double(H) * CVIDEOFRAMEWIDTH / CVIDEOFRAMEHEIGHT < double(W)
                               ? std::round(CVIDEOFRAMEWIDTH * S) / W
                               : std::round(CVIDEOFRAMEHEIGHT * S) / H;
      PW = int32_t(std::lround(W * Scale));
      PH = int32_t(std::lround(H * Scale));
    }
    FramePicture->SetSize(PW, PH);
    FramePicture->GetEvents()->Add(CTRL_EVENT_DESTROY, this);
  }
  // In the root's coordinates.
  const TPoint RootAt = Root->ClientToAbsolute(0, 0);
  auto InRoot = [&RootAt](const TPoint& P) { return TPoint{P.X - RootAt.X, P.Y - RootAt.Y}; };
  const TPoint TrimAt = InRoot(TrimControl->ClientToAbsolute(0, 0));
  int32_t MouseX = TrimAt.X;
  if (M && TrimControl->Editor) MouseX = InRoot(TrimControl->Editor->ClientToAbsolute(M->Pos.X, M->Pos.Y)).X;
  int32_t X = MouseX - FramePicture->Width / 2;
  const int32_t Lo = int32_t(std::lround(S));
  // Centres the picture on the mouse but keeps it inside the left edge and the bar's right end.
  // With a bar at 10 that is 400 wide and a picture of 160, a mouse at 390 would give 310 and is
  // held at 250; at scale 1 a mouse at 40 would give -40 and becomes 1.
  if (X < Lo) X = Lo;
  else X = std::min(X, TrimAt.X + TrimControl->Width - FramePicture->Width);
  TFrameControl* Row = TrimControl->Parent ? TrimControl->Parent : TrimControl;
  const int32_t Y = InRoot(Row->ClientToAbsolute(0, 0)).Y - FramePicture->Height;
  FramePicture->SetOrigin(X, Y);
  if (Loader) Loader->AddTask(Time);
}

void TTrimHelper::CloseVideoFrame() {
  if (FramePicture) FramePicture->GetEvents()->Remove(CTRL_EVENT_DESTROY, this);
  TRefObject::Free(std::exchange(FramePicture, nullptr));
  // Forgetting the index lets the next preview show the same frame again; otherwise
  // OnGetVideoFrame would skip it as already shown.
  LastFrame = -1;
}

void TTrimHelper::OnGetVideoFrame(int32_t MessageID, TRefObject*& Data) {
  (void)MessageID;
  (void)Data;
  // The task data comes with a reference, released at the end whether or not the frame was used.
  TVideoFrameData* D = Loader ? Loader->GetTaskData() : nullptr;
  if (D && D->Image && D->FrameIndex != LastFrame && FramePicture) {
    FramePicture->SetImage(D->Image);
    FramePicture->SetTime(D->Time);
    LastFrame = D->FrameIndex;
  }
  TRefObject::Free(D);
}

void TTrimHelper::TrimDragged() {
  BeginUpdate();
  const int32_t A = TrimControl->GetStartTime(), C = TrimControl->GetDuration();
  // The comparison has to come before the edits are written, since afterwards they would match the
  // bar in any case.
  bool Differ = false;
  if (StartEdit && StartEdit->GetMsTime() != A) Differ = true;
  if (LengthEdit && LengthEdit->GetMsTime() != C) Differ = true;
  if (EndEdit && EndEdit->GetMsTime() != int64_t(A) + C) Differ = true;
  if (Owner) Owner->BeginUpdate();
  if (StartEdit) StartEdit->SetMsTime(A);
  if (LengthEdit) LengthEdit->SetMsTime(C);
  if (EndEdit) EndEdit->SetMsTime(int64_t(A) + C);
  ShowVideoFrame(TrimControl->GetPosition(), TrimControl->LastMouse);
  if (Owner) Owner->EndUpdate();
  // Raised after the owner's EndUpdate, because the panel ignores changes until then. A drag step
  // that alters no time raises nothing.
  if (Differ) {
    // Now the panel hears them: it stores each, couples the times and tells
    // the window.
    for (TFrameTimeEdit* E : {StartEdit, LengthEdit, EndEdit})
      if (E) E->PerformEvent(CTRL_EVENT_CHANGE, E);
  }
  EndUpdate();
}

void TTrimHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (EventID == CTRL_EVENT_DESTROY) {
    if (Sender == StartEdit) StartEdit = nullptr;
    if (Sender == LengthEdit) LengthEdit = nullptr;
    if (Sender == EndEdit) EndEdit = nullptr;
    // The window's root went first.
    if (Sender == FramePicture) FramePicture = nullptr;
    // Without the bar there is nothing to place the preview by, so it goes too.
    if (Sender == TrimControl) {
      CloseVideoFrame();
      TrimControl = nullptr;
    }
    return;
  }
  if (TrimControl && Sender == TrimControl) {
    if (EventID == TRIM_EVENT_DRAG) TrimDragged();
    else if (EventID == TRIM_EVENT_DRAG_END) CloseVideoFrame();
    return;
  }
  TEventHandler::EventProc(Sender, EventID, Data);
}
