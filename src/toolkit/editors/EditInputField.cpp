#include "toolkit/editors/EditInputField.h"

#include <algorithm>

#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/FrameEditText.h"

TEditInputField::TEditInputField(TDrawFrame* AFrame, const std::vector<String>& AItems, bool APassword)
    : TInputField(AFrame), Items(AItems) {
  Box = AllocFrameEdit(AddFrame(), u"");
  Box->Edit->SetName(u"InputFieldEdit");
  if (APassword) Box->Edit->SetPassChar(EDIT_PASSWORD_CHAR);
  if (!Items.empty()) {
    Box->SetBtnMode(2);
    Box->Edit->SetReadOnly(true);
  }
  Box->GetEvents()->AddEx({CTRL_EVENT_CHANGE, CTRL_EVENT_CLICK}, this);
  SetSize(200, Box->GetRequiredHeight(200));
  if (!Items.empty()) SetText(Items[0]);
}

String TEditInputField::GetText() { return Box->GetText(); }

void TEditInputField::SetText(const String& S) {
  Box->SetText(S);
  if (Items.empty()) Box->Edit->SelectAll();
}

int32_t TEditInputField::GetRequiredHeight(int32_t W) { return Box->GetRequiredHeight(W); }

void TEditInputField::DoAfterSetSize() {
  Box->SetBoundsRect({0, 0, Width, Height});
  TInputField::DoAfterSetSize();
}

void TEditInputField::StepChoice(int32_t Delta) {
  if (Items.empty()) return;
  const auto It = std::find(Items.begin(), Items.end(), GetText());
  const int32_t Cur = It == Items.end() ? 0 : int32_t(It - Items.begin());
  const int32_t Next = std::clamp(Cur + Delta, 0, int32_t(Items.size()) - 1);
  if (Next != Cur || It == Items.end()) SetText(Items[size_t(Next)]);
}

void TEditInputField::DoKeyboardAfter(TKeyboardData* D) {
  // Up and Down, which the edit leaves alone, step a choice.
  if (!Items.empty() && !D->Handled && D->Action == kDown && (D->Key == 38 || D->Key == 40) &&
      GetKeyboardShift(D->Shift).IsEmpty()) {
    StepChoice(D->Key == 38 ? -1 : 1);
    D->Handled = true;
  }
  TInputField::DoKeyboardAfter(D);
}

void TEditInputField::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (Sender == Box) {
    if (EventID == CTRL_EVENT_CHANGE) PerformEvent(CTRL_EVENT_CHANGE, nullptr);
    if (EventID == CTRL_EVENT_CLICK && Box->PressedPart > 0) StepChoice(Box->PressedPart == 2 ? -1 : 1);
    return;
  }
  TInputField::EventProc(Sender, EventID, Data);
}

TInputField* AllocEditInputField(TDrawFrame* Frame, const std::vector<String>& Items, bool Password) {
  return new TEditInputField(Frame, Items, Password);
}
