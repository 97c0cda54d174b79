#include "app/tasks/TaskListMode.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <vector>

#include "app/core/CommandLine.h"
#include "app/core/CommandLineAnswers.h"
#include "app/core/EncoderParamStr.h"
#include "app/core/MarkerFile.h"
#include "app/core/ProgramBody.h"
#include "app/core/ProgramData.h"
#include "app/tasks/ConverterCore.h"
#include "app/tasks/EncoderProgData.h"
#include "app/tasks/TaskConsole.h"
#include "app/tasks/ProcessTaskEncoder.h"
#include "app/tasks/TaskData.h"
#include "app/tasks/TaskRunner.h"
#include "base/Application.h"
#include "base/OpenFiles.h"
#include "base/Clock.h"
#include "base/Threads.h"
#include "base/ProcessStart.h"
#include "base/StrUtils.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/Log.h"
#include "media/encode/PartialOutputGuard.h"
#include "media/ffmpeg/FFmpegLog.h"

namespace {

void Say(FILE* To, const String& Line) {
  // The lines name the user's files: a control character in a name is shown,
  // never sent to the terminal, and a name of megabytes is cut in its middle
  // as the log cuts it.
  std::fprintf(To, "videoconverter: %s\n", StringToSysPath(LogFileLineText(Line)).c_str());
  std::fflush(To);
}

// Files left out said one a line up to this many; the rest are counted (a
// run naming thousands of missing files says a screenful, not thousands).
constexpr size_t LeftOutFilesSaid = 10;

void SayLeftOut(const std::vector<String>& Lines) {
  for (size_t I = 0; I < Lines.size(); ++I) {
    if (I < LeftOutFilesSaid) Say(stderr, Lines[I]);
    LogOut(Lines[I]);
  }
  if (Lines.size() > LeftOutFilesSaid)
    Say(stderr, u"... and " + Int64ToStr(int64_t(Lines.size() - LeftOutFilesSaid)) + u" more files left out; the "
                u"program log names each: " + ProgramLogFile());
}

// "1 file", "2 files".
String CountedFiles(int32_t Count) { return IntToStr(Count) + (Count == 1 ? u" file" : u" files"); }

void EndRun() {
  if (App) App->Terminate();
}

}  // namespace

void RunTaskListHeadless() {
  // Failures of single files are the runner's (each file is skipped with its
  // reason); anything that escapes the run ends it, said, with exit code 1.
  try {
    const String Folder = Prog()->TaskFolder();
    if (!FolderExists(Folder) && !ForceCreateFolder(Folder))
      throw ETaskError(u"the task folder " + Folder + u" cannot be made");
    TRef<TTaskConsole> Console = MakeRef<TTaskConsole>(stdout, isatty(fileno(stdout)) != 0, VerboseRun(), stderr);
    TRef<TTaskRunner> Runner = MakeRef<TTaskRunner>(Folder);
    Runner->OutputMarkerFolder = OutputMarkerFolder(Prog()->DataFolder);
    // What encodes killed with an earlier list left half-written goes.
    (void)SweepStalePartialOutputs(Runner->OutputMarkerFolder);
    RemovePartialOutputOnTerm();
    Console->Attach(Runner.Get());
    Runner->Run();
    // A file not converted fails the run, as a conversion named on the
    // command line does.
    if (Runner->SkipCount > 0) RunExitCode = 1;
  } catch (const Exception& E) {
    Say(stderr, u"the task list failed: " + E.Message());
    RunExitCode = 1;
  } catch (const std::exception& E) {
    Say(stderr, u"the task list failed: " + UTF8ToWideString(E.what()));
    RunExitCode = 1;
  } catch (...) {
    Say(stderr, u"the task list failed");
    RunExitCode = 1;
  }
  EndRun();
}

