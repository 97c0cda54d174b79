#pragma once
// The place of the task panel where a file is encoded: it runs one encoding
// job in this process (the job driver, whose encoder renders on the
// window's GL share group) and shows two bars, the current output file's
// progress and the whole job's. Every figure the task panel reads comes
// through this class, so a fuller encoding view can take its place without
// touching the panel. Main thread only.

#include <cstdint>
#include <functional>

#include "base/Types.h"
#include "toolkit/core/FrameControl.h"

class TFrameCaption;
class TFrameSmallProgress;
class TKivEncoder;
class TKivEncodingJob;

class TTaskEncoderHost : public TFrameControl {
public:
  explicit TTaskEncoderHost(TDrawFrame* AFrame);

  TFrameCaption* FileCaption = nullptr;  // child
  TFrameSmallProgress* FileBar = nullptr;
  TFrameCaption* TotalCaption = nullptr;
  TFrameSmallProgress* TotalBar = nullptr;
  // Makes the encoder of each file (empty: the job's own); tests give one
  // with a clock.
  std::function<TKivEncoder*()> AllocEncoder;
  // The folder of the output markers (see TKivEncodingJob).
  String OutputMarkerFolder;

  // Starts encoding the parameter string; false when it cannot start
  // (Error() says why).
  bool Init(const String& Params);
  // One step of the job and of the bars; called on the panel's pulse.
  void Update();
  // Stops the encode; it ends as not finished with a following Update.
  void Cancel();
  void SetPaused(bool Paused);

  bool Running() const;
  bool GetFinished() const;
  // The output was completed.
  bool GetSucceeded() const;
  String GetError() const;
  double TotalProgress() const;
  double FileProgress() const;
  double FPSProgress() const;
  int32_t ElapsedTime() const;

  void DoAfterSetSize() override;

protected:
  void Dispose() override;

private:
  TKivEncodingJob* FJob = nullptr;  // owned
  bool FStopped = false;
  String FError;
  void Realign();
};
