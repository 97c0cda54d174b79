/*
 * Serves open, save and folder requests with one shared dialog frame. Each DoExecute copies its
 * object's fields into a TBrowserRun; RunBrowserDialog builds, shows and frees the frame and
 * returns the chosen paths, which DoExecute writes back into the object. An empty result means
 * that nothing was chosen and makes DoExecute return false. The allocation hooks produce these
 * classes once InstallBrowserFileDialogs has run.
 */
#include "toolkit/browser/BrowserFileDialogs.h"

#include "base/Localization.h"
#include "base/StringList.h"
#include "files/FileUtils.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/browser/FileDialogFilePane.h"
#include "toolkit/browser/FileDialogFrame.h"

namespace {
const char16_t* const BrowserDialogLngSection = u"CommonDialogs";

struct TBrowserRun {
  TFileDialogMode Mode = fdm_Open;
  String Caption, Folder, Name, Filter, DefaultExt;
  bool MultiSelect = false;
};

// Runs a dialog over the owner's form services; the chosen paths, none when
// cancelled.
std::vector<String> RunBrowserDialog(TFormServices* Owner, const TBrowserRun& Run) {
  TFileDialogFrame* F = AllocFileDialogFrame(Run.Mode, Run.Caption, Run.Folder, Run.Name, Run.Filter);
  if (!F) return {};
  TFormServices* S = F->FormServices;
  // A form that only hides on closing still exists when Execute returns, so Chosen can be copied
  // before S->Free. F must not be used after that call.
  S->CloseMode = fcm_Hide;
  F->DefaultExt = Run.DefaultExt;
  F->MultiSelect = Run.MultiSelect;
  F->Pane->SetMultiSelect(Run.MultiSelect);
  std::vector<String> R;
  if (F->Execute(Owner)) R = F->Chosen;
  S->Free();
  return R;
}

TFrameFormOpenDialog* AllocBrowserOpenDialog(TFormServices* Services) {
  // Without services the dialog gets a null parent; Root is not read through a null pointer.
  return new TBrowserOpenDialog(Services, Services ? Services->Root : nullptr);
}
TFrameFormSaveDialog* AllocBrowserSaveDialog(TFormServices* Services) {
  return new TBrowserSaveDialog(Services, Services ? Services->Root : nullptr);
}
TFrameFormFolderDialog* AllocBrowserFolderDialog(TFormServices* Services) {
  return new TBrowserFolderDialog(Services, Services ? Services->Root : nullptr);
}
}  // namespace

bool TBrowserOpenDialog::DoExecute(TFrameControl*) {
  TBrowserRun Run;
  Run.Mode = fdm_Open;
  Run.Caption = Lang(BrowserDialogLngSection, u"OpenCaption", u"Open");
  Run.Folder = !InitialDir.empty() ? InitialDir : ExtractFilePath(FileName, false);
  Run.Name = ExtractFileName(FileName);
  Run.Filter = Filter;
  // odo_AllowMultipleFiles is a bit position, not a mask, hence the shift.
  Run.MultiSelect = (Options & (1u << odo_AllowMultipleFiles)) != 0;
  const std::vector<String> Paths = RunBrowserDialog(FormServices, Run);
  for (const String& P : Paths) Files->Add(P);
  return !Paths.empty();
}

bool TBrowserSaveDialog::DoExecute(TFrameControl*) {
  TBrowserRun Run;
  Run.Mode = fdm_Save;
  Run.Caption = Lang(BrowserDialogLngSection, u"SaveCaption", u"Save");
  const String Folder = ExtractFilePath(FileName, false);
  Run.Folder = Folder.empty() ? InitialDir : Folder;
  Run.Name = ExtractFileName(FileName);
  Run.Filter = Filter;
  Run.DefaultExt = DefaultExt;
  const std::vector<String> Paths = RunBrowserDialog(FormServices, Run);
  if (Paths.empty()) return false;
  // Save mode accepts exactly one path, so the first is the whole answer.
  FileName = Paths[0];
  return true;
}

bool TBrowserFolderDialog::DoExecute(TFrameControl*) {
  TBrowserRun Run;
  Run.Mode = fdm_Folder;
  Run.Caption = Lang(BrowserDialogLngSection, u"FolderCaption", u"Choose a folder");
  Run.Folder = Folder;
  const std::vector<String> Paths = RunBrowserDialog(FormServices, Run);
  if (Paths.empty()) return false;
  Folder = Paths[0];
  return true;
}

void InstallBrowserFileDialogs() {
  ALLOCOPENDIALOG = &AllocBrowserOpenDialog;
  ALLOCSAVEDIALOG = &AllocBrowserSaveDialog;
  ALLOCFOLDERDIALOG = &AllocBrowserFolderDialog;
}
