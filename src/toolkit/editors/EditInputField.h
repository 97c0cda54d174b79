#pragma once
// The input box's value cell over an edit box: a one-line edit (showing
// the mask character when asked for a password) or, with items, a drop-down
// choice among them (FrameComboBox.h: the box's button opens the list, the
// up and down keys and the wheel step through it; the text is not editable
// then). Filled into ALLOCINPUTFIELD by
// InstallToolkitEditors.

#include <vector>

#include "toolkit/services/InputField.h"

class TFrameEdit;

// The mask character of password fields.
inline constexpr char16_t EDIT_PASSWORD_CHAR = u'\u2022';

class TEditInputField : public TInputField {
public:
  TEditInputField(TDrawFrame* AFrame, const std::vector<String>& AItems, bool APassword);

  TFrameEdit* Box = nullptr;  // a child
  std::vector<String> Items;

  String GetText() override;
  void SetText(const String& S) override;
  bool IsChoice() override { return !Items.empty(); }
  int32_t GetRequiredHeight(int32_t W) override;
  void DoAfterSetSize() override;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
};

TInputField* AllocEditInputField(TDrawFrame* Frame, const std::vector<String>& Items, bool Password);
