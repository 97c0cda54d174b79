#pragma once
// The platform-neutral dialog for choosing files to open. Callers obtain one
// through ALLOCOPENDIALOG (filled by the platform's dialogs; nil until
// then), set its fields, call Execute, read Files or FileName and free it.
// The platform's class supplies DoExecute.
#include <cstdint>

#include "base/RefObject.h"
#include "base/Types.h"

class TFormServices;
class TFrameControl;
class TStringList;

enum TOpenDialogOption : uint8_t { odo_AllowMultipleFiles };
using TOpenDialogOptions = uint8_t;  // bit n for option n

class TFrameFormOpenDialog : public TRefObject {
public:
  TFrameFormOpenDialog(TFormServices* AFormServices, TFrameControl* AOwner);

  TFormServices* FormServices = nullptr;
  TFrameControl* Owner = nullptr;  // the control the dialog runs over
  TStringList* Files = nullptr;    // owned; the chosen files, emptied at each run
  TOpenDialogOptions Options = 0;
  String FileName;    // the first chosen file after a run, else empty
  String InitialDir;
  // Pairs of a description and a ";"-separated mask list, all "|"-separated.
  String Filter;
  int32_t FilterIndex = 0;  // kept for callers; no operation reads it

  // True when the platform's choice was confirmed with at least one file.
  bool Execute();

protected:
  // Shows the modal choice and fills Files; whether the user confirmed.
  virtual bool DoExecute(TFrameControl* AOwner) = 0;
  void Dispose() override;
};

using TAllocOpenDialog = TFrameFormOpenDialog* (*)(TFormServices* Services);
extern TAllocOpenDialog ALLOCOPENDIALOG;
