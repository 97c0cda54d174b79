/*
 * Wraps a frame edit as an input field, either for free text or, when Items is not empty, as a
 * read-only edit with a drop-down of those items. Box does the work: text, height and bounds are
 * passed to it, and its change event is raised again as the field's own.
 */
#include "toolkit/editors/EditInputField.h"

#include "toolkit/core/ControlEvents.h"
#include "toolkit/editors/FrameComboBox.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/FrameEditText.h"

TEditInputField::TEditInputField(TDrawFrame* AFrame, const std::vector<String>& AItems, bool APassword)
    : TInputField(AFrame), Items(AItems) {
  Box = AllocFrameEdit(AddFrame(), u"");
  Box->Edit->SetName(u"InputFieldEdit");
  if (APassword) Box->Edit->SetPassChar(EDIT_PASSWORD_CHAR);
  if (!Items.empty()) {
    Box->Edit->SetReadOnly(true);
    GetComboEditEx(nullptr, Box, true)->AddItems(Items, -1);
  }
  Box->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  // Comes after Box is made, since both the height and DoAfterSetSize need it.
  SetSize(200, Box->GetRequiredHeight(200));
  if (!Items.empty()) SetText(Items[0]);
}

String TEditInputField::GetText() { return Box->GetText(); }

void TEditInputField::SetText(const String& S) {
  Box->SetText(S);
  // Free text is selected whole, so typing replaces it.
  if (Items.empty()) Box->Edit->SelectAll();
}

int32_t TEditInputField::GetRequiredHeight(int32_t W) { return Box->GetRequiredHeight(W); }

void TEditInputField::DoAfterSetSize() {
  Box->SetBoundsRect({0, 0, Width, Height});
  TInputField::DoAfterSetSize();
}

void TEditInputField::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (Sender == Box) {
    if (EventID == CTRL_EVENT_CHANGE) PerformEvent(CTRL_EVENT_CHANGE, nullptr);
    // Other events from Box stop here and do not reach the base class.
    return;
  }
  TInputField::EventProc(Sender, EventID, Data);
}

TInputField* AllocEditInputField(TDrawFrame* Frame, const std::vector<String>& Items, bool Password) {
  return new TEditInputField(Frame, Items, Password);
}
