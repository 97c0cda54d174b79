/*
 * Keeps the state of a push button and its ties to the window's button helper. The default and
 * cancel marks are not stored in the button but read from the helper's slots, so marking one
 * button unmarks the one before. Caption and size mode changes are reported through DoChange,
 * pressed and default changes through hooks that repaint.
 */
#include "toolkit/controls/FrameButton.h"

#include <utility>

#include "base/List.h"
#include "toolkit/controls/ButtonHelper.h"
#include "toolkit/core/ControlEvents.h"

TAllocFrameButton ALLOCFRAMEBUTTON = nullptr;

TFrameButton::TFrameButton(TDrawFrame* AFrame)
    : TStdControl(AFrame), HSizeMode(CSM_DEFAULT), VSizeMode(CSM_DEFAULT) {
  SetTabStop(true);
  TFrameControl* Root = GetRoot();
  Helper = Root->FindTag<TButtonHelper>();
  if (!Helper) {
    Helper = new TButtonHelper;
    Root->GetEvents()->Add(CTRL_EVENT_KEY_AFTER, Helper);
    Root->GetTags()->Add(Helper);
  }
  // The root's tags may go first (a window freed while its controls wait
  // in the deferred queue): the button keeps the helper alive itself.
  TRefObject::AddRef(Helper);
}

void TFrameButton::Dispose() {
  if (Helper) {
    // Each slot is cleared only when it names this button, and while the button still holds its
    // helper reference, so no slot outlives the button.
    if (Helper->FocusedButton == this) Helper->SetFocus(nullptr);
    if (Helper->CancelButton == this) Helper->SetCancel(nullptr);
    if (Helper->DefaultButton == this) Helper->SetDefault(nullptr);
    TRefObject::Free(std::exchange(Helper, nullptr));
  }
  TStdControl::Dispose();
}

void TFrameButton::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TStdControl::EventProc(Sender, EventID, Data);
  if (EventID == CTRL_EVENT_CHANGE && Caption && Sender == Caption) DoCaptionChange();
}

TFrameCaption* TFrameButton::GetCaption() {
  if (!Caption) {
    Caption = AllocFrameCaption(AddFrame(), u"");
    Caption->SetTextFilter(DEFBUTTONTEXTFILTER);
    Caption->SetTextAlign(cta_Center);
    Caption->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  }
  return Caption;
}

void TFrameButton::DoCaptionChange() { DoChange(nullptr); }

void TFrameButton::Click() {
  // A click handler may release the button; Hold keeps it alive until DoClick has returned.
  TRef<TFrameControl> Hold = HoldControl(this);
  DoClick();
}

void TFrameButton::SetDefaulted(bool B) {
  if (!Helper) return;
  if (B)
    Helper->SetDefault(this);
  else if (Helper->DefaultButton == this)
    Helper->SetDefault(nullptr);
}

bool TFrameButton::GetDefaulted() const { return Helper && Helper->DefaultButton == this; }

void TFrameButton::SetCancel(bool B) {
  if (!Helper) return;
  if (B)
    Helper->SetCancel(this);
  else if (Helper->CancelButton == this)
    Helper->SetCancel(nullptr);
}

bool TFrameButton::GetCancel() const { return Helper && Helper->CancelButton == this; }

bool TFrameButton::IsVisualDefault() const {
  if (!DEFAULTBYFOCUS) return GetDefaulted();
  if (Focused) return true;
  // The default button gives up its look while another button has the focus: with OK as default
  // and Help focused, only Help shows it.
  return Helper && !Helper->FocusedButton && Helper->DefaultButton == this;
}

void TFrameButton::SetPressed(bool B) {
  if (B == Pressed) return;
  Pressed = B;
  DoPressedChange();
}

void TFrameButton::SetHSizeMode(TControlSizeModes M) {
  if (M == HSizeMode) return;
  HSizeMode = M;
  DoChange(nullptr);
}

void TFrameButton::SetVSizeMode(TControlSizeModes M) {
  if (M == VSizeMode) return;
  VSizeMode = M;
  DoChange(nullptr);
}

void TFrameButton::DoDefaultChange() { Refresh(); }
void TFrameButton::DoPressedChange() { Refresh(); }

void TFrameButton::DoFocusChange() {
  if (Helper) {
    // Losing the focus clears the slot only if it still names this button, so another button that
    // has already taken the focus keeps it.
    if (Focused)
      Helper->SetFocus(this);
    else if (Helper->FocusedButton == this)
      Helper->SetFocus(nullptr);
  }
  TStdControl::DoFocusChange();
}
