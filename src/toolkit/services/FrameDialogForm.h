#pragma once
// The base of the toolkit's dialogs: a content panel (Container) over a row
// of buttons (Buttons) along the bottom edge, both made on first request.
// The OK and Cancel buttons are known by their fixed names and close the
// window with a positive or a negative modal result; other buttons of the
// row fire only their own handlers.
#include <cstdint>

#include "platform/formservices/FormComponent.h"

class TButtonsPanel;
class TFrameButton;
class TFramePanel;

// The names of a dialog's OK and Cancel buttons.
extern const char16_t* const DIALOGOKBUTTONNAME;
extern const char16_t* const DIALOGCANCELBUTTONNAME;

class TFrameDialogForm : public TFormComponent {
public:
  TFrameDialogForm(TFrameControl* AParent, bool AParentAlign, bool CallOnCreate, bool MakeActive)
      : TFormComponent(AParent, AParentAlign, false, MakeActive) {
    if (CallOnCreate) TFrameDialogForm::OnCreate();
  }

  TFramePanel* Container = nullptr;  // the content, a child control
  TButtonsPanel* Buttons = nullptr;  // the row, a child control

  TFramePanel* GetContainer();
  TButtonsPanel* GetButtons();
  // The named OK button (the default button), its click handled by the form.
  TFrameButton* AddOkBtn(const String& ACaption);
  // The named Cancel button (the cancel button), likewise.
  TFrameButton* AddCancelBtn(const String& ACaption);
  // The container's colour becomes the styles' dialog tone.
  void OnCreate() override;
  // The form becomes AWidth wide and AHeight plus the row's height high; the
  // row must exist.
  void SetContainerSize(int32_t AWidth, int32_t AHeight);
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoAfterSetSize() override;

protected:
  // The row takes the form's width and its own height at the bottom, the
  // container the rest (all of the form without a row).
  void LayoutDialog();

private:
  void DoButtonsChange(TRefObject* Sender);
};
