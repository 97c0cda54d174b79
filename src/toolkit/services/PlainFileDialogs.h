#pragma once
// The file dialog objects of a platform without native panels: each runs
// the toolkit's plain chooser (TFileChooserFrame) modally over the dialog's
// form services. InstallPlainFileDialogs fills ALLOCOPENDIALOG,
// ALLOCSAVEDIALOG and ALLOCFOLDERDIALOG with them.
//
// The open dialog starts in InitialDir (else the folder of FileName) with
// FileName's name in the edit and chooses one file; the save dialog starts
// in FileName's folder (else InitialDir) with its name, adds DefaultExt to
// a name without extension and asks before replacing a file; the folder
// dialog starts in Folder. Cancelling leaves the fields as they were.
#include "toolkit/services/FrameFormFolderDialog.h"
#include "toolkit/services/FrameFormOpenDialog.h"
#include "toolkit/services/FrameFormSaveDialog.h"

class TPlainOpenDialog : public TFrameFormOpenDialog {
public:
  using TFrameFormOpenDialog::TFrameFormOpenDialog;

protected:
  bool DoExecute(TFrameControl* AOwner) override;
};

class TPlainSaveDialog : public TFrameFormSaveDialog {
public:
  using TFrameFormSaveDialog::TFrameFormSaveDialog;

protected:
  bool DoExecute(TFrameControl* AOwner) override;
};

class TPlainFolderDialog : public TFrameFormFolderDialog {
public:
  using TFrameFormFolderDialog::TFrameFormFolderDialog;

protected:
  bool DoExecute(TFrameControl* AOwner) override;
};

void InstallPlainFileDialogs();
