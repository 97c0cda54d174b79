#include "app/windows/TaskPanel.h"

#include <algorithm>
#include <utility>

#include "app/core/ProgramData.h"
#include "app/encoder/EncodingJob.h"
#include "app/encoding/KivFrameEncoder.h"
#include "app/encoding/OutputOpener.h"
#include "app/tasks/TaskData.h"
#include "app/tasks/TaskList.h"
#include "app/tasks/TaskRunner.h"
#include "app/windows/JXViewerPanel.h"
#include "base/Clock.h"
#include "base/Localization.h"
#include "base/StringList.h"
#include "base/TraceMark.h"
#include "files/FileUtils.h"
#include "media/encode/KivEncoder.h"
#include "platform/formservices/FormServices.h"
#include "platform/forms/Launcher.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/services/FrameMessageBox.h"

namespace {

constexpr int32_t TaskPanelMaxListed = 5;

}  // namespace

String TaskOverwriteText(const String& Message, TStringList* Outputs) {
  String T = Message + u"\r\n\r\n";
  const int32_t N = Outputs ? Outputs->GetCount() : 0;
  for (int32_t I = 0; I < N && I < TaskPanelMaxListed; ++I) T += ExtractFileName(Outputs->GetString(I)) + u"\r\n";
  if (N > TaskPanelMaxListed)
    T += u"...";
  else if (T.size() >= 2)
    T.resize(T.size() - 2);
  return T;
}

TFrameTaskPanel::TFrameTaskPanel(TDrawFrame* AFrame, TTaskRunner* ARunner) : TFrameControl(AFrame), FRunner(ARunner) {
  SetName(u"TFrameTaskPanel");
  EncoderHost = AllocFramePanel(AddFrame(), u"EncoderHost");
  EncoderHost->SetColor(CLA_TRANSPARENT);
  Viewer = new TJXViewerPanel(AddFrame());
  Viewer->SetName(u"TaskViewer");
  Viewer->SetVisible(false);
  Caption = AllocFrameCaption(AddFrame(), u"OutputCaption");
  Caption->SetVisible(false);
  StatusBar = AllocFramePanel(AddFrame(), u"StatusBar");
  StatusBar->SetVisible(false);
  TimeLabel = AllocFrameCaption(StatusBar->AddFrame(), u"TimeElapsed");
  FPSLabel = AllocFrameCaption(StatusBar->AddFrame(), u"Status_FPS");
  ButtonBar = AllocFramePanel(AddFrame(), u"ButtonBar");
  ButtonBar->SetColor(CLA_TRANSPARENT);
  StartButton = MakeButton(u"Start", Lang(u"Common", u"BtnStart", u"?Start?"), true);
  ShowButton = MakeButton(u"ShowInFinder", Lang(u"Common", u"ShowInFinder", u"?ShowInFolder?"), false);
  PlayButton = MakeButton(u"Play", Lang(u"VideoOutput", u"BtnPlay", u"?Play?"), false);
  PauseButton = MakeButton(u"Pause", Lang(u"Common", u"BtnPaused", u"?Pause?"), false);
  StopButton = MakeButton(u"Stop", Lang(u"Common", u"BtnStop", u"?Canceled?"), false);
  // Made, laid out and handled, but no state shows it.
  CloseButton = MakeButton(u"Close", Lang(u"Common", u"BtnClose", u"?Close?"), false);
  UpdateButtons();
  RealignControls();
}

TFrameButton* TFrameTaskPanel::MakeButton(const String& Name, const String& Text, bool Visible) {
  if (!ALLOCFRAMEBUTTON) return nullptr;
  TFrameButton* B = ALLOCFRAMEBUTTON(ButtonBar->AddFrame(), Name);
  B->GetCaption()->SetText(Text);
  B->SetHSizeMode(CSM_AUTO);
  B->SetTabStop(false);
  B->SetVisible(Visible);
  B->GetEvents()->Add(CTRL_EVENT_CLICK, this);
  return B;
}

