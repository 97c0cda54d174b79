/*
 * Keeps a dialog's content panel and button row in place and turns clicks on the named OK and
 * Cancel buttons into closing the window. A new panel, a changed row and a new form size all end
 * in LayoutDialog, which copes with either part missing. Clicks are told apart by the button's
 * name, so one with another name goes on to the base handler alone.
 */
#include "toolkit/services/FrameDialogForm.h"

#include "platform/formservices/FormServices.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/core/ColorStyles.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/services/ButtonsPanel.h"

const char16_t* const DIALOGOKBUTTONNAME = u"{BCE04BDD-5BD4-4F17-84A8-57933FAF6C5A}";
const char16_t* const DIALOGCANCELBUTTONNAME = u"{11B26CFF-2F32-4603-BE9D-78D2CAFB49BB}";

TFramePanel* TFrameDialogForm::GetContainer() {
  if (!Container) {
    Container = AllocFramePanel(AddFrame(), u"");
    if (TControlStyles* S = GetControlStyles()) Container->SetColor(S->DlgFone);
    LayoutDialog();
  }
  return Container;
}

TButtonsPanel* TFrameDialogForm::GetButtons() {
  if (!Buttons) {
    Buttons = new TButtonsPanel(AddFrame());
    Buttons->OnChange = MakeMethod<&TFrameDialogForm::DoButtonsChange>(this);
    // The new row takes its height from the container, so both are placed again at once.
    LayoutDialog();
  }
  return Buttons;
}

TFrameButton* TFrameDialogForm::AddOkBtn(const String& ACaption) {
  return GetButtons()->AddOkBtn(DIALOGOKBUTTONNAME, this, ACaption);
}

TFrameButton* TFrameDialogForm::AddCancelBtn(const String& ACaption) {
  return GetButtons()->AddCancelBtn(DIALOGCANCELBUTTONNAME, this, ACaption);
}

void TFrameDialogForm::OnCreate() {
  TFormComponent::OnCreate();
  GetContainer();
}

void TFrameDialogForm::SetContainerSize(int32_t AWidth, int32_t AHeight) {
  const int32_t RowHeight = Buttons ? Buttons->GetRequiredHeight(AHeight) : 0;
  const int32_t H = AHeight + RowHeight;
  // A form aligned to the window's root is sized through the window; elsewhere only the form
  // itself changes.
  if (FormServices && Parent == FormServices->Root && ParentAlign)
    FormServices->SetClientSize(AWidth, H);
  else
    SetSize(AWidth, H);
}

void TFrameDialogForm::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (EventID == CTRL_EVENT_CLICK) {
    if (auto* B = dynamic_cast<TFrameButton*>(Sender)) {
      TFormServices* S = FormServices ? FormServices : FindFormServices(this);
      if (S && B->GetName() == DIALOGCANCELBUTTONNAME)
        S->CloseForm(false);
      else if (S && B->GetName() == DIALOGOKBUTTONNAME)
        S->CloseForm(true);
    }
  }
  TFormComponent::EventProc(Sender, EventID, Data);
}

void TFrameDialogForm::DoAfterSetSize() {
  LayoutDialog();
  TFormComponent::DoAfterSetSize();
}

void TFrameDialogForm::LayoutDialog() {
  int32_t H = 0;
  if (Buttons) {
    H = Buttons->Format(Width);
    // In a form 300 high a row of 40 starts at 260, and the container ends there.
    Buttons->SetOrigin(0, Height - H);
  }
  if (Container) Container->SetBoundsRect({0, 0, Width, Height - H});
}

void TFrameDialogForm::DoButtonsChange(TRefObject*) { LayoutDialog(); }
