#include "app/tasks/TaskListMode.h"

#include <cstdio>

#include "app/core/CommandLine.h"
#include "app/core/ProgramBody.h"
#include "app/core/ProgramData.h"
#include "app/tasks/ConverterCore.h"
#include "app/tasks/EncoderProgData.h"
#include "app/tasks/ProcessTaskEncoder.h"
#include "app/tasks/TaskRunner.h"
#include "base/Application.h"
#include "base/ProcessStart.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"

namespace {

void Say(FILE* To, const String& Line) {
  std::fprintf(To, "videoconverter: %s\n", WideStringToUTF8(Line).c_str());
  std::fflush(To);
}

void EndRun() {
  if (App) App->Terminate();
}

}  // namespace

void RunTaskListHeadless() {
  const String Folder = Prog()->TaskFolder();
  if (!FolderExists(Folder)) ForceCreateFolder(Folder);
  {
    TRef<TTaskRunner> Runner = MakeRef<TTaskRunner>(Folder);
    Runner->Run();
  }
  EndRun();
}

void QueueLaunchFiles(const String& TaskID, TStringList* Files) {
  if (!TaskID.empty() || !Files || Files->GetCount() == 0) {
    Say(stderr, u"the converter window is not built yet; give video files to convert them");
    EndRun();
    return;
  }
  TProgramData* P = Prog();
  TRef<TConverterCore> Core = MakeRef<TConverterCore>(P->TaskFolder(), P->DataFolder, P->ResourcesFolder);
  if (!Core->InitPreset()) {
    Say(stderr, u"no output preset could be loaded from " + Core->PresetFolder());
    RunExitCode = 1;
    EndRun();
    return;
  }
  Core->AddNewFilesEx(Files);
  const String Resources = P->ResourcesFolder;
  String Error;
  const bool Queued = Core->Convert(
      [&](const String& ProjectFile, TIniFile* Project, const String& SourceFolder, bool SingleOutput,
          TIniFile* Settings, String& ParamStr) {
        return HostedDefaultEncoderOptions(Resources, ProjectFile, Project, SourceFolder, SingleOutput, Settings,
                                           ParamStr);
      },
      Error);
  if (!Queued) {
    Say(stderr, Error.empty() ? String(u"none of the files exists; nothing was queued") : u"nothing was queued: " + Error);
    RunExitCode = 1;
    EndRun();
    return;
  }
  const String Id = Core->TaskID();
  Say(stdout, u"queued task " + Id);
  Core.Reset();
  if (!RunProcessAndWait || !SelfExecutable || RunProcessAndWait(SelfExecutable(), {u"-TaskListMode"}) < 0)
    Say(stderr, u"the task list could not be started");
  // Exit code 1 unless the task list finished every file of the task (a
  // task list that was already running may still be at it).
  if (MakeRef<TTaskData>(P->TaskFolder(), Id)->GetTotalTaskState() != tsFinished) RunExitCode = 1;
  EndRun();
}

void TakeLaunchFiles(const String& StartFolder) {
  if (!Params || Params->GetCount() < 2) return;
  const String First = Params->GetString(1);
  if (First.empty() || First[0] == u'-') return;
  if (!OpenFiles) OpenFiles = new TStringList;
  for (int32_t I = 1; I < Params->GetCount(); ++I) {
    const String F = Params->GetString(I);
    OpenFiles->Add(IsFullUnixPath(F) ? F : ExpandRelativePath(StartFolder, F));
  }
}

void InstallTaskList() {
  AllocProgData = &AllocEncoderProgData;
  AllocTaskEncoder = &AllocProcessTaskEncoder;
  CreateTaskListWindow = &RunTaskListHeadless;
  CreateConverterWindow = &QueueLaunchFiles;
}