void TFrameTaskPanel::Dispose() {
  // An opener that ends from now on says nothing.
  if (FOpener) FOpener->Close();
  TRefObject::Free(std::exchange(FOpener, nullptr));
  FreeEncoder();
  Task.Reset();
  TFrameControl::Dispose();
}

bool TFrameTaskPanel::IsEncoding() const { return Encoder != nullptr; }

void TFrameTaskPanel::FreeEncoder() {
  FStopReported = false;
  FCloseReported = false;
  if (!Encoder) return;
  TKivFrameEncoder* E = std::exchange(Encoder, nullptr);
  // The window's close query was the encoding window's while it lived.
  if (Form && Form->OnCloseQuery == MakeMethod<&TFrameTaskPanel::EncoderCloseQuery>(this)) Form->OnCloseQuery = {};
  E->OnEncodingStop = {};
  E->Free();
}

void TFrameTaskPanel::Pulse() {
  if (Frame && Frame->Handler) Frame->Handler->PulseAnimate();
}

void TFrameTaskPanel::SetTask(TTaskData* ATask) {
  Task = TRef<TTaskData>::Share(ATask);
  UpdateTaskControls();
  UpdateButtons();
  if (ActiveTaskId.empty() && Task && Task->GetTotalTaskState() == tsQueue) {
    ActiveTaskId = Task->TaskId;
    DoStartConvert(StartButton, false);
  }
}

bool TFrameTaskPanel::DoStartConvert(TRefObject*, bool Ask) {
  if (Paused || FClosing) return false;
  // A running encode is never dropped half-way.
  if (Encoder) return false;
  if (Ask && Task) {
    if (Task->GetTotalTaskState() == tsFinished) {
      TRef<TStringList> Existing = MakeRef<TStringList>();
      for (int32_t I = 0; I < Task->GetTasksCount(); ++I)
        if (FileExists(Task->GetOutput(I))) Existing->Add(Task->GetOutput(I));
      if (Existing->GetCount() > 0) {
        const String Text = TaskOverwriteText(
            Lang(u"Messages", u"OutputFileExists",
                 u"?Output video file already exists. Do you want to overwrite this file(-s)?"),
            Existing.Get());
        bool Go;
        if (OnAskOverwrite)
          Go = OnAskOverwrite(Text);
        else
          Go = ShowFrameMessageBox(Form, Text, Prog()->ProductName(),
                                   {Lang(u"Common", u"BtnContinue", u"BtnContinue?"),
                                    Lang(u"Common", u"BtnCancel", u"BtnCancel?")},
                                   0, GetDlgIcon(dit_Question), 1) == 0;
        if (!Go) return false;
      }
    }
    for (int32_t I = 0; I < Task->GetFilesCount(); ++I) (void)Task->SetTaskState(I, tsQueue);
    ActiveTaskId = Task->TaskId;
  }
  TTaskData* Active = OnGetTaskData ? OnGetTaskData(ActiveTaskId) : nullptr;
  if (!Active || Active->GetTotalTaskState() != tsQueue) return false;
  // A task a converter edits waits until it is written back: its encode
  // would go on with the values the editor is changing. It is no longer the
  // active one, so the list starts it once the editor lets it go.
  if (FRunner && FRunner->IsTaskEdited(ActiveTaskId)) {
    ActiveTaskId.clear();
    UpdateButtons();
    return false;
  }
  Viewer->StopPlay();
  Viewer->SetVisible(false);
  Caption->SetVisible(false);
  StatusBar->SetVisible(false);
  UpdateButtons();
  int32_t Index = -1;
  for (int32_t I = 0; I < Active->GetTasksCount(); ++I)
    if (Active->GetTaskState(I) == tsQueue) {
      Index = I;
      break;
    }
  if (Index < 0) return false;
  FFileIndex = Index;
  String Params;
  TReasonText Reason;
  TRef<TTaskData> Keep = TRef<TTaskData>::Share(Active);
  if (!Active->ReadProblem.empty()) {
    Reason = Active->ReadProblem;
  } else if (FRunner->StartFile(Active, Index, Params, Reason)) {
    Encoder = new TKivFrameEncoder(EncoderHost, false, false, false);
    Encoder->Job()->OutputMarkerFolder = FRunner->OutputMarkerFolder;
    Encoder->OnEncodingStop = [this](bool CloseRequested) { BeforeStopEncoding(CloseRequested); };
    // The window's close goes to the encoding window (it asks, stops the
    // encode and has the window closed once the output file is closed),
    // through the panel, which keeps it alive over its question.
    if (Form) Form->OnCloseQuery = MakeMethod<&TFrameTaskPanel::EncoderCloseQuery>(this);
    TraceMark("encode starting");
    const bool Started = Encoder->Init(Params);
    TraceMark("encode started");
    Encoder->HideAllButtons();
    Encoder->SetBoundsRect({0, 0, EncoderHost->Width, EncoderHost->Height});
    if (Started) {
      if (TKivEncoder* E = Encoder->Job()->GetEncoder()) E->SetPaused(Paused);
      LastProgressTick = TimeGetTime();
      UpdateButtons();
      Pulse();
      return true;
    }
    // The encoding window's first cause (the project, the encoder, the
    // output) as it stands.
    Reason = Encoder->GetMessage().empty() ? TReasonText(u"EncodeNotStarted", u"the encode could not start")
                                           : TReasonText(Encoder->GetMessage());
    FreeEncoder();
  }
  // The file cannot be encoded: it is skipped with its reason, as an
  // encode that failed would be.
  AfterStopEncoding(false, Reason);
  return false;
}

