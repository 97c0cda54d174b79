/*
 * Implements the open, save and folder dialogs on top of one shared chooser window. Each DoExecute
 * works out a start folder and name, calls RunPlainChooser and stores the path only when it is not
 * empty, so an empty string stands for both a cancelled and an uncreated chooser.
 * InstallPlainFileDialogs makes these classes the ones the allocator variables create.
 */
#include "toolkit/services/PlainFileDialogs.h"

#include "base/Localization.h"
#include "base/StringList.h"
#include "files/FileUtils.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/services/FileChooserFrame.h"

namespace {
const char16_t* const PlainDialogLngSection = u"CommonDialogs";

// Runs a chooser over the dialog's form services; the chosen path, or empty
// when cancelled.
String RunPlainChooser(TFormServices* Owner, TFileChooserMode Mode, const String& Caption, const String& Folder,
                       const String& Name, const String& Filter, const String& DefaultExt) {
  TFileChooserFrame* F = AllocFileChooser(Mode, Caption, Folder, Name, Filter);
  if (!F) return String();
  TFormServices* S = F->FormServices;
  // The chooser's fields are read after Execute returns, so closing may only hide the window.
  // Chosen is copied into R before S->Free.
  S->CloseMode = fcm_Hide;
  F->DefaultExt = DefaultExt;
  const String R = F->Execute(Owner) ? F->Chosen : String();
  S->Free();
  return R;
}

TFrameFormOpenDialog* AllocPlainOpenDialog(TFormServices* Services) {
  return new TPlainOpenDialog(Services, Services ? Services->Root : nullptr);
}
TFrameFormSaveDialog* AllocPlainSaveDialog(TFormServices* Services) {
  return new TPlainSaveDialog(Services, Services ? Services->Root : nullptr);
}
TFrameFormFolderDialog* AllocPlainFolderDialog(TFormServices* Services) {
  return new TPlainFolderDialog(Services, Services ? Services->Root : nullptr);
}
}  // namespace

bool TPlainOpenDialog::DoExecute(TFrameControl*) {
  // InitialDir wins over the folder of FileName here; the save dialog prefers them the other way
  // round.
  const String Start = !InitialDir.empty() ? InitialDir : ExtractFilePath(FileName, false);
  const String Path = RunPlainChooser(FormServices, fch_Open, Lang(PlainDialogLngSection, u"OpenCaption", u"Open"),
                                      Start, ExtractFileName(FileName), Filter, String());
  if (Path.empty()) return false;
  // The choice goes into Files, and FileName keeps its old value.
  Files->Add(Path);
  return true;
}

bool TPlainSaveDialog::DoExecute(TFrameControl*) {
  const String Folder = ExtractFilePath(FileName, false);
  const String Path =
      RunPlainChooser(FormServices, fch_Save, Lang(PlainDialogLngSection, u"SaveCaption", u"Save"),
                      Folder.empty() ? InitialDir : Folder, ExtractFileName(FileName), Filter, DefaultExt);
  if (Path.empty()) return false;
  FileName = Path;
  return true;
}

bool TPlainFolderDialog::DoExecute(TFrameControl*) {
  // A folder choice needs no name, filter or extension, hence the three empty strings.
  const String Path = RunPlainChooser(FormServices, fch_Folder,
                                      Lang(PlainDialogLngSection, u"FolderCaption", u"Choose a folder"), Folder,
                                      String(), String(), String());
  if (Path.empty()) return false;
  Folder = Path;
  return true;
}

// Overwrites whatever allocators were set before, so the last installer called decides which
// dialogs are created.
void InstallPlainFileDialogs() {
  ALLOCOPENDIALOG = &AllocPlainOpenDialog;
  ALLOCSAVEDIALOG = &AllocPlainSaveDialog;
  ALLOCFOLDERDIALOG = &AllocPlainFolderDialog;
}
