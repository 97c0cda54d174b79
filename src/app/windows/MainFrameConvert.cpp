// The converter window's conversion: Convert hands the sources over to the
// task list through a task folder, with the encoder options asked in their
// dialog; "-TaskEdit" reads a queued task back into the window.
#include <algorithm>

#include "app/convert/EncoderOptionsFrame.h"
#include "app/core/ProgramData.h"
#include "app/tasks/ConverterCore.h"
#include "app/windows/JXViewerPanel.h"
#include "app/windows/MainFrame.h"
#include "app/windows/TopToolPanel.h"
#include "base/BasicTypes.h"
#include "base/Clock.h"
#include "base/Exception.h"
#include "base/Localization.h"
#include "base/ProcessStart.h"
#include "base/StringList.h"
#include "base/TraceMark.h"
#include "files/FileUtils.h"
#include "files/Log.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/services/FrameMessageBox.h"

void TMainFrame::DoBtnConvert(TRefObject*) {
  // A Convert that succeeded is closing the window.
  if (!FCore || FCloseTick != 0) return;
  TraceMark("convert clicked");
  // The preview holds still while the options are asked and the task is
  // written: a playing show would go on behind the modal dialog. It stands
  // still before the dialog is made, where the engine stopped; nothing
  // resumes it, and a preview built meanwhile opens paused there as well.
  if (FViewerPanel) FViewerPanel->Hold();
  // The presets come on first need when the window has none yet.
  if (!FCore->CurrentPreset) FCore->InitPreset();
  // A custom size still in its box, odd, is made even where the user sees
  // it before the task takes it.
  if (GetGlobalAspectValue() == u"Custom") FTopBar->EvenCustomSizes();
  TRef<TStringList> Files = MakeRef<TStringList>();
  FCore->GetFileList(Files.Get());
  const String Resources = AddPathDelimiter(Prog()->ResourcesFolder);
  // Outputs must not go into a folder of this made-up path.
  const String WorkPath = AddPathDelimiter(GUID2Str(CreateGUID())) + GUID2Str(CreateGUID()) + u"kiv";
  const String Caption = Prog()->ProductName();
  String Error;
  // Outputs queued tasks will write are taken: the dialog proposes another.
  TRef<TStringList> Held = MakeRef<TStringList>();
  QueuedTaskOutputs(Prog()->TaskFolder(), Held.Get(), FTaskId);
  const bool Written = FCore->Convert(
      [&](const String& ProjectFile, TIniFile* Project, const String& SourceFolder, bool SingleOutput,
          TIniFile* Settings, String& ParamStr) {
        TEncoderOptionsArgs A;
        A.Owner = FormServices;
        A.OutputType = vot_HD;
        A.ProjectFile = ProjectFile;
        A.SourceFolder = SourceFolder;
        A.SettingFolder = Resources;
        A.WorkPath = WorkPath;
        A.Caption = Caption;
        A.MotionBlurAllowed = true;
        A.Project = Project;
        A.Settings = Settings;
        A.Hosted = true;
        A.SingleFile = SingleOutput;
        A.Sources = Files.Get();
        A.HeldOutputs = Held.Get();
        return CreateEncoderOptions(A, ParamStr);
      },
      Error);
  if (!Written) {
    // A cancel says nothing; a failure, or files that could not be
    // converted, say why and the window stays as it was.
    for (const String& Line : FCore->Refused) Error += (Error.empty() ? String() : String(u"\r")) + Line;
    if (!Error.empty())
      ShowFrameMessageBox(FormServices, Error, Caption, {Lang(u"Common", u"BtnOK", u"OK")}, 0, GetDlgIcon(dit_Error),
                          0);
    return;
  }
  TraceMark("task written");
  if (!FCore->Refused.empty()) {
    // The others convert; the files left out are named before the window goes.
    String Text = Lang(u"Messages", u"FilesNotConverted", u"These files cannot be converted:") + u"\r";
    for (const String& Line : FCore->Refused) Text += u"\r" + Line;
    ShowFrameMessageBox(FormServices, Text, Caption, {Lang(u"Common", u"BtnOK", u"OK")}, 0, GetDlgIcon(dit_Error), 0);
  }
  DoBtnShowTaks(nullptr);
  TraceMark("task list started");
  FCloseTick = std::max<uint32_t>(1, TimeGetTime());
  SetPulse();
}

void TMainFrame::DoBtnShowTaks(TRefObject*) {
  if (!StartProcess || !SelfExecutable) return;
  try {
    if (!StartProcess(SelfExecutable(), {u"-TaskListMode"}) && Log) Log->Str(u"the task list could not be started");
  } catch (const Exception& E) {
    if (Log) Log->Str(u"the task list could not be started: " + E.Message());
  }
}

void TMainFrame::LoadTask(const String& TaskId) {
  if (!FCore) return;
  int32_t Missing = 0;
  if (!FCore->LoadTask(TaskId, Missing)) return;
  FTaskId = TaskId;
  // The one-output box shows the task's mode, so that a new Convert keeps it.
  BeginUpdate();
  FTopBar->CheckBoxUnit->SetChecked(FCore->BuilderMode == bmAll2One);
  // The top bar shows the task's resolution, so that a save keeps it.
  FTopBar->ShowResolution(FCore->GlobalResolution);
  EndUpdate();
  AfterChangeFileList();
  if (Missing > 0)
    ShowFrameMessageBox(FormServices, Lang(u"Messages", u"TaskFilesRemoved", u"?TaskFilesRemoved?"),
                        Prog()->ProductName(), {Lang(u"Common", u"BtnOK", String())}, 0,
                        GetDlgIcon(dit_Information), 0);
  FTaskEdit = true;
}
