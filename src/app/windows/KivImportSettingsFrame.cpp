/*
 * Asks the user which older settings folder to import and hands the answer to a callback; it also
 * supplies the error report that the core code calls. InstallSettingsImport fills both hooks, and
 * an import run is given ShowImportSettingsWindow, which builds the dialog and returns while it is
 * still open. A click on OK stores the folder in ChosenFolder, and Dispose passes that on as the
 * frame goes, so closing in another way gives an empty answer rather than none.
 */
#include "app/windows/KivImportSettingsFrame.h"

#include <cstdio>

#include "app/core/KivProgram.h"
#include "app/core/KivUtils.h"
#include "base/Localization.h"
#include "base/StrUtils.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/Log.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameControlAnchor.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/options/ComboProp.h"
#include "toolkit/options/FrameOptionsList.h"
#include "toolkit/options/OptionCellKinds.h"
#include "toolkit/options/OptionsLine.h"
#include "toolkit/services/ButtonsPanel.h"
#include "toolkit/services/FrameMessageBox.h"

namespace {

// Takes an empty text as a missing one, so a caption does not end up blank.
String LangOr(const String& Section, const String& Key, const String& Fallback) {
  const String S = Lang(Section, Key, String());
  return S.empty() ? Fallback : S;
}

}  // namespace

void TKivImportSettingsFrame::CreateControls(TStringList* AFolders) {
  Folders = new TStringList;
  String Names;
  for (int32_t I = 0; I < AFolders->GetCount(); ++I) {
    const String Path = AFolders->GetString(I);
    Folders->Add(Path);
    if (I > 0) Names += u"|";
    Names += ExtractFileName(Path);
  }
  TFramePanel* C = GetContainer();
  Options = AllocFrameOptionsList(C);
  Options->Margins = {IScaleX(15), IScaleY(15), IScaleX(15), IScaleY(15)};
  SetControlAlign(Options, alClient);
  SetFormat();
  Options->NewLine(0)->Add(AllocPropTextEx, u"", Lang(u"ImportSettings", u"Label1", String()));
  Choice = dynamic_cast<TComboProp*>(Options->NewLine(1)->Add(AllocPropComboBox, Names, u""));
  Options->NewLine(1)->Add(AllocPropDiv, u"", u"");
  // The value is the index as text: with three folders the dialog starts on "2".
  if (Choice && Folders->GetCount() > 0) Choice->SetValue(IntToStr(Folders->GetCount() - 1));
  Options->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
  OkBtn = AddOkBtn(u"OK");
  if (OkBtn) OkBtn->SetDefaulted(true);
  CancelBtn = AddCancelBtn(u"Cancel");
  if (CancelBtn) CancelBtn->SetCancel(true);
  // Localize needs the buttons it renames, and LayoutBox comes last because it takes its height
  // from the finished rows.
  Localize();
  LayoutBox();
}

void TKivImportSettingsFrame::Localize() {
  if (TFormServices* S = FormServices ? FormServices : FindFormServices(this))
    S->SetCaption(LangOr(u"ImportSettings", u"Caption", u"Import settings"));
  if (OkBtn) OkBtn->GetCaption()->SetText(LangOr(u"Common", u"BtnOk", u"OK"));
  if (CancelBtn) CancelBtn->GetCaption()->SetText(LangOr(u"Common", u"BtnCancel", u"Cancel"));
}

void TKivImportSettingsFrame::SetFormat() {
  if (!Options) return;
  Options->GetFormat(0);
  TOptionsLineFormat* F1 = Options->GetFormat(1);
  for (int32_t X : {0, 113}) F1->Add(IScaleX(X));
  TOptionsLineFormat* F2 = Options->GetFormat(2);
  for (int32_t X : {0, 113, 200, 220, 285, 300, 365}) F2->Add(IScaleX(X));
}

void TKivImportSettingsFrame::LayoutBox() {
  if (!Options) return;
  const int32_t W = IScaleX(350);
  GetContainer()->SetSize(W, GetContainer()->Height);
  Options->SetSize(W, Options->Height);
  // Realign gives the height the rows need, so the width has to be set before it.
  SetContainerSize(W, Options->Realign(0));
}

void TKivImportSettingsFrame::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (EventID == CTRL_EVENT_CLICK && Sender && Sender == OkBtn) {
    const String V = Choice ? Choice->GetValue() : String();
    // An empty or non-numeric value becomes -1, which the range test below turns into an empty
    // folder, the same as no choice.
    const int32_t Index = V.empty() ? -1 : StrToIntDef(V, -1);
    ChosenFolder = Folders && Index >= 0 && Index < Folders->GetCount() ? Folders->GetString(Index) : String();
  } else if (EventID == CTRL_EVENT_AFTER_SIZE && Sender == Options) {
    Options->Realign(0);
  }
  // The base class comes last here: if its handling of the click closes the form, ChosenFolder is
  // already set for Dispose to read.
  TFrameDialogForm::EventProc(Sender, EventID, Data);
}

void TKivImportSettingsFrame::Dispose() {
  // Moved out and cleared, so a second Dispose cannot call it again. It and the copied folder are
  // locals and stay usable when the frame's members are gone.
  TImportFinishProc Finish = std::move(OnFinish);
  OnFinish = nullptr;
  const String Chosen = ChosenFolder;
  TRefObject::Free(Folders);
  Folders = nullptr;
  TFrameDialogForm::Dispose();
  if (Finish) Finish(Chosen);
}

bool ShowImportSettingsWindow(TStringList* Folders, TImportFinishProc OnFinish) {
  TFormServices* S = AllocFrameForm(ffs_Fixed, true);
  if (!S) {
    // The callback is called even without a window, so the import is not left waiting for an
    // answer.
    if (OnFinish) OnFinish(String());
    return false;
  }
  S->SetCaption(u"Import settings");
  S->CloseMode = fcm_Free;
  auto* Dlg = new TKivImportSettingsFrame(S->Root, true, true, true);
  Dlg->OnFinish = std::move(OnFinish);
  Dlg->CreateControls(Folders);
  S->ToCenterOf(MainWorkArea());
  S->Show();
  return false;
}

namespace {

bool (*ErrorBoxesShown)() = nullptr;

// An error the program's libraries report without a window of their own (a
// settings import that copied only part, a project from another version):
// always on standard error and in the log, and in a message box when the
// process shows windows (never in a window-less run, which nobody answers).
void ShowKivErrMessage(const String& Caption, const String& Message) {
  // Equal texts are printed once; "Import" and "Failed" become "Import: Failed".
  const String Line = Caption == Message ? Message : Caption + u": " + Message;
  std::fprintf(stderr, "%s\n", WideStringToUTF8(Line).c_str());
  LogOut(Line);
  if (ErrorBoxesShown && ErrorBoxesShown())
    ShowFrameMessageBox(nullptr, Message, Caption, {Lang(u"Common", u"BtnOK", u"OK")}, 0, GetDlgIcon(dit_Error), 0);
}

}  // namespace

// Just fills the hooks and shows nothing itself, so it has to run before the first import or error
// that should use them.
void InstallSettingsImport(bool (*ShowsWindows)()) {
  ImportOlderSettings = [](const String& Target, const String& Version, const String& Beta, TNotifyEvent OnDone) {
    RunSettingsImport(&ShowImportSettingsWindow, Target, Version, Beta, OnDone);
  };
  ErrorBoxesShown = ShowsWindows;
  KivErrMessage = &ShowKivErrMessage;
}
