#pragma once
// The encoding window: runs one encoding job (an encoder parameter string)
// through the job driver TKivEncodingJob and shows its progress bars, times,
// speed and a live preview of the encoder's picture; it offers pause,
// cancel, close, play and show-in-folder, and once the job has finished runs
// the finishing step of the output type (the disc authoring step of disc
// jobs; the HTML5 page is the job driver's).
//
// It lives on a window of its own ("-encoder" in a process with windows,
// CreateEncoderWindow) or inside another control (the task list embeds it
// with its buttons hidden and follows it through OnEncodingStop). The
// display is refreshed on the window's animation pulses, at most every
// 200 ms; labels at most once a second and the preview at most twice a
// second of encoding time. Main thread only.

#include <cstdint>
#include <functional>

#include "base/BasicTypes.h"
#include "base/Types.h"
#include "platform/formservices/FormComponent.h"

class TAuthoringMonitor;
class TFrameButton;
class TFrameCaption;
class TFrameImage;
class TFrameMemo;
class TFramePanel;
class TFrameSmallProgress;
class TImage;
class TKivEncoder;
class TKivEncodingJob;
class TOutputOpener;

// The placement file of the window in the data folder, and its key.
extern const char16_t* const ENCODERPROGRESSINI;  // "encoderprogress.ini"

// The preview's picture fitted into an area: the placeholder is stretched
// over it, any other picture keeps its aspect ratio and is centred.
struct TPreviewFit {
  float Width = 0, Height = 0;  // the drawn size
  float Left = 0, Top = 0;      // its offset in the area
};
TPreviewFit FitPreviewImage(int32_t AreaW, int32_t AreaH, int32_t ImageW, int32_t ImageH, bool Stretch);

class TKivFrameEncoder;

// The uploader of output type 3 ("for upload"): starts uploading File and
// reports through Encoder's UploadCallBack and ReceiveLink (from any
// thread); false when it cannot start. Nil (the default: the system has no
// uploader): such an output is finished like any other, so a job never waits
// for an upload nobody performs.
using TStartEncoderUpload = bool (*)(TKivFrameEncoder* Encoder, const String& File);
extern TStartEncoderUpload StartEncoderUpload;

class TKivFrameEncoder : public TFormComponent {
public:
  TKivFrameEncoder(TFrameControl* AParent, bool AParentAlign, bool CallOnCreate, bool MakeActive);

  // The controls; all made by the constructor.
  TFramePanel* MainPanel = nullptr;
  TFramePanel* PreviewPanel = nullptr;
  TFrameImage* PreviewImage = nullptr;
  TFrameSmallProgress* FileBar = nullptr;
  TFrameSmallProgress* TotalBar = nullptr;
  TFrameCaption* TimeElapsedLabel = nullptr;
  TFrameCaption* TimeRemainingLabel = nullptr;
  TFrameCaption* FPSLabel = nullptr;
  TFrameCaption* FileLabel = nullptr;
  TFrameCaption* LinkLabel = nullptr;
  TFrameCaption* ProgressLabel = nullptr;
  TFrameCaption* TotalLabel = nullptr;
  TFrameMemo* HTMLText = nullptr;
  TFramePanel* HTMLHelpPanel = nullptr;
  TFrameCaption* HTMLHelpLabel = nullptr;
  TFrameMemo* NoticeText = nullptr;
  TFrameButton* PauseButton = nullptr;
  TFrameButton* CancelButton = nullptr;
  TFrameButton* CloseButton = nullptr;
  TFrameButton* PlayButton = nullptr;
  TFrameButton* ShowInFolderButton = nullptr;
  TFramePanel* SeparatorLine = nullptr;
  TFrameCaption* ReadyCheck = nullptr;

  // Called with close requested when the job stops or cannot start.
  std::function<void(bool CloseRequested)> OnEncodingStop;
  // Makes the encoder of each file (nil: the job's default); set before
  // Init. Tests give the encoder a producer and a clock.
  std::function<TKivEncoder*()> AllocEncoder;
  // The window's placement is kept in "encoderprogress.ini" (a window of
  // its own); an embedded one leaves its host's placement alone.
  bool KeepsPlacement = false;
  // The millisecond tick of the display's throttle (nil: TimeGetTime).
  uint32_t (*Clock)() = nullptr;

  // Reads the parameter string and starts the first file; false when it
  // cannot start (a message box has said so and the stop handler was called
  // with false; the window stays open).
  bool Init(const String& Params);
  // For a host that shows its own buttons: hides Pause, Play, Cancel, Close
  // and Show-in-folder for good; the preview takes the button row's space.
  void HideAllButtons();
  // Cancel asks whether to stop the job (the disc authoring step included);
  // Close asks while the job runs.
  void CancelClick();
  // What Cancel's Terminate answer does, without asking: the job stops and
  // the stop handler hears of it (for a host that asked already).
  void Terminate();
  void CloseClick();
  // The window's close query: false keeps it open.
  void CloseQuery(TFormServices* Services, bool* CanClose);

