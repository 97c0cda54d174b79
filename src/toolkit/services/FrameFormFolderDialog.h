#pragma once
// The platform-neutral dialog for choosing a folder, obtained through
// ALLOCFOLDERDIALOG (nil until the platform's dialogs fill it). The
// platform's class supplies DoExecute, which writes Folder on success.
#include "base/RefObject.h"
#include "base/Types.h"

class TFormServices;
class TFrameControl;

class TFrameFormFolderDialog : public TRefObject {
public:
  TFrameFormFolderDialog(TFormServices* AFormServices, TFrameControl* AOwner)
      : FormServices(AFormServices), Owner(AOwner) {}

  TFormServices* FormServices = nullptr;
  TFrameControl* Owner = nullptr;
  String Folder;  // shown first; the chosen folder after a run

  bool Execute() { return DoExecute(Owner); }

protected:
  virtual bool DoExecute(TFrameControl* AOwner) = 0;
};

using TAllocFolderDialog = TFrameFormFolderDialog* (*)(TFormServices* Services);
extern TAllocFolderDialog ALLOCFOLDERDIALOG;
