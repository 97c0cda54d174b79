#pragma once
// The right side of the task list window: it runs the active task one file
// at a time and shows a finished task.
//
// For the next queued file of the active task the panel has the task runner
// build the project and the parameter string (the runner's StartFile), then
// encodes it in this process in an encoding window embedded in its encoder
// host (its own buttons hidden: the panel's serve), relays progress on its
// animation pulse at most every 400 ms, and when the encoding window reports
// the stop has the runner record the file finished or skipped (EndFile) and
// goes on with the next file. Stop asks before the file is given up; a close
// of the window while a file is encoded asks too, stops the encode and
// closes the window once the output file is closed (the file stays queued). A task with no queued file left goes back to the window
// (OnTaskDone). A finished task shows its first output in the preview panel
// with the encoding time and speed, and offers Play and Show in Folder.
//
// Start is offered only while no encode runs: starting another task would
// abandon the running encode half-way. The runner's lines about a task (a
// file skipped with its reason, a file finished) are kept for it and shown
// above the panel's buttons while the task is shown and none of its files
// is being encoded, the newest last (captions "RunnerLine1"...). Main
// thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "app/encoding/OutputOpener.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "platform/forms/Launcher.h"
#include "toolkit/core/FrameControl.h"

class TFrameButton;
class TFrameCaption;
class TFormServices;
class TFramePanel;
class TJXViewerPanel;
class TStringList;
class TTaskData;
class TKivFrameEncoder;
class TTaskRunner;
class TReasonText;

// The question before an encode that overwrites finished outputs: the
// message, two blank lines, then the names (no folder) of the first five
// outputs, each on a line of its own, and "..." after the fifth when there
// are more.
String TaskOverwriteText(const String& Message, TStringList* Outputs);

class TFrameTaskPanel : public TFrameControl {
public:
  // Runner: the task runner whose list the window shows (borrowed; it
  // outlives the panel).
  TFrameTaskPanel(TDrawFrame* AFrame, TTaskRunner* ARunner);

  TKivFrameEncoder* Encoder = nullptr;  // child while a file is encoded
  String ActiveTaskId;
  TFramePanel* EncoderHost = nullptr;
  TFramePanel* ButtonBar = nullptr;
  TFrameButton *StartButton = nullptr, *PlayButton = nullptr, *ShowButton = nullptr, *PauseButton = nullptr,
               *StopButton = nullptr, *CloseButton = nullptr;
  TRef<TTaskData> Task;  // the task shown
  bool Paused = false;
  TJXViewerPanel* Viewer = nullptr;
  TFrameCaption* Caption = nullptr;
  TFramePanel* StatusBar = nullptr;
  TFrameCaption* TimeLabel = nullptr;  // "TimeElapsed"
  TFrameCaption* FPSLabel = nullptr;   // "Status_FPS"
  uint32_t LastProgressTick = 0;
  // The window the panel's message boxes belong to (nil: none).
  TFormServices* Form = nullptr;

  std::function<void(TFrameTaskPanel* Sender)> OnProgress;
  std::function<void(TFrameTaskPanel* Sender, TTaskData* DoneTask)> OnTaskDone;
  std::function<TTaskData*(const String& TaskId)> OnGetTaskData;
  // Asks before finished outputs are overwritten; true to go on. Empty:
  // a message box over the window.
  std::function<bool(const String& Text)> OnAskOverwrite;
  // Shows an error box (caption, text). Empty: a message box.
  std::function<void(const String& Caption, const String& Text)> OnError;
  // After the paused flag changed (the items' state texts follow it).
  std::function<void()> OnPausedChange;
  // Closes the window (the Close button, a close from the encoder).
  std::function<void()> OnCloseWindow;

  TTaskRunner* GetRunner() const { return FRunner; }
  void SetTask(TTaskData* ATask);
  // Starts the next queued file of the active task; true when an encode
  // started. Ask: the user pressed Start (finished outputs are asked about
  // and every file of the shown task is queued again).
  bool DoStartConvert(TRefObject* Sender, bool Ask);
  bool GetPaused() const { return Paused; }
  void SetPaused(bool APaused);
  bool IsEncoding() const;
  // The encoding window's stop notification; the end is recorded on the
  // next pulse, once the window is off the call stack and its job has ended.
  void BeforeStopEncoding(bool CloseRequested);
  // Records the end of the encode that just ended (Stopped: the user stopped
  // it) and goes on.
  void AfterStopEncoding(bool Finished, const TReasonText& Reason, bool Stopped = false);
  void UpdateButtons();
  void UpdateTaskControls();
  // A line of the runner: kept for the task being run (else the task shown).
  void NoteRunnerLine(const String& Line);
  // The lines kept for a task, oldest first.
  std::vector<String> RunnerLines(const String& TaskId) const;
  // The most lines kept and shown for a task.
  static constexpr size_t MaxRunnerLines = 5;
  void DoPlayFile();
  void DoShowFileFolder();
  // Stop: the encoding window asks whether to give the file up.
  void DoCancelEncode();
  // Gives the running file up without asking (its task is being removed).
  void StopEncoding();
  void DoCloseApp();
  // The window's close query while a file is encoded: the encoding
  // window's.
  void EncoderCloseQuery(TFormServices* Services, bool* CanClose);

  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  void DoAnimate() override;
  void DoAfterSetSize() override;

protected:
  void Dispose() override;

private:
  TTaskRunner* FRunner;
  // The file being encoded.
  int32_t FFileIndex = -1;
  // Ends of encodes recorded so far.
  int32_t FEnds = 0;
  // The encoding window has reported its stop; the close of the window was
  // asked for.
  bool FStopReported = false;
  bool FCloseReported = false;
  // The window's close was granted: nothing more is started.
  bool FClosing = false;
  std::map<String, std::vector<String>> FRunnerLines;
  std::vector<TFrameCaption*> FLineCaptions;
  // Play's and Show in Folder's openers, watched until they end (owned;
  // made on first use).
  TOutputOpener* FOpener = nullptr;

  TFrameButton* MakeButton(const String& Name, const String& Text, bool Visible);
  void FreeEncoder();
  // The recorded end of a reported stop, or the close it asked for.
  void HandleReportedStop();
  void RealignControls();
  // Shows the shown task's runner lines (hidden while it is encoded).
  void ShowRunnerLines();
  void Pulse();
  // Hands the first output to Open; a missing one, an opener that cannot
  // be started and one that fails show the error box under the caption of
  // CaptionKey.
  void OpenOutput(TOpenFileFunc Open, const String& CaptionKey, const String& CaptionDefault,
                  TOutputOpener::TWhat What = TOutputOpener::owFile);
};
