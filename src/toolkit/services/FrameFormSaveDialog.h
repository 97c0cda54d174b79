#pragma once
// The platform-neutral dialog for choosing a file to save to, obtained
// through ALLOCSAVEDIALOG (nil until the platform's dialogs fill it). The
// platform's class supplies DoExecute, which writes FileName on success.
#include <cstdint>

#include "base/RefObject.h"
#include "base/Types.h"

class TFormServices;
class TFrameControl;

enum TSaveDialogOption : uint8_t { sdo_PromptOverwrite };
using TSaveDialogOptions = uint8_t;  // bit n for option n

class TFrameFormSaveDialog : public TRefObject {
public:
  TFrameFormSaveDialog(TFormServices* AFormServices, TFrameControl* AOwner)
      : FormServices(AFormServices), Owner(AOwner) {}

  TFormServices* FormServices = nullptr;
  TFrameControl* Owner = nullptr;
  String FileName;  // the proposed path or name; the chosen path after a run
  TSaveDialogOptions Options = 0;
  String Filter;
  String InitialDir;  // shown first when FileName has no folder part
  String DefaultExt;  // added, without the dot, to a chosen name that has none

  bool Execute() { return DoExecute(Owner); }

protected:
  virtual bool DoExecute(TFrameControl* AOwner) = 0;
};

using TAllocSaveDialog = TFrameFormSaveDialog* (*)(TFormServices* Services);
extern TAllocSaveDialog ALLOCSAVEDIALOG;
