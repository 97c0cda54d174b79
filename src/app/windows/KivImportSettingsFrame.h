#pragma once
// The dialog of the settings import: which older version's settings to
// bring along, a drop-down of the folders' names over OK and Cancel. It is
// not modal: the form frees itself when closed, and when the dialog frame
// goes the finish procedure learns the chosen folder (empty after Cancel or
// any other closing).
#include <cstdint>

#include "app/core/KivImportSettings.h"
#include "base/Types.h"
#include "toolkit/services/FrameDialogForm.h"

class TComboProp;
class TFrameOptionsList;
class TOptionsProp;
class TStringList;

class TKivImportSettingsFrame : public TFrameDialogForm {
public:
  using TFrameDialogForm::TFrameDialogForm;

  TFrameOptionsList* Options = nullptr;
  TComboProp* Choice = nullptr;
  TFrameButton* OkBtn = nullptr;
  TFrameButton* CancelBtn = nullptr;
  TStringList* Folders = nullptr;  // owned; full paths
  String ChosenFolder;
  TImportFinishProc OnFinish;

  // The rows over the folder names of AFolders (copied), starting on the last.
  void CreateControls(TStringList* AFolders);
  // The texts of the language: the caption, the line, the buttons.
  void Localize();
  // Format 1 columns 0, 113; format 2 columns 0, 113, 200, 220, 285, 300, 365.
  void SetFormat();
  // The content 350 design pixels wide, as high as the option list.
  void LayoutBox();
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;

protected:
  void Dispose() override;
};

// Shows the dialog centred on the screen; returns false at once (the choice
// arrives through OnFinish).
bool ShowImportSettingsWindow(TStringList* Folders, TImportFinishProc OnFinish);
// Makes the settings import offer older versions through this dialog, and
// fills KivErrMessage (the error report the import and the project loader
// promise): the line on standard error and in the log, and a message box
// when ShowsWindows (nil: never) says the process shows windows.
void InstallSettingsImport(bool (*ShowsWindows)() = nullptr);
