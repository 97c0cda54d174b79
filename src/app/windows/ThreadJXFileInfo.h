#pragma once
// The file parameter reader of the converter window: a worker that probes the
// focused source file for its size, frame rate and duration and posts the
// answer to the window on the main thread. Only the newest request is kept:
// when the focus runs over several files, only the last is probed. Answers
// come at most once per 100 ms; a file that cannot be probed is answered with
// IsInited false.
//
// The monitor's lock guards the pending task; everything else the worker
// touches is its own.

#include <cstdint>

#include "base/Monitor.h"
#include "base/PostBox.h"
#include "base/Types.h"
#include "media/frames/VideoSource.h"

inline constexpr uint32_t FileInfoPostPause = 100;  // ms between two answers

// One request and its answer. The window receives it through its post box
// and owns it from then on.
class TJXFileData : public TRefObject {
public:
  explicit TJXFileData(const String& AFileName) : FileName(AFileName) {}

  String FileName;
  bool Inited = true;  // false when probing raised or found no picture
  TVideoParams Params;

  bool IsInited() const { return Inited; }
};

class TThreadJXFileInfo : public TActiveMonitor {
public:
  using TProbeProc = TVideoParams (*)(const String& FileName);
  // Main thread. The worker starts at once; answers go to ReceiveProc with
  // AEventID and a TJXFileData. ProbeProc defaults to GetVideoFileParams.
  TThreadJXFileInfo(int32_t AEventID, TReceiveProc ReceiveProc, TProbeProc AProbe = nullptr);

  TAppPostBox* PostBox = nullptr;  // one reference
  int32_t EventID = 0;
  uint32_t LastPostTime = 0;
  TJXFileData* Task = nullptr;  // pending; owned
  // Clock and pause of the pacing; tests replace them before the first
  // request.
  uint32_t (*Clock)() = nullptr;
  void (*Pause)(int32_t Milliseconds) = nullptr;

  // Main thread: makes the file the pending request, replacing one the
  // worker has not taken yet.
  void SetTask(const String& FileName);
  // Stops the worker after the probe in hand; nothing more is delivered.
  void Abort() override;

protected:
  void Dispose() override;

private:
  TProbeProc FProbe;

  void MainProc();
  // With the lock held: takes the pending task.
  bool GetTask(TJXFileData*& ATask);
  void LoadItem(TJXFileData* ATask);
};

// A frame rate as the status bar shows it: at most two decimals, no trailing
// zeros ("25", "29.97", "23.98"); "0" for no rate.
String JXFrameRateText(double FPS);
