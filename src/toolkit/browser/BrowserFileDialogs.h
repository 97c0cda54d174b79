#pragma once
// The file dialog objects of this platform: each runs the toolkit's own
// dialog (TFileDialogFrame: folder tree, file list, name edit, file type
// choice) modally over the dialog's form services. InstallBrowserFileDialogs
// fills ALLOCOPENDIALOG, ALLOCSAVEDIALOG and ALLOCFOLDERDIALOG with them.
//
// The open dialog starts in InitialDir (else the folder of FileName) with
// FileName's name in the edit and chooses one file, or several with
// odo_AllowMultipleFiles; the save dialog starts in FileName's folder (else
// InitialDir) with its name, adds the chosen type's extension (else
// DefaultExt) to a name without one and asks before replacing a file; the
// folder dialog starts in Folder and lists folders only. Cancelling leaves
// the fields as they were.
#include "toolkit/services/FrameFormFolderDialog.h"
#include "toolkit/services/FrameFormOpenDialog.h"
#include "toolkit/services/FrameFormSaveDialog.h"

class TBrowserOpenDialog : public TFrameFormOpenDialog {
public:
  using TFrameFormOpenDialog::TFrameFormOpenDialog;

protected:
  bool DoExecute(TFrameControl* AOwner) override;
};

class TBrowserSaveDialog : public TFrameFormSaveDialog {
public:
  using TFrameFormSaveDialog::TFrameFormSaveDialog;

protected:
  bool DoExecute(TFrameControl* AOwner) override;
};

class TBrowserFolderDialog : public TFrameFormFolderDialog {
public:
  using TFrameFormFolderDialog::TFrameFormFolderDialog;

protected:
  bool DoExecute(TFrameControl* AOwner) override;
};

void InstallBrowserFileDialogs();
