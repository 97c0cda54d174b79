#include "app/encoder/EncoderMode.h"

#include <cstdio>
#include <string>
#include <utility>

#include "app/core/ProgramBody.h"
#include "app/encoder/EncodingJob.h"
#include "base/Application.h"
#include "base/Threads.h"
#include "base/Timers.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"

namespace {

void Out(const String& Line) {
  std::fprintf(stdout, "%s\n", StringToSysPath(Line).c_str());
  std::fflush(stdout);
}

TEncoderModeRunner* Runner = nullptr;

void EndProgram(TEncoderModeRunner* Sender) {
  RunExitCode = Sender->ExitCode();
  // The runner stays until the process ends: this may run inside its tick.
  if (App) App->Terminate();
}

void CreateHeadlessEncoder(const String& Params) {
  TRefObject::Free(std::exchange(Runner, new TEncoderModeRunner));
  Runner->OnDone = EndProgram;
  // A job that cannot start ends the program at once, with exit code 1.
  (void)Runner->Start(Params);
}

}  // namespace

bool TEncoderModeRunner::Start(const String& Params) {
  FJob = new TKivEncodingJob;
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
  if (FJob->FileCount() > 1)
    Line += u" (file " + IntToStr(FJob->CurrentFile() + 1) + u" of " + IntToStr(FJob->FileCount()) + u")";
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
  TRefObject::Dispose();
}

void InstallEncoderMode() { CreateEncoderProgress = CreateHeadlessEncoder; }
