/*
 * Sends the two kinds of click and the change notices of a button whose look is left to derived
 * classes. Click may toggle the check state and goes on to DoClick, while DoDropDownClick sends
 * the click event directly.
 */
#include "toolkit/controls/FrameSpeedButton.h"

#include "toolkit/core/ControlEvents.h"

TAllocFrameSpeedButton ALLOCFRAMESPEEDBUTTON = nullptr;

namespace {

// Sets the click part for the length of a scope, also when a handler
// raises.
struct TClickPartScope {
  int32_t& Part;
  TClickPartScope(int32_t& P, int32_t V) : Part(P) { Part = V; }
  ~TClickPartScope() { Part = 0; }
};

}  // namespace

TFrameSpeedButton::TFrameSpeedButton(TDrawFrame* AFrame) : TStdControl(AFrame) {
  // Inside a constructor this virtual call reaches this class's SetFlatMode, not an override.
  SetFlatMode(DEFSPEEDBUTTONFLATMODE);
}

void TFrameSpeedButton::Click() {
  TRef<TFrameControl> Hold = HoldControl(this);
  // Toggled before the click event, so its handler reads the new state.
  if (!DropDown && AutoCheck) SetChecked(!Checked);
  DoClick();
}

void TFrameSpeedButton::DoClick() {
  TRef<TFrameControl> Hold = HoldControl(this);
  // Declared after Hold and so destroyed before it: the destructor writes to ClickPart, which must
  // still exist if a handler lets go of the button.
  TClickPartScope Scope(ClickPart, 1);
  TStdControl::DoClick();
}

void TFrameSpeedButton::DoDropDownClick() {
  TRef<TFrameControl> Hold = HoldControl(this);
  TClickPartScope Scope(ClickPart, 2);
  PerformEvent(CTRL_EVENT_CLICK, nullptr);
}

void TFrameSpeedButton::SetChecked(bool B) {
  if (B == Checked) return;
  Checked = B;
  DoCheckedChange();
}

void TFrameSpeedButton::DoCheckedChange() { DoChange(nullptr); }

void TFrameSpeedButton::SetDropDown(bool B) {
  if (B == DropDown) return;
  DropDown = B;
  DoDropDownChanged();
}

void TFrameSpeedButton::SetAutoWidth(bool B) {
  if (B == AutoWidth) return;
  AutoWidth = B;
  DoAutoWidthChange();
}

void TFrameSpeedButton::SetAutoHeight(bool B) {
  if (B == AutoHeight) return;
  AutoHeight = B;
  DoAutoHeightChange();
}
