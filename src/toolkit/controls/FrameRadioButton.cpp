/*
 * Keeps at most one radio button of a parent checked and ties the check to the parent's active
 * child. Becoming active leads through DoActiveChange to SetChecked, which unchecks the siblings
 * and then reports its own change. Losing the active state leaves the check alone.
 */
#include "toolkit/controls/FrameRadioButton.h"

#include "toolkit/controls/FrameCheckBox.h"

TAllocFrameRadioButton ALLOCFRAMERADIOBUTTON = nullptr;

TFrameRadioButton::TFrameRadioButton(TDrawFrame* AFrame) : TStdControl(AFrame) { SetTabStop(true); }

void TFrameRadioButton::SetChecked(bool B) {
  if (B == Checked) return;
  // Change handlers run below, for the siblings too, so the button is kept alive until its own
  // event is sent.
  TRef<TFrameControl> Hold = HoldControl(this);
  Checked = B;
  if (TFrameControl* P = Parent) {
    if (B) {
      for (int32_t I = 0; I < P->Children.Count(); ++I)
        if (auto* R = dynamic_cast<TFrameRadioButton*>(P->Children.GetControl(I)); R && R != this)
          R->SetChecked(false);
    } else if (P->ActiveChild == this) {
      // Being active checks a button, so one that gets unchecked gives up that place.
      P->SetActiveChild(nullptr);
    }
  }
  DoCheckedChange();
}

TFrameRadioButton* TFrameRadioButton::GetParentCheckedRB() const {
  if (!Parent) return nullptr;
  for (int32_t I = 0; I < Parent->Children.Count(); ++I)
    if (auto* R = dynamic_cast<TFrameRadioButton*>(Parent->Children.GetControl(I)); R && R->Checked) return R;
  return nullptr;
}

void TFrameRadioButton::Click() {
  TRef<TFrameControl> Hold = HoldControl(this);
  SetFocus();
  DoClick();
}

void TFrameRadioButton::SetAutoWidth(bool B) {
  if (B == AutoWidth) return;
  AutoWidth = B;
  // Applies the unchanged size again, now under the new flag.
  SetSize(Width, Height);
}

void TFrameRadioButton::DoCheckedChange() { DoChange(nullptr); }

TTabStopModeSet TFrameRadioButton::GetTabStopMode() { return TabStopModes(Checked, true); }

void TFrameRadioButton::DoActiveChange(bool Active) {
  TStdControl::DoActiveChange(Active);
  if (Active) SetChecked(true);
  Refresh();
}

void TFrameRadioButton::DoAfterSetSize() {
  ReAlign();
  TStdControl::DoAfterSetSize();
}

void TFrameRadioButton::DoEnableChange() {
  TStdControl::DoEnableChange();
  PerformControlFontChange();
  Refresh();
}

TFontParams TFrameRadioButton::GetControlFont() { return StdControlFont(this, TStdControl::GetControlFont()); }