void TFrameTaskPanel::BeforeStopEncoding(bool CloseRequested) {
  // A cancelled encode reports twice: when it is given up and when its file
  // is closed; only the first counts, and a close request wins.
  if (CloseRequested) FCloseReported = true;
  FStopReported = true;
  Pulse();
}

void TFrameTaskPanel::HandleReportedStop() {
  if (FCloseReported) {
    // The file stays queued: the next run of the list encodes it again;
    // nothing more is recorded while the window goes.
    FCloseReported = false;
    FStopReported = false;
    if (OnCloseWindow) OnCloseWindow();
    return;
  }
  TKivEncodingJob* Job = Encoder->Job();
  const bool Ok = Encoder->GetFinished() && Encoder->GetSucceeded() && !Encoder->GetCancelled();
  TReasonText Reason;
  if (!Ok) {
    if (Encoder->GetCancelled()) Reason = {u"EncodeWasStopped", u"the encode was stopped"};
    else if (!Encoder->GetMessage().empty()) Reason = Encoder->GetMessage();
    else if (Job && !Job->GetError().empty()) Reason = Job->GetError();
    else Reason = {u"EncodeStopped", u"the encode stopped"};
  }
  AfterStopEncoding(Ok, Reason, !Ok && Encoder->GetCancelled());
}

void TFrameTaskPanel::AfterStopEncoding(bool Finished, const TReasonText& Reason, bool Stopped) {
  TraceMark("encode ended");
  ++FEnds;
  TRef<TTaskData> Active = TRef<TTaskData>::Share(OnGetTaskData ? OnGetTaskData(ActiveTaskId) : nullptr);
  FreeEncoder();
  if (Active && FFileIndex >= 0) {
    const int32_t Index = std::exchange(FFileIndex, -1);
    const bool Saved = FRunner->EndFile(Active.Get(), Index, Finished, Reason, Stopped);
    // A file that failed is skipped and the task's other files are encoded
    // all the same; one the user stopped ends the task's run.
    if (Saved && (Finished || !Stopped)) {
      const int32_t Before = FEnds;
      // Running the next file, or that file could not start and its end
      // has been handled already.
      if (DoStartConvert(this, false) || FEnds != Before) return;
    }
  }
  ActiveTaskId.clear();
  UpdateButtons();
  UpdateTaskControls();
  if (OnTaskDone) OnTaskDone(this, Active.Get());
}

