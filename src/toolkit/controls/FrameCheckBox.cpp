/*
 * Holds the state logic of a check box. Space goes through Click, which with AutoCheck moves to
 * the next state before the click event, so click handlers see the new state. SetState reports
 * only real changes; look and caption are left to descendants.
 */
#include "toolkit/controls/FrameCheckBox.h"

#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameInput.h"

TAllocFrameCheckBox ALLOCFRAMECHECKBOX = nullptr;

namespace {

constexpr uint16_t KeySpace = 32;

}  // namespace

// S indexes the columns, so the table depends on the numeric order of the enum. With ThreeState
// the cycle is unchecked, checked, neutral, or with NeutralBeforeChecked unchecked, neutral,
// checked. A two-state box holding neutral goes to unchecked, or to checked with that flag.
TCheckBoxState NextCheckBoxState(TCheckBoxState S, bool ThreeState, bool NeutralBeforeChecked) {
  // Rows: (ThreeState, NeutralBeforeChecked); columns: the present state.
  static constexpr TCheckBoxState Next[2][2][3] = {
      {{cbs_Checked, cbs_Unchecked, cbs_Unchecked}, {cbs_Checked, cbs_Checked, cbs_Unchecked}},
      {{cbs_Checked, cbs_Unchecked, cbs_Neutral}, {cbs_Neutral, cbs_Checked, cbs_Unchecked}},
  };
  return Next[ThreeState ? 1 : 0][NeutralBeforeChecked ? 1 : 0][S];
}

TFontParams StdControlFont(TFrameControl* Control, const TFontParams& Inherited) {
  TFontParams F = Inherited;
  if (!Control->GetEnabled())
    if (TControlStyles* S = Control->GetControlStyles()) F.Colors.Color = S->Shadow3D.Color();
  return F;
}

TFrameCheckBox::TFrameCheckBox(TDrawFrame* AFrame) : TStdControl(AFrame) { SetTabStop(true); }

void TFrameCheckBox::SetState(TCheckBoxState S) {
  if (S == State) return;
  State = S;
  DoCheckedChange();
}

void TFrameCheckBox::DoCheckedChange() { DoChange(nullptr); }

void TFrameCheckBox::Click() {
  TRef<TFrameControl> Hold = HoldControl(this);
  if (AutoCheck) SetState(NextCheckBoxState(State, ThreeState, NeutralBeforeChecked));
  DoClick();
}

void TFrameCheckBox::SetAutoWidth(bool B) {
  if (B == AutoWidth) return;
  AutoWidth = B;
  SetSize(Width, Height);
}

void TFrameCheckBox::DoKeyboard(TKeyboardData* D) {
  if (GetEnabled() && D->Action == kDown && D->Key == KeySpace) {
    D->Handled = true;
    Click();
  }
  TStdControl::DoKeyboard(D);
}

void TFrameCheckBox::DoAfterSetSize() {
  ReAlign();
  TStdControl::DoAfterSetSize();
}

void TFrameCheckBox::DoEnableChange() {
  TStdControl::DoEnableChange();
  // GetControlFont picks another colour while the box is disabled, so the font has to be announced
  // as changed too.
  PerformControlFontChange();
  Refresh();
}

void TFrameCheckBox::DoFocusChange() {
  TStdControl::DoFocusChange();
  Refresh();
}

TFontParams TFrameCheckBox::GetControlFont() { return StdControlFont(this, TStdControl::GetControlFont()); }