  // Frames of the show per second of encoding; 0 without an encoder or
  // with a frame-rate denominator of 0.
  double FPSProgress();
  // Milliseconds of encoding of the current file.
  int32_t ElapsedTime();

  // The uploader's reports. Progress per mille (1000: done), TimeToEnd in
  // ms; true asks the uploader to stop (the window is closing). Any thread.
  bool UploadCallBack(int32_t Progress, int32_t TimeToEnd);
  void ReceiveLink(const String& Link);
  // The upload of a type-3 output runs (after the encode) and has not ended.
  bool GetUploading() const { return FUploading; }
  bool GetLinkShown() const { return FLinkShown; }

  TKivEncodingJob* Job() const { return FJob; }
  bool GetFinished() const { return FFinished; }
  bool GetSucceeded() const { return FSucceeded; }
  bool GetCancelled() const { return FCancelled; }
  bool GetButtonsHidden() const { return FButtonsHidden; }
  // The preview area laid out, and the picture the preview shows (the
  // placeholder until the encoder's first picture); the ready check's place.
  TSize PreviewAreaSize() const { return FPreviewArea; }
  TImage* PreviewPicture() const;
  const TRect& ReadyCheckRect() const { return FReadyCheckRect; }
  // What the window last said went wrong (a file that could not start, the
  // disc authoring); empty otherwise.
  const String& GetMessage() const { return FMessage; }
  // The placement file and the placement kept in it.
  String PlacementFile() const;
  void SavePlacement();
  void RestorePlacement();

  // One display update now, whatever the throttle says (the pulse calls it
  // at most every 200 ms, and at once when the current file's output has
  // been closed).
  void UpdateDisplay();
  // The parts of an update: the bars at P percent of the current file, the
  // time and speed labels after Elapsed ms, and a new preview picture
  // (taken over) fitted into the preview area.
  void ShowProgress(double P);
  void RefreshLabels(double P, int32_t Elapsed);
  void ShowPreview(TImage* Image);
  void DoAnimate() override;
  void DoAfterSetSize() override;
  void EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) override;
  // Places the progress and time labels and the bars.
  void AdjustProgressAndLabels();
  // Fits the preview and computes the ready check's and text box's places.
  void TransformImage();

protected:
  void Dispose() override;

private:
  TKivEncodingJob* FJob = nullptr;
  TAuthoringMonitor* FAuthoring = nullptr;
  TOutputOpener* FOpener = nullptr;  // owned; made on the first Play or Show in Folder
  bool FLayoutReady = false;
  bool FPreviewIsPlaceholder = true;
  bool FStarted = false;
  bool FFinished = false;
  bool FSucceeded = false;
  bool FCancelled = false;
  bool FClosing = false;
  bool FCloseRequested = false;
  bool FButtonsHidden = false;
  bool FPreviewOpened = false;
  bool FNoticeShown = false;
  // The upload of output type 3: the display's side (main thread) and the
  // uploader's reports under the unit's upload lock.
  bool FUploading = false;
  bool FLinkShown = false;
  int32_t FUploadProgress = 0;
  int32_t FUploadTimeToEnd = 0;
  String FUploadLink;
  bool FLinkReceived = false;
  uint32_t FLastUpdateTick = 0;
  int32_t FLastLabelRefresh = 0;
  int32_t FLastPreviewRefresh = 0;
  int32_t FShownFile = 0;
  TSize FPreviewArea;
  TRect FReadyCheckRect;
  TRect FTextBoxRect;
  String FMessage;

  uint32_t Now() const;
  TFrameButton* MakeButton(const String& Name, const String& Text, bool Visible);
  void SetProgressText(const String& Text);
  void FinishJob();
  void ShowFinishedButtons(bool Succeeded);
  void ShowReadyCheck();
  void Authorize();
  void FinishAuthoring(TAuthoringMonitor* Sender);
  // Starts the uploader; false when there is none or it cannot start.
  bool Upload();
  void UpdateUploadDisplay();
  void EndUpload();
  // Cancel during the disc authoring step.
  void StopAuthoring();
  void ReportCannotStart(const String& Output);
  void Stopped(bool CloseRequested);
  void SetProgramResult(bool Succeeded);
  void StopJob();
  bool AskStop(const String& Yes, const String& No);
  // Hands the first output to the desktop: opened with its application, or
  // (Reveal) its folder shown. An opener that cannot be started, or that
  // fails, is said in a message box.
  void OpenOutput(bool Reveal);
};

// A new encoding window control on Parent, following its size.
TKivFrameEncoder* AllocFrameEncoder(TFrameControl* Parent);
// "-encoder" with windows: a new window (Parent nil) or a control on Parent
// holding the encoding window, placed from "encoderprogress.ini", shown and
// started with Params.
TKivFrameEncoder* CreateEncoderWindow(const String& Params, TFrameControl* Parent);
// Fills the program's "-encoder" hook: the window when ShowsWindows says the
// process shows windows, else the hook installed before (the window-less
// mode).
void InstallEncoderWindow(bool (*ShowsWindows)());
