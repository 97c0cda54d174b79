#include "app/windows/ConverterWindow.h"

#include <utility>

#include "app/core/ProgramBody.h"
#include "app/windows/FormDump.h"
#include "app/windows/MainFrame.h"
#include "app/windows/Translator.h"
#include "base/OpenFiles.h"
#include "base/StringList.h"
#include "base/TraceMark.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/core/ControlEvents.h"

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

void CreateWindowOrQueue(const String& TaskID, TStringList* Files) {
  if (!ConverterPlatform.ShowsWindows || !ConverterPlatform.ShowsWindows()) {
    if (PreviousConverterHook) PreviousConverterHook(TaskID, Files);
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
