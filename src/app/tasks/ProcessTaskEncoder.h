#pragma once
// The task runner's encoder as a process of its own: this program started
// with "-encoder" and the parameter string as one argument (an argument
// array, no shell), awaited to its end. The encode counts as complete when
// the process ends with exit code 0 and the output file was written by it;
// speed and time are measured around the process (frames of the output over
// the wall time).

#include "app/tasks/TaskRunner.h"

class TProcessTaskEncoder : public TTaskEncoder {
public:
  void Init(const String& ParamStr) override;
  // Runs the process to its end on the first call.
  bool WaitForStop(int32_t TimeoutMs) override;
  int32_t GetTotalProgress() override { return FDone ? 100 : 0; }
  double FPSProgress() override { return FFPS; }
  int32_t ElapsedTime() override { return FElapsed; }
  bool Succeeded() override { return FSucceeded; }
  String ErrorText() override { return FError; }

private:
  String FParams, FOutput;
  bool FDone = false, FSucceeded = false;
  double FFPS = 0;
  int32_t FElapsed = 0;
  String FError;
};

// The allocator installed into AllocTaskEncoder.
TTaskEncoder* AllocProcessTaskEncoder();