void TFrameTaskPanel::SetPaused(bool APaused) {
  Paused = APaused;
  if (TKivEncoder* E = Encoder && Encoder->Job() ? Encoder->Job()->GetEncoder() : nullptr) E->SetPaused(Paused);
  if (PauseButton)
    PauseButton->GetCaption()->SetText(Paused ? Lang(u"Common", u"BtnResume", u"?Resume?")
                                              : Lang(u"Common", u"BtnPaused", u"?Pause?"));
  UpdateButtons();
  RealignControls();
  if (OnPausedChange) OnPausedChange();
}

void TFrameTaskPanel::UpdateButtons() {
  if (!StartButton) return;
  if (!Task) {
    StartButton->SetEnabled(false);
    PlayButton->SetVisible(false);
    ShowButton->SetVisible(false);
    StopButton->SetVisible(false);
    PauseButton->SetVisible(!ActiveTaskId.empty());
    EncoderHost->SetVisible(false);
    return;
  }
  const TTaskState S = Task->GetTotalTaskState();
  const bool ShownActive = Task->TaskId == ActiveTaskId;
  EncoderHost->SetVisible(S == tsQueue);
  StartButton->SetEnabled(!Encoder && (ActiveTaskId.empty() || !ShownActive || Paused));
  PlayButton->SetVisible(S == tsFinished);
  ShowButton->SetVisible(S == tsFinished);
  StopButton->SetVisible(S == tsQueue && ShownActive);
  PauseButton->SetVisible(!ActiveTaskId.empty());
  RealignControls();
}

void TFrameTaskPanel::NoteRunnerLine(const String& Line) {
  const String Id = !ActiveTaskId.empty() ? ActiveTaskId : Task ? Task->TaskId : String();
  if (Id.empty()) return;
  std::vector<String>& Lines = FRunnerLines[Id];
  Lines.push_back(Line);
  if (Lines.size() > MaxRunnerLines) Lines.erase(Lines.begin());
  ShowRunnerLines();
  RealignControls();
}

std::vector<String> TFrameTaskPanel::RunnerLines(const String& TaskId) const {
  const auto It = FRunnerLines.find(TaskId);
  return It == FRunnerLines.end() ? std::vector<String>() : It->second;
}

void TFrameTaskPanel::ShowRunnerLines() {
  std::vector<String> Lines;
  // While a file of the shown task is encoded, the encoding window speaks.
  if (Task && !(Encoder && Task->TaskId == ActiveTaskId)) Lines = RunnerLines(Task->TaskId);
  while (FLineCaptions.size() < Lines.size())
    FLineCaptions.push_back(
        AllocFrameCaption(AddFrame(), u"RunnerLine" + IntToStr(int32_t(FLineCaptions.size()) + 1)));
  for (size_t I = 0; I < FLineCaptions.size(); ++I) {
    FLineCaptions[I]->SetVisible(I < Lines.size());
    if (I < Lines.size()) FLineCaptions[I]->SetText(Lines[I]);
  }
}

void TFrameTaskPanel::UpdateTaskControls() {
  ShowRunnerLines();
  Viewer->StopPlay();
  if (!Task) {
    // No task shown (the shown one was removed): nothing of it stays.
    Viewer->SetVisible(false);
    Caption->SetVisible(false);
    StatusBar->SetVisible(false);
    RealignControls();
    return;
  }
  const bool Finished = Task->GetTotalTaskState() == tsFinished;
  const String Output = Finished ? Task->GetOutput(0) : String();
  // Only the task's own output is previewed: with it gone the viewer shows
  // nothing rather than what it showed of another task.
  const bool Previewed = Finished && FileExists(Output);
  Viewer->SetVisible(Previewed);
  Caption->SetVisible(Finished);
  StatusBar->SetVisible(Finished);
  if (Finished) {
    if (Previewed)
      Viewer->OpenVideoFile(Output);
    else if (Viewer->IsInited())
      Viewer->OpenEmptyProject();
    Caption->SetText(Output);
    const String Unknown = Lang(u"StatusBar", u"Status_Unknown", u"?Unknown?");
    TimeLabel->SetText(Lang(u"VideoOutput", u"TimeElapsed", u"?Convert time?") + u": " +
                       (Task->TimeElapsed > 0 ? TaskTimeText(Task->TimeElapsed) : Unknown));
    FPSLabel->SetText(Task->FPS > 0 ? FloatToStrEx(Task->FPS, 2, u'.') + u" " + Lang(u"VideoOutput", u"FPS", String())
                                    : Unknown);
  } else if (Viewer->IsInited()) {
    Viewer->SetPaused(true);
  }
  RealignControls();
}

