#pragma once
// The "-encoder <parameters>" run mode without a window: the job runs on the
// application's loop (the render thread has frames drawn on the main
// thread), a line of progress goes to standard output each second, and the
// process ends with exit code 0 when every output file is complete, else 1.
// Started with "-parent" and the identifier of the process that started it
// (the task list does), it ends when that process ends, and does not start
// when it has ended already. Each output is claimed through its marker in
// the data folder, so a second encode of an output being written fails.

#include <cstdint>

#include "base/RefObject.h"
#include "base/Types.h"

class TKivEncodingJob;
class TTimerEvent;

class TEncoderModeRunner : public TRefObject {
public:
  // Starts the job; false when it cannot start (then already finished).
  bool Start(const String& Params);
  // The update tick (every 200 ms on the main thread).
  void OnTimer(TTimerEvent* Event);
  // Prints the progress line now.
  void PrintProgress();
  bool Done() const { return FDone; }
  int32_t ExitCode() const { return FExitCode; }
  TKivEncodingJob* Job() const { return FJob; }
  // Called once when the job has ended, after the exit code is set; the
  // installed mode terminates the application there.
  void (*OnDone)(TEncoderModeRunner* Sender) = nullptr;
  // Handed to the job (see TKivEncodingJob::OutputMarkerFolder).
  String OutputMarkerFolder;

protected:
  void Dispose() override;

private:
  TKivEncodingJob* FJob = nullptr;
  TTimerEvent* FTimer = nullptr;
  uint32_t FLastPrint = 0;
  // The application event an encoder thread posts when an output is closed.
  uint32_t FClosedEvent = 0;
  bool FDone = false;
  int32_t FExitCode = 1;

  void Finish();
  void OnFileClosed(TRefObject* Sender, uint32_t EventID, TRefObject* Data);
};

// Fills the start-up item's "-encoder" hook.
void InstallEncoderMode();
