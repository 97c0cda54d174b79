#pragma once
// The task runner's encoder as a process of its own: this program started
// with "-encoder" and the parameter string as one argument (an argument
// array, no shell). Its standard output comes through a pipe that each wait
// reads while the process runs, so its progress lines ("progress 12.5%, ...,
// 23.98 FPS") reach the runner's relay as they come. The encode counts as
// complete when the process ends with exit code 0 and the output file was
// written by it; the final speed is measured around the process (frames of
// the output over the wall time). A failed encode's reason ("encoding
// failed: ...") joins the error text.

#include <cstdint>

#include "app/tasks/TaskRunner.h"
#include "base/ProcessStart.h"
#include "files/FolderList.h"

class TProcessTaskEncoder : public TTaskEncoder {
public:
  void Init(const String& ParamStr) override;
  // Reads the process's output for at most TimeoutMs; true once it ended.
  bool WaitForStop(int32_t TimeoutMs) override;
  int32_t GetTotalProgress() override { return FProgress; }
  double FPSProgress() override { return FFPS; }
  int32_t ElapsedTime() override { return FElapsed; }
  bool Succeeded() override { return FSucceeded; }
  String ErrorText() override { return FError; }
  String WrittenOutput() override { return FWritten; }

protected:
  void Dispose() override;

private:
  String FParams, FOutput, FChildError;
  // The name the output took instead of its own ("output written as ...").
  String FWritten;
  TRef<TProcessOutput> FProcess;
  TFileParams FBefore;
  bool FExisted = false;
  int64_t FStart = 0;
  int32_t FProgress = 0;
  bool FDone = false, FSucceeded = false;
  double FFPS = 0;
  int32_t FElapsed = 0;
  String FError;
};

// Reads a progress line of the "-encoder" mode: its percent and, when the
// line ends with one, its speed ("... 23.98 FPS"); false for other lines.
bool ReadEncoderProgressLine(const String& Line, double& Percent, double& FPS);

// The allocator installed into AllocTaskEncoder.
TTaskEncoder* AllocProcessTaskEncoder();