void TFrameTaskPanel::OpenOutput(TOpenFileFunc Open, const String& CaptionKey, const String& CaptionDefault,
                                 TOutputOpener::TWhat What) {
  const String Output = Task ? Task->GetOutput(0) : String();
  const String Caption_ = Lang(u"Messages", CaptionKey, CaptionDefault);
  const auto Tell = [this](const String& Caption, const String& Text) {
    if (OnError)
      OnError(Caption, Text);
    else
      ShowFrameMessageBox(Form, Text, Caption, {Lang(u"Common", u"BtnOK", u"OK?")}, 0, GetDlgIcon(dit_Error), 0);
  };
  if (Output.empty() || !FileExists(Output)) {
    // Which file is missing, on a line of its own.
    const String Missing = Lang(u"Messages", u"OutputFileDelete", u"File not exists?");
    Tell(Caption_, Output.empty() ? Missing : Missing + u"\r" + Output);
    return;
  }
  // A file that is there but that nothing could be started for, or whose
  // opener failed, is said as that, with the file's name.
  if (!FOpener) FOpener = new TOutputOpener(Tell);
  FOpener->Open(Open, Output, Caption_, What);
}

void TFrameTaskPanel::DoPlayFile() { OpenOutput(OpenFileWithSystem, u"OutputPlay", u"Play File Error?"); }

void TFrameTaskPanel::DoShowFileFolder() { OpenOutput(RevealFileInFolder, u"OutputExplorer", u"Explorer file error?", TOutputOpener::owFolder);
}

// The encoding window's questions run a modal loop whose pulses may end the
// encode and free the window: a reference keeps it alive until they return.
void TFrameTaskPanel::DoCancelEncode() {
  if (TRef<TKivFrameEncoder> E = TRef<TKivFrameEncoder>::Share(Encoder)) E->CancelClick();
  Pulse();
}

void TFrameTaskPanel::StopEncoding() {
  if (Encoder) Encoder->Terminate();
  Pulse();
}

void TFrameTaskPanel::DoCloseApp() {
  if (TRef<TKivFrameEncoder> E = TRef<TKivFrameEncoder>::Share(Encoder); E && !E->GetFinished()) E->CancelClick();
  if (OnCloseWindow) OnCloseWindow();
}

void TFrameTaskPanel::EncoderCloseQuery(TFormServices* Services, bool* CanClose) {
  TRef<TKivFrameEncoder> E = TRef<TKivFrameEncoder>::Share(Encoder);
  if (!E) return;
  // The question runs a modal loop: the encode may end meanwhile, and its
  // end be recorded (the encoding window freed) before the answer comes.
  E->CloseQuery(Services, CanClose);
  if (!CanClose || !*CanClose) return;
  // The window goes: no next file is started, and an end reported but not
  // yet recorded is recorded now.
  FClosing = true;
  if (Encoder == E.Get() && FStopReported && !FCloseReported) HandleReportedStop();
}

void TFrameTaskPanel::DoAnimate() {
  TFrameControl::DoAnimate();
  if (!Encoder) return;
  TKivEncodingJob* Job = Encoder->Job();
  // The last figures once the job is over, else every 400 ms.
  const bool Over = Encoder->GetFinished() || !Job || Job->GetFinished();
  const uint32_t Now = TimeGetTime();
  if (Now - LastProgressTick > uint32_t(TaskProgressPeriodMs) || Over) {
    LastProgressTick = Now;
    if (OnProgress) OnProgress(this);
  }
  // A stop is acted on once the job has ended (a cancelled one reports
  // before its encoder has let go of the output) or the close was asked.
  if (FCloseReported || (FStopReported && Over)) {
    HandleReportedStop();
    return;
  }
  Pulse();
}

