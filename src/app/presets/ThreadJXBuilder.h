#pragma once
// The preview builder: a worker that builds the project of the newest preview
// request and posts it to the converter window on the main thread. A request
// that arrives while another waits replaces it; every result is named by the
// identifier of its request so the window can drop results it no longer
// wants. After each post the worker pauses until at least 100 ms have passed
// since the end of its previous pause, so a burst of changes collapses into
// the newest request.
//
// The monitor's lock guards the pending request (TaskPreset, TaskFiles,
// TaskID); everything else the worker touches is its own.

#include <cstdint>

#include "base/Monitor.h"
#include "base/PostBox.h"
#include "base/Types.h"
#include "ini/Forward.h"

class TKIVVideoPreset;
class TStringList;

inline constexpr int32_t CEVENT_BUILDERDATA = 4097;
inline constexpr uint32_t PreviewPostPause = 100;  // ms between the ends of two pauses

class TThreadJXBuilder : public TActiveMonitor {
public:
  // Builds a project of every file of a request; a new tree or nil. The
  // default is the project builder; tests replace it.
  using TBuildProc = TIniFile* (*)(TKIVVideoPreset* Preset, TStringList* Files);
  // Main thread. The worker starts at once.
  TThreadJXBuilder(int32_t AMessageID, TReceiveProc ReceiveProc, TBuildProc ABuild = nullptr);

  TAppPostBox* PostBox = nullptr;  // one reference
  int32_t MessageID = 0;
  uint32_t LastPostTime = 0;
  TKIVVideoPreset* TaskPreset = nullptr;  // pending; owned
  TStringList* TaskFiles = nullptr;       // pending; owned, one reference per preset object
  String TaskID;
  // Clock and pause of the pacing; tests replace them before the first
  // request.
  uint32_t (*Clock)() = nullptr;
  void (*Pause)(int32_t Milliseconds) = nullptr;

  // Main thread: queues a request (replacing a waiting one) and returns its
  // identifier. Preset is duplicated; per-file presets get one reference.
  String AddTask(TKIVVideoPreset* Preset, TStringList* Files);
  // Stops the worker after the build in hand; nothing more is delivered.
  void Abort() override;

protected:
  void Dispose() override;

private:
  TBuildProc FBuild;

  void MainProc();
  bool GetTask(TKIVVideoPreset*& Preset, TStringList*& Files, String& ID);
  void BuildIni(TKIVVideoPreset* Preset, TStringList* Files, const String& ID);
};
