/*
 * Adds OK and Cancel buttons to an existing control and turns clicks and Escape into one callback,
 * OnModalClick. The constructor makes the requested buttons, subscribes to the control's size
 * events, the root control's key events and the buttons' own events, then sets captions and
 * positions. From there EventProc drives everything: a resize places the buttons again, a click or
 * key reports the choice. Either button may be nil, so each use checks for it.
 */
#include "toolkit/services/ModalFormHelper.h"

#include <algorithm>

#include "base/Localization.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameInput.h"

int32_t CCTRLSPACE = 10;

namespace {

constexpr uint16_t ModalHelperKeyEscape = 27;

// Centred on the control's height; 0 when the button is not smaller.
int32_t ModalHelperCenterY(TFrameControl* Control, TFrameControl* Button) {
  // Heights 50 and 30 give 10; a button 60 high gives 0 instead of a negative offset.
  return Button->Height < Control->Height ? (Control->Height - Button->Height) / 2 : 0;
}

}  // namespace

TModalFormHelper::TModalFormHelper(TFrameControl* AControl, TBtnSet AButtons) : Control(AControl) {
  if (AButtons & (1u << bsOk)) {
    OkButton = MakeButton();
    if (OkButton) OkButton->SetDefaulted(true);
  }
  if (AButtons & (1u << bsCancel)) {
    CancelButton = MakeButton();
    if (CancelButton) CancelButton->SetCancel(true);
  }
  Control->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
  if (TFrameControl* Root = GetRootControl(Control)) Root->GetEvents()->Add(CTRL_EVENT_KEY_AFTER, this);
  if (OkButton) OkButton->GetEvents()->AddEx({CTRL_EVENT_CLICK, CTRL_EVENT_DESTROY}, this);
  if (CancelButton) CancelButton->GetEvents()->AddEx({CTRL_EVENT_CLICK, CTRL_EVENT_DESTROY}, this);
  // Captions go in before placing, because RealignControls works from the button widths.
  // OnGetLocalValue and RightAlign still have their initial values here, so an owner that changes
  // them afterwards has to call DoLocalization or RealignControls itself.
  DoLocalization();
  RealignControls();
}

TFrameButton* TModalFormHelper::MakeButton() {
  if (!ALLOCFRAMEBUTTON) return nullptr;
  TFrameButton* B = ALLOCFRAMEBUTTON(Control->AddFrame(), u"");
  B->SetHSizeMode({cs_MinDefault, cs_Auto});
  return B;
}

String TModalFormHelper::GetLocalValue(const String& AKey, const String& ADefault) {
  // The handler's answer is final: if it leaves S empty the caption is empty, and ADefault is not
  // applied.
  if (OnGetLocalValue) {
    String S;
    OnGetLocalValue(AKey, ADefault, &S);
    return S;
  }
  return Lang(u"Common", AKey, ADefault);
}

void TModalFormHelper::DoLocalization() {
  if (OkButton) OkButton->GetCaption()->SetText(GetLocalValue(u"BtnOK_nohotkey", u"Ok"));
  if (CancelButton) CancelButton->GetCaption()->SetText(GetLocalValue(u"BtnCancel_nohotkey", u"Cancel"));
}

int32_t TModalFormHelper::Space() {
  TControlStyles* S = Control->GetControlStyles();
  // The cast cuts off the fraction: a scale of 1.25 gives 12.5 and so 12.
  return int32_t(CCTRLSPACE * (S ? S->ScaleX : 1.0));
}

void TModalFormHelper::RealignControls() {
  const int32_t Sp = Space();
  if (RightAlign) {
    // With a width of 300, a gap of 10 and buttons 80 wide, X starts at 290, Cancel goes to 210, X
    // becomes 200 and OK goes to 120. Without Cancel, OK takes the outer place.
    int32_t X = Control->Width - Sp;
    if (CancelButton) {
      CancelButton->SetOrigin(X - CancelButton->Width, ModalHelperCenterY(Control, CancelButton));
      X = CancelButton->GetOrigin().X - Sp;
    }
    if (OkButton) OkButton->SetOrigin(X - OkButton->Width, ModalHelperCenterY(Control, OkButton));
  } else {
    int32_t X = Sp;
    if (CancelButton) {
      CancelButton->SetOrigin(X, ModalHelperCenterY(Control, CancelButton));
      X += CancelButton->Width + Sp;
    }
    if (OkButton) OkButton->SetOrigin(X, ModalHelperCenterY(Control, OkButton));
  }
}

void TModalFormHelper::DoModalClick(bool ACancel) {
  if (OnModalClick) OnModalClick(this, ACancel ? 2 : 1);
}

int32_t TModalFormHelper::GetRequiredHeight() {
  int32_t H = 0;
  if (OkButton) H = std::max(H, OkButton->Height);
  if (CancelButton) H = std::max(H, CancelButton->Height);
  return H + 2 * Space();
}

void TModalFormHelper::DoKeyboard(TKeyboardData* Data) {
  if (Data->Handled || Data->Action != kDown || Data->Key != ModalHelperKeyEscape) return;
  // The window's button helper clicks an enabled cancel button on Escape,
  // which reports the cancel once; the key is left to it.
  if (CancelButton && CancelButton->GetCancel() && CancelButton->GetEnabled()) return;
  {
    // Reached when there is no Cancel button, or it is disabled or no longer marked as cancel.
    // Data is not touched after the owner's callback.
    Data->Handled = true;
    DoModalClick(true);
  }
}

void TModalFormHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TEventHandler::EventProc(Sender, EventID, Data);
  // Forgetting a destroyed button keeps later resizes and caption updates from using a dangling
  // pointer.
  if (EventID == CTRL_EVENT_DESTROY) {
    if (Sender == OkButton) OkButton = nullptr;
    if (Sender == CancelButton) CancelButton = nullptr;
  } else if (EventID == CTRL_EVENT_AFTER_SIZE && Sender == Control) {
    RealignControls();
  } else if (EventID == CTRL_EVENT_CLICK) {
    if (OkButton && Sender == OkButton) DoModalClick(false);
    else if (CancelButton && Sender == CancelButton) DoModalClick(true);
  } else if (EventID == CTRL_EVENT_KEY_AFTER) {
    if (auto* K = dynamic_cast<TKeyboardData*>(Data)) DoKeyboard(K);
  }
}
