#include "app/windows/ConverterWindow.h"

#include <utility>

#include "app/core/CommandLine.h"
#include "app/core/ProgramBody.h"
#include "app/core/ProgramData.h"
#include "app/tasks/TaskData.h"
#include "app/windows/FormDump.h"
#include "app/windows/MainFrame.h"
#include "app/windows/TaskListWindow.h"
#include "app/windows/Translator.h"
#include "base/Application.h"
#include "base/Localization.h"
#include "base/OpenFiles.h"
#include "base/StringList.h"
#include "base/TraceMark.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/services/FrameMessageBox.h"

TConverterPlatform ConverterPlatform;
String ProductWebsite;

namespace {

void (*PreviousConverterHook)(const String& TaskID, TStringList* HandedOverFiles) = nullptr;
TMainFrame* CurrentWindow = nullptr;

// Forgets the window when it goes.
class TConverterWindowWatch : public TEventHandler {
public:
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject*) override {
    if (EventID == CTRL_EVENT_DESTROY && Sender == CurrentWindow) {
      CurrentWindow = nullptr;
      OnOpenFileCallback = {};
      StopFormDump();
    }
  }
};

void OnHandedOver(void*, const String& FileName) {
  if (CurrentWindow) CurrentWindow->DoSystemFileOpen(FileName);
}

// A task that cannot be edited is said in a box instead of a window, and the
// run ends failed: a converter window without the task would look like the
// edit (an empty list, or another task's values), and a save there would
// make a new task or be lost.
void RefuseTaskEdit(const String& Text, const String& CaptionKey, const String& Caption, TDlgIconType Icon) {
  StartFormDump(ConverterPlatform.WindowId);
  ShowFrameMessageBox(nullptr, Text, Lang(u"Messages", CaptionKey, Caption), {Lang(u"Common", u"BtnOK", u"OK")}, 0,
                      GetDlgIcon(Icon), 0);
  StopFormDump();
  RunExitCode = 1;
  if (App) App->Terminate();
}

void CreateWindowOrQueue(const String& TaskID, TStringList* Files) {
  if (!ConverterPlatform.ShowsWindows || !ConverterPlatform.ShowsWindows()) {
    if (PreviousConverterHook) PreviousConverterHook(TaskID, Files);
    return;
  }
  const bool TaskEdit = Params && Params->GetCount() > 1 && Params->GetString(1) == u"-TaskEdit";
  if (TaskEdit && !TaskEditRefusal.empty()) {
    RefuseTaskEdit(Lang(u"Messages", u"TaskEditMissing", u"This task cannot be edited: it does not exist.") +
                       u"\r" + TaskEditRefusal,
                   u"Caption_Error", u"Error", dit_Error);
    return;
  }
  // The task being encoded is refused as the task list's edit button
  // refuses it.
  if (TaskEdit && !TaskID.empty() && TaskBeingEncoded(Prog()->DataFolder, Prog()->TaskFolder(), TaskID)) {
    RefuseTaskEdit(TaskRunningEditText(), u"Caption_Info", u"Information", dit_Information);
    return;
  }
  ShowConverterWindow(TaskID, Files);
}

}  // namespace

void InstallConverterWindow(const TConverterPlatform& Platform) {
  ConverterPlatform = Platform;
  InstallTranslator();
  if (CreateConverterWindow == &CreateWindowOrQueue) return;
  PreviousConverterHook = CreateConverterWindow;
  CreateConverterWindow = &CreateWindowOrQueue;
}

TMainFrame* ShowConverterWindow(const String& TaskID, TStringList* Files) {
  TFormServices* S = AllocFrameForm(ffs_Sizeable, true);
  if (!S) return nullptr;
  auto* W = new TMainFrame(S, TaskID);
  CurrentWindow = W;
  auto* Watch = new TConverterWindowWatch;
  W->GetTags()->Add(Watch);  // the window's to free
  W->GetEvents()->Add(CTRL_EVENT_DESTROY, Watch);
  if (Files && Files->GetCount() > 0) W->AddNewFilesEx(Files);
  // The files named at start that are no videos are said in the window too.
  for (const String& Line : std::exchange(RefusedNamedFiles, {})) W->NoteRefusedFile(Line);
  OnOpenFileCallback.Data = nullptr;
  OnOpenFileCallback.Code = &OnHandedOver;
  S->Show();
  TraceMark("converter shown");
  W->RememberPlacement();
  StartFormDump(ConverterPlatform.WindowId);
  return W;
}

TMainFrame* GetConverterWindow() { return CurrentWindow; }
