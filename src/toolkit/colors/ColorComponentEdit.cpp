/*
 * Joins a caption, a spin edit and a slider into one row that edits a single number. Value is the
 * shared state: a change in the edit or the slider reaches EventProc, which stores it, brings the
 * other part up to date and then sends the change event. Updates made by the code itself run
 * inside an update scope, and EventProc ignores change events while IsUpdating holds, so the two
 * parts do not trigger each other. The spin helper holds the range that both slider conversions
 * use.
 */
#include "toolkit/colors/ColorComponentEdit.h"

#include <algorithm>
#include <cmath>

#include "base/BasicTypes.h"
#include "toolkit/colors/ColorPickerUtils.h"
#include "toolkit/controls/FrameMediaTracker.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/FrameEditText.h"
#include "toolkit/editors/SpinEditHelper.h"
#include "toolkit/lists/DialogTheme.h"

TColorComponentEdit::TColorComponentEdit(TDrawFrame* AFrame) : TFrameControl(AFrame) {
  Caption = AllocFrameCaption(AddFrame(), String());
  Edit = AllocFrameEdit(AddFrame(), String());
  Edit->GetEvents()->AddEx({CTRL_EVENT_CHANGE, CTRL_EVENT_FOCUS}, this);
  Tracker = AllocFrameMediaTracker(AddFrame(), 1, 1);
  Tracker->InsetTrack = true;
  Tracker->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  TSpinEditHelper* Spin = GetSpinEditHelper(Edit);
  Spin->SetMinMax(0, 255);
  Spin->SetMode(semInt);
  Spin->Value = 255;
  Spin->Decimals = 0;
  Spin->FormatOnChange = true;
  // Every component box is as wide as "360 " needs.
  TColorUpdateScope<TColorComponentEdit> U(this);
  // The required width depends on the text, so the sample text is set only to be measured and then
  // cleared. Value is still 0 and the box blank until SetValue is called.
  Edit->Format(0);
  Edit->SetText(u"360 ");
  Edit->Format(Edit->GetRequiredWidth());
  Edit->SetText(String());
}

TSpinEditHelper* TColorComponentEdit::GetSpin() const { return GetSpinEditHelper(Edit); }

// Neither Value nor the slider is adjusted here; call SetValue afterwards to place the slider in
// the new range.
void TColorComponentEdit::SetRange(double A, double B) { GetSpin()->SetMinMax(std::min(A, B), std::max(A, B)); }

void TColorComponentEdit::SetValue(double V) {
  Value = V;
  TColorUpdateScope<TColorComponentEdit> U(this);
  UpdateEdit();
  UpdateTrack();
}

double TColorComponentEdit::GetTrackValue() const {
  const TSpinEditHelper* S = GetSpin();
  return double(Tracker->Pos) * (S->Max - S->Min) + S->Min;
}

void TColorComponentEdit::UpdateEdit() {
  TColorUpdateScope<TColorComponentEdit> U(this);
  Edit->SetText(IntToStr(int32_t(std::nearbyint(Value))));
}

void TColorComponentEdit::UpdateTrack() {
  TColorUpdateScope<TColorComponentEdit> U(this);
  const TSpinEditHelper* S = GetSpin();
  // In a range of 0 to 255 a Value of 51 gives 0.2. An empty range would divide by zero, and a
  // Value outside the range is clamped for the slider only.
  const double P = S->Max == S->Min ? 1.0 : (Value - S->Min) / (S->Max - S->Min);
  Tracker->SetPos(float(std::clamp(P, 0.0, 1.0)), false);
}

void TColorComponentEdit::SetEditOriginX(int32_t X) {
  EditOriginX = X;
  DoRealign();
}

void TColorComponentEdit::SetEditSize(int32_t W, int32_t H) {
  Edit->SetSize(W, H);
  DoRealign();
}

void TColorComponentEdit::DoRealign() {
  const int32_t M = ColorScaleTrunc(this, CCTRLSPACE);
  // The caption is formatted first because its width feeds X. With an explicit EditOriginX the
  // caption ends one margin before the edit, so rows given the same origin line up.
  Caption->Format(int32_t(0x80000001));
  const int32_t X = EditOriginX >= 1 ? EditOriginX : Caption->Width + M;
  Edit->SetOrigin(X, 0);
  Caption->SetOrigin(X - M - Caption->Width, (Edit->Height - Caption->Height) / 2);
  const int32_t S = X + Edit->Width + M;
  const int32_t SW = std::max(Width - S, 0);
  int32_t SH = Tracker->GetRequiredHeight(SW);
  if (SH == 0) SH = Height;
  Tracker->SetSize(SW, SH);
  Tracker->SetOrigin(S, (Height - Tracker->Height) / 2);
}

void TColorComponentEdit::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  DoRealign();
}

int32_t TColorComponentEdit::GetRequiredHeight(int32_t) { return Edit->Height; }

void TColorComponentEdit::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  // A listener of the change event may release this control; the reference keeps it alive until
  // the method returns.
  TRef<TFrameControl> Self = HoldControl(this);
  if (EventID == CTRL_EVENT_FOCUS) {
    if (Sender == Edit && Edit->Focused && Edit->Edit) Edit->Edit->SelectAll();
    return;
  }
  if (EventID != CTRL_EVENT_CHANGE || IsUpdating()) return;
  if (Sender == Edit) {
    Value = GetSpin()->GetFloatValue();
    UpdateTrack();
    DoChange(nullptr);
  } else if (Sender == Tracker) {
    // The slider gives fractions: position 0.5 in 0 to 255 is 127.5. UpdateEdit writes 128, and
    // reading that back makes Value agree with the number shown.
    Value = GetTrackValue();
    UpdateEdit();
    Value = GetSpin()->GetFloatValue();
    DoChange(nullptr);
  }
}
