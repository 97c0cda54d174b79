#include "app/encoder/EncoderMode.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "app/core/CommandLine.h"
#include "app/core/MarkerFile.h"
#include "app/core/ProgramBody.h"
#include "app/core/ProgramData.h"
#include "app/encoder/EncodingJob.h"
#include "base/Application.h"
#include "base/ProcessStart.h"
#include "base/StrUtils.h"
#include "base/Threads.h"
#include "base/Timers.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/Log.h"
#include "media/encode/KivEncoder.h"
#include "media/encode/PartialOutputGuard.h"

namespace {

void Out(const String& Line) {
  // The lines name the output and the project's files: their control
  // characters are shown escaped, never sent to the terminal.
  std::fprintf(stdout, "%s\n", StringToSysPath(EscapeControlChars(Line)).c_str());
  std::fflush(stdout);
}

TEncoderModeRunner* Runner = nullptr;

void EndProgram(TEncoderModeRunner* Sender) {
  // The output is complete and in place (or the encode failed): that is the
  // run's result, however long the shutdown then takes.
  SettleRunExitCode(Sender->ExitCode());
  // The runner stays until the process ends: this may run inside its tick.
  if (App) App->Terminate();
}

// An encode started for a task list ("-parent <id>") ends with it: nobody
// would read its progress, and a new list would find its output taken.
bool TieToParent() {
  TCommand* Parent = Commands ? Commands->FindCommand(u"parent") : nullptr;
  if (!Parent || Parent->GetCount() == 0) return true;
  const int32_t Id = Parent->GetCommand(0)->ReadInteger(0);
  if (Id <= 0 || !EndWithParent) return true;
  return EndWithParent(Id);
}

// A notice about the encode (a missing file of the project, an option the
// encoder left out) on standard error: why the output differs from what the
// project asks for.
void NoticeToConsole(const String& Line) {
  std::fprintf(stderr, "videoconverter: %s\n", StringToSysPath(LogFileLineText(Line)).c_str());
  std::fflush(stderr);
}

void CreateHeadlessEncoder(const String& Params) {
  UserNoticeOut = &NoticeToConsole;
  TRefObject::Free(std::exchange(Runner, new TEncoderModeRunner));
  Runner->OnDone = EndProgram;
  if (!TieToParent()) {
    Out(u"encoding failed: the process that started this encode has ended");
    RunExitCode = 1;
    if (App) App->Terminate();
    return;
  }
  Runner->OutputMarkerFolder = OutputMarkerFolder(Prog()->DataFolder);
  // Ended by SIGTERM (its task list has ended): the partial file goes.
  RemovePartialOutputOnTerm();
  // A job that cannot start ends the program at once, with exit code 1.
  (void)Runner->Start(Params);
}

}  // namespace

bool TEncoderModeRunner::Start(const String& Params) {
  FJob = new TKivEncodingJob;
  FJob->OutputMarkerFolder = OutputMarkerFolder;
  // A closed output ends its file on the main thread at once; the timer
  // below prints the progress and stays the fallback.
  if (App && !FClosedEvent) {
    FClosedEvent = App->RegiterEventID();
    App->RegisterEvent(FClosedEvent, MakeMethod<&TEncoderModeRunner::OnFileClosed>(this));
  }
  // The name an output took instead of its own, for whoever reads these
  // lines (a task list takes it as the file's output).
  // A task list says it on its own console; alone, this run says it.
  const bool ForList = Commands && Commands->FindCommand(u"parent");
  // "-noreplace": the task list was not told to replace the output.
  FJob->NoReplace = Commands && Commands->FindCommand(u"noreplace");
  FJob->OnOutputMoved = [ForList](const String& Asked, const String& Written) {
    Out(OutputWrittenAsHead + Written);
    if (!ForList) NoticeToConsole(OutputMovedText(Asked, Written));
  };
  if (FClosedEvent) FJob->OnFileClosed = [Event = FClosedEvent] {
    if (App) (void)App->Post(Event, nullptr);
  };
  if (!FJob->Init(Params)) {
    Out(u"encoding failed: " + FJob->GetError());
    Finish();
    return false;
  }
  Out(u"encoding " + FJob->CurrentOutput());
  FLastPrint = TimeGetTime();
  FTimer = CreateTimerEvent(MakeMethod<&TEncoderModeRunner::OnTimer>(this), 200, 0);
  return true;
}

void TEncoderModeRunner::PrintProgress() {
  if (!FJob) return;
  const int32_t Elapsed = FJob->ElapsedTime();
  String Line = u"progress " + FloatToStr(FJob->TotalProgress(), 1) + u"%";
  // After the last file the job's index stands past it: the last line
  // names the last file.
  if (const int32_t Count = FJob->FileCount(); Count > 1)
    Line += u" (file " + IntToStr(std::min(FJob->CurrentFile(), Count - 1) + 1) + u" of " + IntToStr(Count) + u")";
  Line += u", elapsed " + FormatEncodeTime(Elapsed) + u", remaining " + FormatEncodeTime(FJob->RemainingTime()) +
          u", " + FormatEncodeSpeed(FJob->FPSProgress()) + u" FPS";
  Out(Line);
}

void TEncoderModeRunner::OnTimer(TTimerEvent*) {
  if (FDone || !FJob) return;
  FJob->Update();
  if (FJob->GetFinished()) {
    PrintProgress();
    Finish();
    return;
  }
  const uint32_t Now = TimeGetTime();
  if (Now - FLastPrint >= 1000) {
    FLastPrint = Now;
    PrintProgress();
  }
}

void TEncoderModeRunner::OnFileClosed(TRefObject*, uint32_t, TRefObject*) { OnTimer(nullptr); }

void TEncoderModeRunner::Finish() {
  if (FDone) return;
  FDone = true;
  ReleaseTimerEvent(FTimer);
  bool Complete = FJob && FJob->GetFinished() && FJob->GetSucceeded();
  if (Complete && !FileExists(FJob->CurrentOutput())) Complete = false;
  if (FJob && FJob->GetFinished())
    Out(Complete                      ? String(u"encoding finished")
        : FJob->GetError().empty() ? String(u"encoding failed")
                                   : u"encoding failed: " + FJob->GetError());
  FExitCode = Complete ? 0 : 1;
  TRefObject::Free(std::exchange(FJob, nullptr));
  if (OnDone) OnDone(this);
}

void TEncoderModeRunner::Dispose() {
  ReleaseTimerEvent(FTimer);
  TRefObject::Free(std::exchange(FJob, nullptr));
  // The job's encoder threads have ended: nothing posts the event any more.
  if (App && FClosedEvent) {
    App->UnRegisterEvent(FClosedEvent, MakeMethod<&TEncoderModeRunner::OnFileClosed>(this));
    App->ReleaseEventID(std::exchange(FClosedEvent, 0));
  }
  TRefObject::Dispose();
}

void InstallEncoderMode() { CreateEncoderProgress = CreateHeadlessEncoder; }