void QueueLaunchFiles(const String& TaskID, TStringList* Files) {
  if (!TaskID.empty() || !Files || Files->GetCount() == 0) {
    // Files were named and none was a video: said already, the run failed.
    if (RunExitCode != ExitOK) {
      EndRun();
      return;
    }
    // Without windows only named files can be converted.
    if (Params && Params->GetCount() > 1 && Params->GetString(1) == u"-TaskEdit")
      Say(stderr, u"-TaskEdit edits a task in the converter window, and this process shows no window "
                  u"(no display, or VC_HEADLESS=1)");
    std::fputs(ProgramUsage, stderr);
    std::fflush(stderr);
    RunExitCode = ExitUsage;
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
  // The outputs other queued tasks will write are not free.
  TRef<TStringList> Held = MakeRef<TStringList>();
  QueuedTaskOutputs(P->TaskFolder(), Held.Get());
  const bool Queued = Core->Convert(
      [&](const String& ProjectFile, TIniFile* Project, const String& SourceFolder, bool SingleOutput,
          TIniFile* Settings, String& ParamStr) {
        return HostedDefaultEncoderOptions(Resources, ProjectFile, Project, SourceFolder, SingleOutput, Settings,
                                           ParamStr, Held.Get());
      },
      Error);
  // Each file left out is named with its reason, and the run ends failed.
  for (const String& Line : Core->Notes) Say(stderr, Line);
  SayLeftOut(Core->Refused);
  if (!Core->Refused.empty()) RunExitCode = 1;
  if (!Queued) {
    Say(stderr, Error.empty() ? String(u"nothing was queued") : u"nothing was queued: " + Error);
    RunExitCode = 1;
    EndRun();
    return;
  }
  const String Id = Core->TaskID();
  Say(stdout, u"queued " + CountedFiles(MakeRef<TTaskData>(P->TaskFolder(), Id)->GetFilesCount()) + u" as task " + Id);
  Core.Reset();
  const TTaskState State = RunTaskList(P->TaskFolder(), AddPathDelimiter(P->DataFolder) + u"task.run", Id);
  if (State == tsQueue) Say(stderr, u"the task " + Id + u" is still queued");
  // Exit code 1 unless the task list finished every file of the task.
  if (State != tsFinished) RunExitCode = 1;
  EndRun();
}

int64_t TaskListWaitMs = int64_t(12) * 3600 * 1000;

TTaskState RunTaskList(const String& TaskFolder, const String& Marker, const String& TaskId) {
  auto State = [&] { return MakeRef<TTaskData>(TaskFolder, TaskId)->GetTotalTaskState(); };
  if (!RunProcessToEnd || !SelfExecutable) {
    Say(stderr, u"the task list could not be started");
    return State();
  }
  std::vector<String> Args = {u"-TaskListMode"};
  if (VerboseRun()) Args.push_back(u"-v");
  const int64_t Deadline = TimeGetTimeEx() + TaskListWaitMs;
  bool Said = false;
  int32_t Unheld = 0;
  for (;;) {
    const TProcessEnd End = RunProcessToEnd(SelfExecutable(), Args);
    // Exit code 1: a file was skipped (said by the list), or the list said
    // why it failed; the task's state tells which.
    if (!End.Started || End.Signal != 0 || (End.ExitCode != 0 && End.ExitCode != 1)) {
      // It may have ended half-way: the task's state says what is done.
      Say(stderr, u"the task list " + ProcessEndText(End));
      return State();
    }
    TTaskState Now = State();
    if (Now != tsQueue) return Now;
    if (!IsMarkerHeld(Marker)) {
      // The list ran and left the task queued (it is being edited), or the
      // list that held the marker ended just now: one more run, no more.
      if (++Unheld >= 2) return Now;
      continue;
    }
    Unheld = 0;
    if (!Said) {
      Say(stdout, u"a task list is running: the task is queued there");
      Said = true;
    }
    while (Now == tsQueue && IsMarkerHeld(Marker) && TimeGetTimeEx() < Deadline) {
      Sleep(TaskListPollMs);
      Now = State();
    }
    // Still queued with the marker free: that list ended without the task,
    // so the list is run here.
    if (Now != tsQueue || TimeGetTimeEx() >= Deadline) return Now;
  }
}

bool VerboseRun() { return Commands && Commands->FindCommand(u"v"); }

void TakeLaunchFiles(const String& StartFolder) {
  if (!Params || Params->GetCount() < 2) return;
  // The encoder parameter string's files, typed relative to where the
  // command was given, stay those files once the program has moved to its
  // own folder.
  if (Params->GetString(1) == u"-encoder" && Params->GetCount() > 2) {
    Params->SetString(2, ParamStrWithFullNames(Params->GetString(2), StartFolder));
    return;
  }
  // The switch "-v" may stand anywhere among the files; after "--" every
  // word is a file.
  int32_t First = 1;
  while (First < Params->GetCount() && Params->GetString(First) == VerboseSwitch) ++First;
  if (First >= Params->GetCount()) return;
  const String Head = Params->GetString(First);
  if (Head.empty() || (Head[0] == u'-' && Head != u"--")) return;
  bool FilesOnly = false;
  for (int32_t I = First; I < Params->GetCount(); ++I) {
    const String F = Params->GetString(I);
    if (!FilesOnly && F == VerboseSwitch) continue;
    if (!FilesOnly && F == u"--") {
      FilesOnly = true;
      continue;
    }
    HandOverOpenFile(IsFullUnixPath(F) ? F : ExpandRelativePath(StartFolder, F));
  }
}

void SetUpConsole() {
  const String Mode = Params && Params->GetCount() > 1 ? Params->GetString(1) : String();
  // An encoder a task list started ("-parent") writes to that list, which
  // files every line in the task's log: it keeps them all on its output.
  if (Mode == u"-encoder" && Commands && Commands->FindCommand(u"parent")) return;
  // Elsewhere standard output is the user's console: the program's
  // diagnostics (library loading, its name, the sound device) go to the
  // program's log, and to the console too with "-v". A conversion's console
  // keeps its own few lines.
  if (!VerboseRun()) StdDebugQuiet = true;
  // FFmpeg's own lines about a file ("moov atom not found") belong to the
  // log as well: the console names the file and its reason once.
  FFmpegLineOut = VerboseRun() ? static_cast<void (*)(const String&)>(&StdDebugOut) : &LogOut;
}

void InstallTaskList() {
  AllocProgData = &AllocEncoderProgData;
  AllocTaskEncoder = &AllocProcessTaskEncoder;
  CreateTaskListWindow = &RunTaskListHeadless;
  CreateConverterWindow = &QueueLaunchFiles;
}