void TFrameTaskPanel::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  if (EventID != CTRL_EVENT_CLICK) return;
  if (Sender == StartButton) {
    SetPaused(false);
    DoStartConvert(StartButton, true);
  } else if (Sender == PauseButton) {
    SetPaused(!Paused);
  } else if (Sender == StopButton) {
    DoCancelEncode();
  } else if (Sender == PlayButton) {
    DoPlayFile();
  } else if (Sender == ShowButton) {
    DoShowFileFolder();
  } else if (Sender == CloseButton) {
    DoCloseApp();
  }
}

void TFrameTaskPanel::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  RealignControls();
}

void TFrameTaskPanel::RealignControls() {
  if (!ButtonBar) return;
  const int32_t BarH = IScale(48);
  ButtonBar->SetBoundsRect({0, Height - BarH, Width, Height});
  EncoderHost->SetBoundsRect({0, 0, Width, Height - BarH});
  if (Encoder) Encoder->SetBoundsRect({0, 0, EncoderHost->Width, EncoderHost->Height});
  int32_t Bottom = Height - BarH - IScale(3);
  if (StatusBar->GetVisible()) {
    const int32_t H = IScale(23);
    StatusBar->SetBoundsRect({IScale(4), Bottom - H, Width - IScale(16), Bottom});
    const int32_t TW = std::max(IScale(170), TimeLabel->GetRequiredWidth());
    TimeLabel->SetBoundsRect({IScale(5), IScale(2), IScale(5) + TW, H - IScale(2)});
    const int32_t FX = IScale(5) + TW + IScale(30);
    FPSLabel->SetBoundsRect({FX, IScale(2), FX + std::max(IScale(100), FPSLabel->GetRequiredWidth()), H - IScale(2)});
    Bottom -= H + IScale(10);
  }
  bool Lines = false;
  for (size_t I = FLineCaptions.size(); I-- > 0;) {
    TFrameCaption* L = FLineCaptions[I];
    if (!L->GetVisible()) continue;
    const int32_t H = std::max(IScale(18), L->GetRequiredHeight(Width - IScale(20)));
    L->SetBoundsRect({IScale(10), Bottom - H, Width - IScale(10), Bottom});
    Bottom -= H + IScale(2);
    Lines = true;
  }
  int32_t ViewerBottom = Lines ? Bottom : Height - BarH;
  if (Caption->GetVisible()) {
    const int32_t H = Caption->GetRequiredHeight(Width - IScale(10));
    Caption->SetBoundsRect({IScale(10), Bottom - H, Width, Bottom});
    ViewerBottom = Bottom - H - IScale(3);
  }
  Viewer->SetBoundsRect({0, 0, Width, std::max(0, ViewerBottom)});
  // The buttons, vertically centred in the bar, each at least 125 wide.
  auto Place = [&](TFrameButton* B, int32_t X) {
    if (!B) return 0;
    const int32_t W = std::max(IScale(125), B->GetRequiredWidth());
    const int32_t H = std::max(B->Height, B->GetRequiredHeight(W));
    B->SetBoundsRect({X, (BarH - H) / 2, X + W, (BarH - H) / 2 + H});
    return W;
  };
  const int32_t StartW = Place(StartButton, IScale(20));
  Place(ShowButton, IScale(20) + StartW + IScale(10));
  const auto Width_ = [&](TFrameButton* B) { return B ? std::max(IScale(125), B->GetRequiredWidth()) : 0; };
  const int32_t StopX = Width - IScale(20) - Width_(StopButton);
  Place(StopButton, StopX);
  Place(CloseButton, Width - IScale(20) - Width_(CloseButton));
  Place(PauseButton, StopX - IScale(10) - Width_(PauseButton));
  Place(PlayButton, Width - IScale(20) - Width_(PlayButton));
}
