/*
 * Builds a modal window that asks for one line of text and hands back what was entered.
 * ShowFrameInputBox covers the whole life of such a box: AllocInputBox makes the window and its
 * controls, Execute runs it, and the form services are freed at the end. Clicks and field changes
 * arrive as events in EventProc, which closes the window or passes the change on to OnTextChange.
 * The field comes from a replaceable allocator, so the methods also cope with Edit being nil.
 */
#include "toolkit/services/InputBoxFrame.h"

#include <algorithm>

#include "base/Localization.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/services/ButtonsPanel.h"
#include "toolkit/services/InputField.h"

TAllocInputField ALLOCINPUTFIELD = nullptr;
const char16_t* const DIALOGLNGSECTION = u"Common";

void TInputBoxFrame::CreateControls(bool AIsList, const std::vector<String>& AItems, const String& APrompt,
                                    const String& AOkCaption, const String& ACancelCaption, bool APassword) {
  TFramePanel* C = GetContainer();
  Prompt = AllocFrameCaption(C->AddFrame(), u"");
  Prompt->SetText(APrompt);
  if (ALLOCINPUTFIELD) {
    // A list rules out password mode: APassword counts only without AIsList, and the items only
    // with it.
    Edit = ALLOCINPUTFIELD(C->AddFrame(), AIsList ? AItems : std::vector<String>{}, APassword && !AIsList);
    Edit->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
    Edit->SetTabStop(true);
    Edit->SetFocus();
  }
  // OK has to be added first, because DoCheckEmptyStr takes item 0 of the row for it.
  OkButton = GetButtons()->AddButton(AOkCaption, u"", this);
  if (OkButton) OkButton->SetDefaulted(true);
  CancelButton = GetButtons()->AddButton(ACancelCaption, u"", this);
  if (CancelButton) CancelButton->SetCancel(true);
  LayoutBox();
}

TFrameCheckBox* TInputBoxFrame::AddCheck(const String& ACaption) {
  if (!ALLOCFRAMECHECKBOX) return nullptr;
  TFrameCheckBox* B = ALLOCFRAMECHECKBOX(GetContainer()->AddFrame(), u"");
  B->GetCaption()->SetText(ACaption);
  Checks.push_back(B);
  LayoutBox();
  return B;
}

String TInputBoxFrame::GetText() { return Edit ? Edit->GetText() : String(); }

void TInputBoxFrame::SetText(const String& AText) {
  if (Edit) Edit->SetText(AText);
}

int32_t TInputBoxFrame::LayoutLines() {
  const int32_t L = IScaleX(15), T = IScaleY(15), R = IScaleX(15), B = IScaleY(15), Gap = IScaleY(6);
  // Raising the width to at least L + R keeps W from going negative: a container 20 wide at scale
  // 1 gives 30 - 30 = 0.
  const int32_t W = std::max<int32_t>(Container ? Container->Width : Width, L + R) - L - R;
  int32_t Y = T;
  if (Prompt) {
    Prompt->SetOrigin(L, Y);
    Y += Prompt->Format(W) + Gap;
  }
  if (Edit) {
    Edit->SetBoundsRect({L, Y, L + W, Y + std::max(Edit->Height, Edit->GetRequiredHeight(W))});
    Y += Edit->Height + Gap;
  }
  for (TFrameCheckBox* C : Checks) {
    C->SetOrigin(L, Y);
    Y += C->Height + Gap;
  }
  // The last line's gap gives way to the bottom margin. At scale 1, a prompt 16 high and a field
  // 24 high take Y from 15 to 37 to 67, so the answer is 67 - 6 + 15 = 76.
  return Y - Gap + B;
}

void TInputBoxFrame::LayoutBox() {
  const int32_t W = IScaleX(Edit && Edit->IsChoice() ? 300 : 350);
  // The width is set before measuring, since LayoutLines formats the prompt to it and the height
  // follows from that.
  if (Container && Container->Width != W) Container->SetSize(W, Container->Height);
  const int32_t H = LayoutLines();
  SetContainerSize(W, H);
  LayoutLines();
}

bool TInputBoxFrame::Execute(TFormServices* AOwner, String& AText, bool ACenter) {
  TFormServices* S = FormServices;
  if (!S) return false;
  // A different text makes the field report a change, which reaches OnTextChange through
  // EventProc; an equal one would report nothing, so the handler is called directly. A handler
  // such as DoCheckEmptyStr thus sets the OK button before the window shows.
  if (GetText() != AText)
    SetText(AText);
  else if (OnTextChange)
    OnTextChange(this);
  if (ACenter) {
    if (AOwner && AOwner->GetVisible())
      S->ToCenterOf(AOwner->GetBoundsRect());
    else
      S->ToScreenCenter();
  }
  const bool R = S->ShowModal(AOwner);
  if (R) AText = GetText();
  return R;
}

void TInputBoxFrame::DoCheckEmptyStr(TRefObject* Sender) {
  auto* Box = dynamic_cast<TInputBoxFrame*>(Sender);
  if (!Box || !Box->Buttons) return;
  if (TFrameButton* B = Box->Buttons->GetItem(0)) B->SetEnabled(!Box->GetText().empty());
}

void TInputBoxFrame::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameDialogForm::EventProc(Sender, EventID, Data);
  if (EventID == CTRL_EVENT_CHANGE && Edit && Sender == Edit) {
    if (OnTextChange) OnTextChange(this);
  } else if (EventID == CTRL_EVENT_CLICK) {
    TFormServices* S = FindFormServices(this);
    if (S && OkButton && Sender == OkButton) S->CloseForm(true);
    else if (S && CancelButton && Sender == CancelButton) S->CloseForm(false);
  }
}

TInputBoxFrame* AllocInputBox(const String& ACaption, const String& APrompt, const std::vector<String>& AItems,
                              const String& AOkCaption, const String& ACancelCaption, bool APassword) {
  const String Ok = AOkCaption.empty() ? Lang(DIALOGLNGSECTION, u"BtnOk", u"Ok") : AOkCaption;
  const String Cancel = ACancelCaption.empty() ? Lang(DIALOGLNGSECTION, u"BtnCancel", u"Cancel") : ACancelCaption;
  TFormServices* S = AllocFrameForm(ffs_Dialog, true);
  if (!S) return nullptr;
  auto* Box = new TInputBoxFrame(S->Root, true, true, true);
  Box->CreateControls(!AItems.empty(), AItems, APrompt, Ok, Cancel, APassword);
  S->SetCaption(ACaption);
  Box->LayoutBox();
  return Box;
}

bool ShowFrameInputBox(TFormServices* AOwner, String& AText, const std::vector<String>& AItems,
                       const String& APrompt, const String& ACaption, const String& AOkCaption,
                       const String& ACancelCaption, bool APassword) {
  TInputBoxFrame* Box = AllocInputBox(ACaption, APrompt, AItems, AOkCaption, ACancelCaption, APassword);
  if (!Box) return false;
  TFormServices* S = Box->FormServices;
  // Execute reads the field after ShowModal returns, so closing may only hide the window; S->Free
  // below disposes of it.
  S->CloseMode = fcm_Hide;
  const bool R = Box->Execute(AOwner, AText, true);
  S->Free();
  return R;
}
