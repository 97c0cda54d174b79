#pragma once
// The one-line input box: a prompt over a value cell (free text, a password
// or a choice from a list), optional check boxes, and OK and Cancel
// buttons. Confirming answers the shown text.
#include <cstdint>
#include <vector>

#include "toolkit/services/FrameDialogForm.h"

class TFrameCaption;
class TFrameCheckBox;
class TInputField;

// The language section of the input box's button captions.
extern const char16_t* const DIALOGLNGSECTION;

class TInputBoxFrame : public TFrameDialogForm {
public:
  using TFrameDialogForm::TFrameDialogForm;

  TFrameCaption* Prompt = nullptr;
  TInputField* Edit = nullptr;  // nil without a field allocator
  std::vector<TFrameCheckBox*> Checks;
  TFrameButton* OkButton = nullptr;
  TFrameButton* CancelButton = nullptr;
  TObjectMethod<TRefObject*> OnTextChange;  // (Sender) at each change and once per run

  // The prompt, the value cell (a choice with AIsList, which takes AItems),
  // and the two buttons.
  void CreateControls(bool AIsList, const std::vector<String>& AItems, const String& APrompt,
                      const String& AOkCaption, const String& ACancelCaption, bool APassword);
  // A check box line under the value cell.
  TFrameCheckBox* AddCheck(const String& ACaption);
  String GetText();
  void SetText(const String& AText);
  // Sets AText (selected in an edit) unless shown already, else reports the
  // text once; centred on the visible owner (else the screen) with
  // ACenter; runs modally; on OK AText becomes the shown text.
  bool Execute(TFormServices* AOwner, String& AText, bool ACenter);
  // For OnTextChange: OK is enabled only while the text is not empty.
  void DoCheckEmptyStr(TRefObject* Sender);
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  // Lays the lines out and sizes the window: 350 design pixels wide (300
  // for a choice), the lines' height over the button row's.
  void LayoutBox();

private:
  int32_t LayoutLines();
};

// A new input box in a new dialog window; nil without form services. Empty
// captions are the language's "BtnOk" ("Ok") and "BtnCancel" ("Cancel").
TInputBoxFrame* AllocInputBox(const String& ACaption, const String& APrompt, const std::vector<String>& AItems,
                              const String& AOkCaption, const String& ACancelCaption, bool APassword);

// Asks for a text over AOwner; true with AText replaced when confirmed.
bool ShowFrameInputBox(TFormServices* AOwner, String& AText, const std::vector<String>& AItems,
                       const String& APrompt, const String& ACaption, const String& AOkCaption,
                       const String& ACancelCaption, bool APassword);
