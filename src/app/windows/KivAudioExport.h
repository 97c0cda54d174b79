#pragma once
// Saving the soundtrack of a one-file project as an MP3 or WAV file.
//
// ExportAudio runs on the main thread: it asks for the format and the bit
// rate, then for the target file, hands the job to the worker and shows a
// progress panel over the caller's control. The worker, waiting between
// jobs, writes the file with ConvertTracksToFile and reports progress;
// results and progress reach the main thread only through the post box.
// The job fields, the pending mark and the percent are guarded by the
// monitor. One job slot: a second export started while one runs is
// refused.
#include <cstdint>

#include "base/PostBox.h"
#include "base/Types.h"
#include "ini/Forward.h"
#include "media/soundtrack/SoundtrackExport.h"

class TEventHandler;
class TFormServices;
class TFrameControl;
class TProgressPanel;

// The bit rates offered in kilobits per second and the one chosen first.
extern const char16_t* const AUDIOEXPORTBITRATES;
extern const char16_t* const AUDIOEXPORTDEFBITRATE;

class TKivAudioExport : public TAppPostMonitor {
public:
  // Starts the worker; it waits for jobs. End it with StopAndFree.
  TKivAudioExport();

  // Main thread. Duration is the project's length in ms. True: the export
  // has started and owns AProject; false: nothing started and the caller
  // keeps and frees AProject.
  bool ExportAudio(TFormServices* AParent, int32_t ADuration, TFrameControl* AProgressParent,
                   const String& ADefaultPath, TIniFile* AProject);
  // Hands one job to the worker and takes over AProject.
  void ExtractInThread(const String& APath, TIniFile* AProject, TAudioOutput AOutput, int32_t ABitRate);

  // True while a job is waiting or running (main thread).
  bool IsBusy() const { return FBusy; }
  TProgressPanel* GetProgressPanel() const { return FProgressPanel; }
  // The duration the last finished job wrote (ms); 0 when it failed.
  int32_t GetLastResult() const { return FLastResult; }

  TAudioOutput Output = aoMP3;
  int32_t BitRate = 0;  // bits per second

protected:
  void ThreadProc() override;
  void PostCallback(int32_t EventID, TRefObject*& Data) override;
  void Dispose() override;

private:
  void DoProgressFromThread(TRefObject* Sender, int32_t Position, int32_t Total, bool& Cancel);
  void OnFinished(TRefObject* Info);
  void FreeProgressPanel();
  friend class TAudioExportPanelWatch;

  String FJobPath;
  TIniFile* FJobProject = nullptr;
  TAudioOutput FJobOutput = aoMP3;
  int32_t FJobBitRate = 0;
  bool FProgressPending = false;
  int32_t FPercent = 0;
  TProgressPanel* FProgressPanel = nullptr;
  // Forgets the panel when its parent frees it before the job ends.
  TEventHandler* FPanelWatch = nullptr;
  TFormServices* FParent = nullptr;
  bool FBusy = false;
  int32_t FLastResult = 0;
};
