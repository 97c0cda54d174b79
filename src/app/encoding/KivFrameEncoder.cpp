/*
 * Runs the window of one encoding job: preview, progress, times, speed and the buttons to pause,
 * stop, close, play or reveal. Init starts the job; then each animation pulse reaches DoAnimate,
 * which updates job and display when due and asks for the next pulse. When the job ends, FinishJob
 * either closes the matter or hands over to disc authoring or an upload, and those ends show the
 * same buttons, settle the exit code and tell the host. The upload figures and the closing flag
 * are shared with an uploader's thread under one mutex.
 */
#include "app/encoding/KivFrameEncoder.h"

#include <cmath>
#include <mutex>
#include <string>
#include <utility>

#include "app/core/ProgramBody.h"
#include "app/core/ProgramData.h"
#include "app/core/MarkerFile.h"
#include "app/encoder/AuthoringMonitor.h"
#include "app/encoder/EncodingJob.h"
#include "app/encoding/EncoderRes.h"
#include "app/encoding/OutputOpener.h"
#include "base/Localization.h"
#include "base/Threads.h"
#include "files/FileUtils.h"
#include "files/Log.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"
#include "graphics/images/SysImage.h"
#include "ini/IniFile.h"
#include "media/encode/KivEncoder.h"
#include "platform/forms/Launcher.h"
#include "platform/forms/Screen.h"
#include "platform/formservices/FormPlacement.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/StdControl.h"
#include "toolkit/controls/FrameSmallProgress.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/HyperlinkHelper.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/lists/DialogTheme.h"
#include "toolkit/memo/FrameMemo.h"
#include "toolkit/services/FrameMessageBox.h"

const char16_t* const ENCODERPROGRESSINI = u"encoderprogress.ini";

namespace {

// Layout in design pixels: margin, line height, bar length and height.
constexpr int32_t EncM = 8, EncG = 20, EncBarLen = 200, EncBarH = 20;
// Measured with Now() and unsigned like its ticks. The two periods below are compared with the
// encoder's own elapsed time instead.
constexpr uint32_t EncUpdateMs = 200;
constexpr int32_t EncLabelMs = 1000, EncPreviewMs = 500;
// Flag bits of the parameter string the window reads itself.
constexpr int32_t EncFlagBluRay = 128, EncFlagNotice = 1024;

String EncoderText(const char16_t* Key, const char16_t* Default) { return Lang(u"VideoOutput", Key, Default); }

String ElapsedText(int32_t Ms) { return EncoderText(u"TimeElapsed", u"Time elapsed") + u": " + FormatEncodeTime(Ms); }
String RemainingText(int32_t Ms) {
  return EncoderText(u"TimeRemaining", u"Time remaining") + u": " + FormatEncodeTime(Ms);
}
String SpeedText(double Speed) { return FormatEncodeSpeed(Speed) + u" " + Lang(u"VideoOutput", u"FPS", u"FPS"); }

// Any type outside 1 to 5 gets the general caption.
String CaptionOfType(int32_t Type) {
  switch (Type) {
    case 1: return EncoderText(u"AVIFormCaption", u"Encoding video");
    case 2: return EncoderText(u"MobileFormCaption", u"Encoding for mobile devices");
    case 3: return EncoderText(u"YoutubeFormCaption", u"Encoding for upload");
    case 4: return EncoderText(u"HTML5FormCaption", u"Encoding HTML5 video");
    case 5: return EncoderText(u"BluRayFormCaption", u"Making a disc");
    default: return EncoderText(u"HDFormCaption", u"Encoding video");
  }
}

// A caption does not follow its text by itself here, so this runs after the text changes and
// before a neighbour is placed by RightOf.
void SizeToText(TFrameCaption* C) {
  if (C) C->SetSize(C->GetRequiredWidth(), C->GetRequiredHeight(0));
}

// Both edges are in the parent's coordinates, so they may be compared only between controls of one
// parent, such as the bars and labels in MainPanel.
int32_t RightOf(TFrameControl* C) { return C->GetOrigin().X + C->Width; }
int32_t BottomOf(TFrameControl* C) { return C->GetOrigin().Y + C->Height; }

// The window-less "-encoder" mode the window takes over from.
void (*HeadlessEncoderMode)(const String&) = nullptr;
// While this is null, windows are taken to be available.
bool (*EncoderShowsWindows)() = nullptr;

// The choice is made when the mode is entered, not when it is installed. Without windows the
// earlier mode takes the job; if there was none, nothing starts.
void CreateEncoderWindowMode(const String& Params) {
  if (EncoderShowsWindows && !EncoderShowsWindows()) {
    if (HeadlessEncoderMode) HeadlessEncoderMode(Params);
    return;
  }
  (void)CreateEncoderWindow(Params, nullptr);
}

}  // namespace

TPreviewFit FitPreviewImage(int32_t AreaW, int32_t AreaH, int32_t ImageW, int32_t ImageH, bool Stretch) {
  TPreviewFit F;
  // An empty side would lead to a division by zero below, so the default result is returned.
  if (AreaW <= 0 || AreaH <= 0 || ImageW <= 0 || ImageH <= 0) return F;
  if (Stretch) {
    F.Width = float(AreaW);
    F.Height = float(AreaH);
  } else if (double(AreaW) / AreaH <= double(ImageW) / ImageH) {
    // The image is at least as wide in proportion as the area, so the width is filled. Area 800 x
    // 600 with image 1920 x 1080 gives height 1080 * 800 / 1920 = 450 and, centred, top 75.
    F.Width = float(AreaW);
    F.Height = float(double(ImageH) * AreaW / ImageW);
  } else {
    // The area is the wider one, so the height is filled. Area 800 x 400 with image 400 x 300
    // gives width 400 * 400 / 300 = 533.3 and left 133.3.
    F.Height = float(AreaH);
    F.Width = float(double(ImageW) * AreaH / ImageH);
  }
  F.Left = (float(AreaW) - F.Width) * 0.5f;
  F.Top = (float(AreaH) - F.Height) * 0.5f;
  return F;
}

// Builds the controls first, then wires the events, and only then allows layout. Buttons may be
// null and are checked at each use; the captions, bars and panels are used without a check.
TKivFrameEncoder::TKivFrameEncoder(TFrameControl* AParent, bool AParentAlign, bool CallOnCreate, bool MakeActive)
    : TFormComponent(AParent, AParentAlign, CallOnCreate, MakeActive) {
  if (FormServices) FormServices->SetConstraints({IScale(400), IScale(300)});
  FJob = new TKivEncodingJob;
  TControlStyles* Styles = GetControlStyles();
  const TFColorA DlgFone = Styles ? Styles->DlgFone : FColorA(236, 236, 236, 255);
  const TFColorA TxtFone = Styles ? Styles->TxtFone : FColorA(255, 255, 255, 255);

  MainPanel = new TFramePanel(AddFrame());
  MainPanel->SetColor(DlgFone);
  PreviewPanel = new TFramePanel(MainPanel->AddFrame());
  PreviewPanel->SetColor(CLA_BLACK);
  PreviewImage = AllocFrameImage(PreviewPanel->AddFrame(), u"encoder_preview");
  FileBar = AllocFrameSmallProgress(MainPanel->AddFrame());
  TotalBar = AllocFrameSmallProgress(MainPanel->AddFrame());
  auto Caption = [&](const String& Name, const String& Text) {
    TFrameCaption* C = AllocFrameCaption(MainPanel->AddFrame(), Name);
    C->SetText(Text);
    SizeToText(C);
    return C;
  };
  TimeElapsedLabel = Caption(u"encoder_elapsed", ElapsedText(0));
  TimeRemainingLabel = Caption(u"encoder_remaining", RemainingText(0));
  FPSLabel = Caption(u"encoder_fps", SpeedText(0));
  FileLabel = Caption(u"encoder_file", String());
  // The label must take the mouse, since EventProc treats a click on it like Play.
  FileLabel->SetTransparentMouse(false);
  LinkLabel = Caption(u"encoder_link", String());
  LinkLabel->SetTransparentMouse(false);
  if (THyperlinkHelper* H = GetHyperlinkHelper(LinkLabel)) H->SetTextColor(0, FColorAToFColor(CCOLOR_GROUP_TEXT));
  LinkLabel->SetVisible(false);
  ProgressLabel = Caption(u"encoder_progress", EncoderText(u"ProgressLabel", u"Encoding:"));
  TotalLabel = Caption(u"encoder_total", EncoderText(u"TotalProgress", u"Total:"));

  auto TextBox = [&](const String& Name) {
    TFrameMemo* M = AllocFrameMemo(MainPanel->AddFrame(), Name);
    M->ReadOnly = true;
    M->SetColor(ChangeAlpha(TxtFone, 150));
    if (Styles) M->SetFont(Styles->TxtFont);
    // Parked outside the visible area instead of hidden; TransformImage moves the box into view
    // when its text is wanted.
    M->SetBoundsRect({-9000, -9000, -9000 + 600, -9000 + 100});
    return M;
  };
  HTMLText = TextBox(u"encoder_html");
  HTMLText->SetTabStop(true);
  HTMLHelpPanel = new TFramePanel(MainPanel->AddFrame());
  HTMLHelpPanel->SetColor(ChangeAlpha(TxtFone, 180));
  HTMLHelpPanel->SetOrigin(-9500, -9500);
  HTMLHelpLabel = AllocFrameCaption(HTMLHelpPanel->AddFrame(), u"encoder_html_help");
  HTMLHelpLabel->SetText(EncoderText(u"HTMLHelp", u"Copy this code into your web page:"));
  SizeToText(HTMLHelpLabel);
  HTMLHelpLabel->SetOrigin(IScale(5), IScale(5));
  NoticeText = TextBox(u"encoder_notice");
  NoticeText->SetWordWrap(true);

  PauseButton = MakeButton(u"encoder_pause", Lang(u"Objects", u"M_BtnPause", u"Pause"), true);
  CancelButton = MakeButton(u"encoder_cancel", Lang(u"Common", u"BtnCancel", u"Cancel"), true);
  CloseButton = MakeButton(u"encoder_close", Lang(u"Common", u"BtnClose", u"Close"), false);
  PlayButton = MakeButton(u"encoder_play", EncoderText(u"BtnPlay", u"Play"), false);
  ShowInFolderButton = MakeButton(u"encoder_show", Lang(u"Main menu", u"ShowInFinder", u"Show in Folder"), false);
  if (ShowInFolderButton) ShowInFolderButton->SetHSizeMode(CSM_AUTO);
  // Cancel and Close share one place and are shown one at a time, so both can have the cancel
  // role.
  if (CancelButton) CancelButton->SetCancel(true);
  if (CloseButton) CloseButton->SetCancel(true);

  SeparatorLine = new TFramePanel(MainPanel->AddFrame());
  SeparatorLine->SetColor(CCOLOR_GROUP_LINE);
  // The placeholder until the encoder's first picture: the dialog tone.
  if (TSysBitmap* B = AllocSysBitmap(16, 16, PF_BGRA8)) {
    B->FillRect(Rect(0, 0, 16, 16), DlgFone);
    PreviewImage->SetImage(AllocImageWrapper(B, true, u"encoder_preview_black_dummy"), true, ism_ResetTransformOnly);
  }
  ReadyCheck = AllocFrameCaption(MainPanel->AddFrame(), u"encoder_readycheck");
  if (TImage* Check = LoadImageFromStrRes(std::string(CHECK_64X64_BMP), u".bmp"))
    ReadyCheck->InsertImage(Check, true, true);
  SizeToText(ReadyCheck);
  ReadyCheck->SetOrigin(-10000, -10000);

  if (FormServices) FormServices->OnCloseQuery = MakeMethod<&TKivFrameEncoder::CloseQuery>(this);
  for (TFrameControl* C : {static_cast<TFrameControl*>(CancelButton), static_cast<TFrameControl*>(CloseButton),
                           static_cast<TFrameControl*>(PlayButton), static_cast<TFrameControl*>(PauseButton),
                           static_cast<TFrameControl*>(ShowInFolderButton), static_cast<TFrameControl*>(FileLabel)})
    if (C) C->GetEvents()->Add(CTRL_EVENT_CLICK, this);
  // A long encode keeps the display awake for the life of the process.
  if (TScreen* S = Screen()) S->SetBlockPowerSave(true);
  // A pulse that comes before Init finds FStarted unset and asks for no other, which is why Init
  // asks again.
  PulseAnimate();
  // Until now the layout methods returned early, because they touch controls that did not exist
  // yet. The call below does the first full layout.
  FLayoutReady = true;
  DoAfterSetSize();
}

// Gives null when no button factory is installed. The buttons are children of the component itself
// and not of MainPanel, which ends above their row.
TFrameButton* TKivFrameEncoder::MakeButton(const String& Name, const String& Text, bool Visible) {
  TFrameButton* B = ALLOCFRAMEBUTTON ? ALLOCFRAMEBUTTON(AddFrame(), Name) : nullptr;
  if (!B) return nullptr;
  B->GetCaption()->SetText(Text);
  B->SetSize(IScale(100), IScale(25));
  B->SetVisible(Visible);
  return B;
}

// Callers compare ticks by unsigned difference, which stays right when the 32-bit count wraps:
// from 4294967196 to 100 is 200 ms.
uint32_t TKivFrameEncoder::Now() const { return Clock ? Clock() : TimeGetTime(); }

TImage* TKivFrameEncoder::PreviewPicture() const { return PreviewImage ? PreviewImage->Image : nullptr; }

String TKivFrameEncoder::PlacementFile() const { return Prog()->DataFolder + u"/" + ENCODERPROGRESSINI; }

// Does nothing unless KeepsPlacement is set, as CreateEncoderWindow does. A failed save is only
// logged, so closing goes on.
void TKivFrameEncoder::SavePlacement() {
  if (!KeepsPlacement || !FormServices) return;
  // A new file holding only the placement.
  (void)ForceCreateFolder(Prog()->DataFolder);
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  Ini->WriteString(u"EncoderProgress", u"FormPlacement", GetFormPlacementStr(FormServices, TRect()));
  if (!Ini->SaveToFile(PlacementFile()) && Log) Log->Str(u"cannot save the window placement to " + PlacementFile());
}

void TKivFrameEncoder::RestorePlacement() {
  if (!FormServices) return;
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  String Text;
  if (FileExists(PlacementFile()) && Ini->LoadFromFile(PlacementFile()))
    Text = Ini->ReadString(u"EncoderProgress", u"FormPlacement", String());
  TControlStyles* S = GetControlStyles();
  const double SX = S ? S->ScaleX : 1, SY = S ? S->ScaleY : 1;
  // Called even with an empty text, when no placement could be read. The size passed along is 800
  // x 600 scaled per axis: 1200 x 900 at a scale of 1.5.
  SetFormPlacementStr(FormServices, Text, TRect(), int32_t(std::nearbyint(800 * SX)),
                      int32_t(std::nearbyint(600 * SY)));
}

// Starts the job, then fills the window from its settings. When the first file cannot start,
// FStarted stays false, so the update and close paths do not take the job for a running one.
bool TKivFrameEncoder::Init(const String& Params) {
  // Handed over before the job's Init, which starts the first file and so already needs an
  // encoder.
  if (AllocEncoder) FJob->AllocEncoder = AllocEncoder;
  const bool Ok = FJob->Init(Params);
  const TEncoderJobSettings& S = FJob->Settings();
  const bool Several = FJob->FileCount() > 1;
  // With a single file the total would only repeat the file's own bar.
  TotalBar->SetVisible(Several);
  TotalLabel->SetVisible(Several);
  FShownFile = 0;
  FNoticeShown = (S.Flags & EncFlagNotice) != 0;
  if (FNoticeShown)
    NoticeText->SetLines(0, EncoderText(u"NoHWLongText",
                                            u"The graphics card cannot help with this encode: it runs on the "
                                            u"processor and takes longer."));
  if (FormServices && KeepsPlacement) FormServices->SetCaption(CaptionOfType(S.OutputType) + u" " + S.Description);
  // A preview's output may vanish with its folder when the job is freed, so its name is not shown.
  FileLabel->SetVisible(!FJob->PreviewMode());
  FileLabel->SetText(FJob->CurrentOutput());
  DoAfterSetSize();
  FStarted = Ok;
  if (!Ok) ReportCannotStart(FJob->CurrentOutput());
  // The window may have been shown since the constructor asked.
  else PulseAnimate();
  return Ok;
}

// Puts the cause in the progress line and in a message box, then ends as a failure. The exit code
// is settled and the host told only after the box has been answered.
void TKivFrameEncoder::ReportCannotStart(const String& Output) {
  // The first cause, as the job has it; the blanket text only when none was
  // given.
  const String Reason = FJob->GetError();
  FMessage = Reason.empty() ? EncoderText(u"MessageCantCreateFile", u"Cannot create the file") + u": " + Output : Reason;
  SetProgressText(FMessage);
  ShowFrameMessageBox(FormServices, FMessage,
                      Lang(u"CommonDialogs", u"Error", u"Error"), {Lang(u"Common", u"BtnTerminate", u"Terminate")}, 0,
                      GetDlgIcon(dit_Error), 0);
  // Nothing runs: only Close is left to press.
  for (TFrameButton* B : {PauseButton, CancelButton})
    if (B) B->SetVisible(false);
  if (!FButtonsHidden && CloseButton) CloseButton->SetVisible(true);
  SetProgramResult(false);
  Stopped(false);
}

void TKivFrameEncoder::SetProgramResult(bool Succeeded) {
  // The process of a window of its own ("-encoder") ends with 0 only for a
  // complete output, as the window-less mode does; a slow shutdown after it
  // does not change that.
  if (KeepsPlacement) SettleRunExitCode(Succeeded ? 0 : 1);
}

// A set handler also means that the host decides about closing: the paths in this class call
// CloseForm only while it is empty.
void TKivFrameEncoder::Stopped(bool CloseRequested) {
  if (OnEncodingStop) OnEncodingStop(CloseRequested);
}

// The flag stays set, so no later step brings a button back and CloseClick asks nothing. The new
// layout gives the height of the button row to the panels.
void TKivFrameEncoder::HideAllButtons() {
  FButtonsHidden = true;
  for (TFrameButton* B : {PauseButton, PlayButton, CancelButton, CloseButton, ShowInFolderButton})
    if (B) B->SetVisible(false);
  DoAfterSetSize();
}

// The job is gone once Dispose has run; a late call then reads 0.
double TKivFrameEncoder::FPSProgress() { return FJob ? FJob->FPSProgress() : 0; }

int32_t TKivFrameEncoder::ElapsedTime() { return FJob ? FJob->ElapsedTime() : 0; }

// The bars begin where this text ends, so a new text needs a new layout.
void TKivFrameEncoder::SetProgressText(const String& Text) {
  ProgressLabel->SetText(Text);
  AdjustProgressAndLabels();
}

// Each pulse has to ask for the next one; a return without PulseAnimate ends the updates. The
// upload comes first because it runs after the job, when FFinished is already set.
void TKivFrameEncoder::DoAnimate() {
  TFormComponent::DoAnimate();
  if (FUploading) {
    const uint32_t T = Now();
    if (T - FLastUpdateTick >= EncUpdateMs) {
      FLastUpdateTick = T;
      UpdateUploadDisplay();
    }
    // UpdateUploadDisplay may just have ended the upload, and then no further pulse is needed.
    if (FUploading) PulseAnimate();
    return;
  }
  if (!FJob || !FStarted || FFinished) return;
  const uint32_t T = Now();
  // A file whose output has just been closed is taken up at once (the job
  // ends or starts the next file): its end does not wait for the display's
  // period. Otherwise a pulse reads the tick and one flag.
  TKivEncoder* E = FJob->GetEncoder();
  if (T - FLastUpdateTick >= EncUpdateMs || (E && E->GetFileClosed())) {
    FLastUpdateTick = T;
    UpdateDisplay();
  }
  if (!FFinished) PulseAnimate();
}

// The job moves on first, so that the end of a file or the start of the next is seen before any
// figure is read.
void TKivFrameEncoder::UpdateDisplay() {
  if (!FJob || !FStarted || FFinished) return;
  FJob->Update();
  if (FJob->GetFinished()) {
    FinishJob();
    return;
  }
  // A stopped encode shows no more progress while it winds down.
  if (FCancelled) return;
  if (FJob->CurrentFile() != FShownFile) {
    // The next file of the list has started.
    FShownFile = FJob->CurrentFile();
    FileBar->SetRate(0);
    // The next file's encoding time starts from zero, so the old mark would hold the labels back
    // until it was passed.
    FLastLabelRefresh = 0;
    // Files before the current one count as complete: index 1 of 4 files gives 1 * 100 / 4 = 25.
    TotalBar->SetRate(float(FShownFile * 100.0 / FJob->FileCount()));
    FileLabel->SetText(FJob->CurrentOutput());
    if (FormServices) FormServices->SetFormProgress(fps_Normal, float(FShownFile) / FJob->FileCount());
  }
  // Fetched after the job's Update, which may have replaced the encoder of the last file with a
  // new one.
  TKivEncoder* E = FJob->GetEncoder();
  if (!E) return;
  const String Label = E->IsStabilizing() ? EncoderText(u"ProgressLabel4", u"Stabilizing:")
                                          : EncoderText(u"ProgressLabel", u"Encoding:");
  // Setting the text lays out the whole row again, so it is done only on a change.
  if (Label != ProgressLabel->GetText()) SetProgressText(Label);
  const double P = E->GetTotalProgress();
  ShowProgress(P);
  const int32_t Elapsed = E->GetElapsedTime();
  if (Elapsed - FLastLabelRefresh >= EncLabelMs) RefreshLabels(P, Elapsed);
  if (Elapsed - FLastPreviewRefresh > EncPreviewMs) {
    if (TImage* Img = E->GetPreview()) ShowPreview(Img);
    FLastPreviewRefresh = Elapsed;
  }
}

void TKivFrameEncoder::ShowProgress(double P) {
  // Steps of at most 0.001 percent are dropped, which spares the bars needless redrawing.
  if (std::fabs(P - FileBar->Rate) <= 0.001) return;
  const int32_t Count = FJob && FJob->FileCount() > 0 ? FJob->FileCount() : 1;
  FileBar->SetRate(float(P));
  // Index 1 of 4 files at 50 percent gives (100 + 50) / 4 = 37.5; the window's own progress runs
  // from 0 to 1 and gets 0.375.
  TotalBar->SetRate(float((FShownFile * 100 + P) / Count));
  if (FormServices) FormServices->SetFormProgress(fps_Normal, 0.01f * TotalBar->Rate);
}

void TKivFrameEncoder::ShowPreview(TImage* Image) {
  PreviewImage->SetImage(Image, true, ism_ResetTransformOnly);
  // Must be cleared before TransformImage: the placeholder is stretched over the whole area, while
  // a real picture keeps its proportions.
  FPreviewIsPlaceholder = false;
  TransformImage();
}

void TKivFrameEncoder::RefreshLabels(double P, int32_t Elapsed) {
  TimeElapsedLabel->SetText(ElapsedText(Elapsed));
  // 25 percent done in 60000 ms leaves 75 * 60000 / 25 = 180000 ms, shown as 00:03:00.
  TimeRemainingLabel->SetText(RemainingText(EncodeRemainingTime(P, Elapsed)));
  FPSLabel->SetText(SpeedText(FJob ? FJob->FPSProgress() : 0));
  FLastLabelRefresh = Elapsed;
  AdjustProgressAndLabels();
}

// Setting FFinished first keeps UpdateDisplay from coming here again. A disc or an upload returns
// early, and the end of that stage then does the buttons, the exit code and the host's notice.
void TKivFrameEncoder::FinishJob() {
  FFinished = true;
  FSucceeded = FJob->GetSucceeded();
  TotalBar->SetRate(100);
  // The last figures and picture of the encode, which may have been too
  // short for a refresh.
  if (TKivEncoder* E = FJob->GetEncoder()) {
    RefreshLabels(E->GetTotalProgress(), E->GetElapsedTime());
    if (TImage* Img = E->GetPreview()) ShowPreview(Img);
  }
  const TEncoderJobSettings& S = FJob->Settings();
  if (S.OutputType == 5 && FSucceeded) {
    SetProgressText(EncoderText(u"ProgressLabel3", u"Making the disc:"));
    Authorize();
    return;
  }
  // Upload gives false when no uploader is installed or it does not start; the job then ends here
  // like a plain encode.
  if (S.OutputType == 3 && FSucceeded && Upload()) {
    SetProgressText(EncoderText(u"ProgressLabel2", u"Uploading:"));
    FileBar->SetRate(0);
    if (FormServices) FormServices->SetFormProgress(fps_Normal, 0);
    return;
  }
  if (FSucceeded && S.OutputType == 4 && !FJob->HTML5Snippet().empty()) {
    // Only filled here; the box comes into view through TransformImage, which ShowFinishedButtons
    // calls.
    HTMLText->Clear();
    HTMLText->SetLines(0, FJob->HTML5Snippet());
  }
  // A stop by the user has already put its own message in the line, which must stay.
  if (!FSucceeded && !FCancelled) {
    FMessage = FJob->GetError().empty() ? String(u"The encoding failed.") : FJob->GetError();
    SetProgressText(FMessage);
  }
  ShowFinishedButtons(FSucceeded);
  SetProgramResult(FSucceeded);
  Stopped(FCloseRequested);
  if (FJob->PreviewMode() && FSucceeded) {
    if (!FPreviewOpened) {
      FPreviewOpened = true;
      OpenOutput(false);
    }
  } else if (FCloseRequested && !OnEncodingStop && FormServices) {
    FormServices->CloseForm(true);
  }
}

// The shared last step of encodes, discs and uploads. FFinished and FSucceeded must be set before
// it, as TransformImage reads both.
void TKivFrameEncoder::ShowFinishedButtons(bool Succeeded) {
  // The last reading of the encoder may lie below 100, yet a complete output should show a full
  // bar.
  if (Succeeded && FileBar->Rate < 100) {
    FileBar->SetRate(100);
    if (FormServices) FormServices->SetFormProgress(fps_Normal, 1.0f);
  }
  if (Succeeded)
    ShowReadyCheck();
  else
    ReadyCheck->SetOrigin(-10000, -10000);  // a disc step that failed or was stopped took it back
  for (TFrameButton* B : {PauseButton, CancelButton})
    if (B) B->SetVisible(false);
  if (!FButtonsHidden) {
    if (CloseButton) CloseButton->SetVisible(true);
    if (PlayButton) PlayButton->SetVisible(Succeeded);
    if (ShowInFolderButton) ShowInFolderButton->SetVisible(Succeeded && !FJob->PreviewMode());
  }
  // The speed takes the place of the time left.
  TimeRemainingLabel->SetVisible(false);
  FPSLabel->SetOrigin(TimeRemainingLabel->GetOrigin().X, FPSLabel->GetOrigin().Y);
  TransformImage();
}

// Hook for an uploader, called with this window and the output's name. While it is null, a job of
// type 3 ends after its encode.
TStartEncoderUpload StartEncoderUpload = nullptr;

namespace {
// Guards the closing flag against an uploader's thread and the upload state
// it reports; one for the process.
std::mutex UploadUnitLock;
}  // namespace

bool TKivFrameEncoder::Upload() {
  if (!StartEncoderUpload) return false;
  {
    // Cleared before the uploader starts, since its thread may report before the start call
    // returns; clearing later could wipe out a first report or the link.
    std::lock_guard G(UploadUnitLock);
    FUploadProgress = 0;
    FUploadTimeToEnd = 0;
    FUploadLink.clear();
    FLinkReceived = false;
  }
  FUploading = true;
  FLinkShown = false;
  // A refused start takes FUploading back, so that FinishJob can end the job in the plain way.
  if (!StartEncoderUpload(this, FJob->CurrentOutput())) {
    FUploading = false;
    return false;
  }
  PulseAnimate();
  return true;
}

// Progress is in thousandths and TimeToEnd in milliseconds. Returning true tells the uploader to
// stop. It may run on the uploader's thread, so it only stores values and touches no control.
bool TKivFrameEncoder::UploadCallBack(int32_t Progress, int32_t TimeToEnd) {
  LogOut(u"UploadCallBack, prog=" + IntToStr(Progress) + u", timetoend= " + IntToStr(TimeToEnd));
  std::lock_guard G(UploadUnitLock);
  if (FClosing) return true;
  FUploadProgress = Progress;
  FUploadTimeToEnd = TimeToEnd;
  return false;
}

// Only stores the link; the next UpdateUploadDisplay shows it and ends the upload.
void TKivFrameEncoder::ReceiveLink(const String& Link) {
  std::lock_guard G(UploadUnitLock);
  FLinkReceived = true;
  FUploadLink = Link;
}

// Takes copies under the lock and draws from them, so an uploader's report never waits for the
// controls.
void TKivFrameEncoder::UpdateUploadDisplay() {
  int32_t Progress, TimeToEnd;
  String Link;
  bool Received;
  {
    std::lock_guard G(UploadUnitLock);
    Progress = FUploadProgress;
    TimeToEnd = FUploadTimeToEnd;
    Link = FUploadLink;
    Received = FLinkReceived;
  }
  // A received link ends the upload whatever the progress says. Without a link, a progress of 1000
  // ends it too.
  if (Received) {
    FLinkShown = true;
    LinkLabel->SetText(Link);
    LinkLabel->SetSize(LinkLabel->GetRequiredWidth(), LinkLabel->GetRequiredHeight(0));
    LinkLabel->SetOrigin(FileLabel->GetOrigin().X, FileLabel->GetOrigin().Y);
    LinkLabel->SetVisible(true);
    FileLabel->SetVisible(false);
    ShowReadyCheck();
    EndUpload();
  } else if (Progress >= 1000) {
    EndUpload();
  } else {
    FileBar->SetRate(float(Progress * 0.1));
    if (FormServices) FormServices->SetFormProgress(fps_Normal, float(Progress * 0.001));
    // The time spent is worked out from the time left and the share done: 30000 ms left at 250
    // gives 30000 * 250 / 750 = 10000 ms. Progress is below 1000 here, so the divisor is never 0.
    const int32_t Elapsed =
        Progress < 1 ? 0 : int32_t(std::nearbyint(double(TimeToEnd) * Progress / (1000.0 - Progress)));
    TimeElapsedLabel->SetText(ElapsedText(Elapsed));
    TimeRemainingLabel->SetText(RemainingText(TimeToEnd));
    AdjustProgressAndLabels();
  }
}

// The upload is over (done or its link shown): the window ends like any
// other finished job, and its host hears of it.
void TKivFrameEncoder::EndUpload() {
  // Cleared first, so that DoAnimate asks for no further pulse after this one.
  FUploading = false;
  ShowFinishedButtons(true);
  if (FLinkShown) {
    LinkLabel->SetVisible(true);
    FileLabel->SetVisible(false);
  }
  SetProgramResult(true);
  Stopped(FCloseRequested);
  if (FCloseRequested && !OnEncodingStop && FormServices) FormServices->CloseForm(true);
}

// Uses the place worked out by the last TransformImage; until then the check is parked out of
// view.
void TKivFrameEncoder::ShowReadyCheck() { ReadyCheck->SetBoundsRect(FReadyCheckRect); }

// Starts the disc step on all outputs of the job, with the folder path taken from the first. If it
// starts, FinishAuthoring ends the job later; if not, the job ends here as failed with the reason
// given.
void TKivFrameEncoder::Authorize() {
  // The member is emptied before Close runs, so nothing called from there can find a step that is
  // being closed.
  if (FAuthoring) std::exchange(FAuthoring, nullptr)->Close();
  TDynStringArray Outputs = FJob->Outputs();
  const String First = Outputs.empty() ? FJob->CurrentOutput() : Outputs.front();
  String Error;
  FAuthoring = TAuthoringMonitor::Start(
      Outputs, (FJob->Settings().Flags & EncFlagBluRay) != 0, ExtractFilePath(First, false),
      [this](TAuthoringMonitor* Sender) { FinishAuthoring(Sender); }, Error);
  if (FAuthoring) return;
  FSucceeded = false;
  FMessage = Error;
  SetProgressText(Error);
  ShowFinishedButtons(false);
  SetProgramResult(false);
  Stopped(FCloseRequested);
}

void TKivFrameEncoder::FinishAuthoring(TAuthoringMonitor* Sender) {
  // The encode had already set this to true; from here on it stands for the disc, so a failed disc
  // makes the whole job a failure.
  FSucceeded = Sender->Succeeded();
  if (!FSucceeded) {
    FMessage = Sender->Error();
    SetProgressText(FMessage);
  }
  ShowFinishedButtons(FSucceeded);
  SetProgramResult(FSucceeded);
  // The host learns of the end like that of any other job.
  Stopped(FCloseRequested);
  if (FCloseRequested && !OnEncodingStop && FormServices) FormServices->CloseForm(true);
}

bool TKivFrameEncoder::AskStop(const String& Yes, const String& No) {
  // However it is asked (the Stop button, closing the window, Ctrl+Q), the
  // encode holds still while the question is open: an answer to stop finds
  // it where it was asked, not further on or finished; an answer to go on
  // lets it continue from there (a pause the user chose stays).
  TKivEncoder* E = FJob ? FJob->GetEncoder() : nullptr;
  const bool Held = E && !FFinished && !E->GetPaused();
  if (Held) E->SetPaused(true);
  // Button 0 is the first text, Yes; any other result means that the encode goes on.
  const bool Stop = ShowFrameMessageBox(FormServices,
                                        EncoderText(u"MessageBoxCancelText", u"Do you want to stop the encoding?"),
                                        EncoderText(u"MessageBoxCancelCaption", u"Stop encoding"), {Yes, No}, 1,
                                        GetDlgIcon(dit_Information), 1) == 0;
  // The job may have ended meanwhile (its parent gone): only the encoder
  // that was held is let go.
  if (Held && !Stop && FJob && FJob->GetEncoder() == E) E->SetPaused(false);
  return Stop;
}

// Makes the next UploadCallBack return true and cancels the job. The job finishes only with an
// Update after its file is closed, so the pulses have to go on after this call.
void TKivFrameEncoder::StopJob() {
  {
    std::lock_guard G(UploadUnitLock);
    FClosing = true;
  }
  if (FJob) FJob->Cancel();
}

// A finished encode can still be stopped while its disc is being made, hence the look at
// FAuthoring.
void TKivFrameEncoder::CancelClick() {
  if ((FFinished && !FAuthoring) || FCancelled) return;
  if (!AskStop(Lang(u"Common", u"BtnTerminate", u"Terminate"), Lang(u"Common", u"BtnContinue", u"Continue")))
    return;
  Terminate();
}

// Needs a running disc step: FAuthoring is used without a check, and Terminate tests it before the
// call.
void TKivFrameEncoder::StopAuthoring() {
  // The muxer is ended (with what it started) and the step gives up; the
  // disc is not made.
  std::exchange(FAuthoring, nullptr)->Close();
  FCancelled = true;
  FSucceeded = false;
  FMessage = u"The disc authoring was stopped.";
  SetProgressText(FMessage);
  ShowFinishedButtons(false);
  SetProgramResult(false);
  Stopped(FCloseRequested);
  if (FCloseRequested && !OnEncodingStop && FormServices) FormServices->CloseForm(true);
}

// Stops without asking. A disc step ends at once, but an encode is only asked to stop: FFinished
// stays false until its file is closed, and FinishJob then runs as usual. The host's stop handler
// is therefore called here and once more from there.
void TKivFrameEncoder::Terminate() {
  if (FAuthoring && !FCancelled) {
    StopAuthoring();
    return;
  }
  if (FFinished || FCancelled) return;
  // The progress line says that the encode was stopped; the bars and
  // figures go.
  FMessage = EncoderText(u"EncodingStopped", u"The encoding was stopped.");
  SetProgressText(FMessage);
  for (TFrameControl* C : {static_cast<TFrameControl*>(TotalLabel),
                           static_cast<TFrameControl*>(FileBar), static_cast<TFrameControl*>(TotalBar),
                           static_cast<TFrameControl*>(TimeElapsedLabel),
                           static_cast<TFrameControl*>(TimeRemainingLabel), static_cast<TFrameControl*>(FPSLabel),
                           static_cast<TFrameControl*>(CancelButton), static_cast<TFrameControl*>(PauseButton)})
    if (C) C->SetVisible(false);
  if (!FButtonsHidden && CloseButton) CloseButton->SetVisible(true);
  // Keeps UpdateDisplay from refreshing the hidden figures, and FinishJob from writing an error
  // over the message set above.
  FCancelled = true;
  StopJob();
  Stopped(false);
}

void TKivFrameEncoder::CloseClick() {
  const bool Running = FStarted && !FFinished && !FCancelled;
  // With the buttons hidden the encode is stopped without a question.
  if (Running && !FButtonsHidden &&
      !AskStop(Lang(u"Messages", u"Button_Yes", u"Yes"), Lang(u"Messages", u"Button_No", u"No")))
    return;
  SavePlacement();
  StopJob();
  // When the host has a stop handler, the window is left open for it to close.
  if (!OnEncodingStop && FormServices) {
    if (Running) FCloseRequested = true;  // closed once the file is
    else FormServices->CloseForm(true);
  }
}

// Once a close has been accepted, FCloseRequested is set and a further attempt asks nothing. After
// an earlier stop there is no question either, but the window still waits for the file to be
// closed.
void TKivFrameEncoder::CloseQuery(TFormServices*, bool* CanClose) {
  const bool Running = FStarted && !FFinished;
  if (!FCloseRequested && Running && !FCancelled &&
      !AskStop(Lang(u"Messages", u"Button_Yes", u"Yes"), Lang(u"Messages", u"Button_No", u"No"))) {
    if (CanClose) *CanClose = false;
    return;
  }
  SavePlacement();
  StopJob();
  FCloseRequested = true;
  // A running job keeps its window until its file is closed; the finishing
  // step then closes it. A job that ended while the question was open has
  // no finishing step left to do that: the window goes now.
  if (CanClose) *CanClose = !(FStarted && !FFinished);
}

// Works on the first output even when the job made several. The opener is made on first use and
// kept until Dispose, because it can report a failure after this method has returned.
void TKivFrameEncoder::OpenOutput(bool Reveal) {
  // Through the launcher hooks, as the task list's Play and Show in Folder.
  const TDynStringArray& Outputs = FJob->Outputs();
  const String First = Outputs.empty() ? FJob->CurrentOutput() : Outputs.front();
  if (First.empty()) return;
  // Nothing could be started for it (no desktop opener), or the opener
  // failed: the user is told.
  if (!FOpener)
    FOpener = new TOutputOpener([this](const String& Caption, const String& Text) {
      if (FormServices)
        ShowFrameMessageBox(FormServices, Text, Caption, {Lang(u"Common", u"BtnOK", u"OK")}, 0,
                            GetDlgIcon(dit_Error), 0);
    });
  FOpener->Open(Reveal ? RevealFileInFolder : OpenFileWithSystem, First,
                Reveal ? Lang(u"Messages", u"OutputExplorer", u"Explorer file error?")
                       : Lang(u"Messages", u"OutputPlay", u"Play File Error?"),
                Reveal ? TOutputOpener::owFolder : TOutputOpener::owFile);
}

void TKivFrameEncoder::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFormComponent::EventProc(Sender, EventID, Data);
  if (EventID != CTRL_EVENT_CLICK || !Sender) return;
  if (Sender == PauseButton) {
    TKivEncoder* E = FJob ? FJob->GetEncoder() : nullptr;
    if (!E || FFinished) return;
    const bool Paused = E->GetPaused();
    E->SetPaused(!Paused);
    // Paused holds the state before the switch, so an encode that was paused now runs and the
    // button offers Pause again.
    PauseButton->GetCaption()->SetText(Paused ? Lang(u"Objects", u"M_BtnPause", u"Pause")
                                              : EncoderText(u"BtnResume", u"Resume"));
  } else if (Sender == CancelButton) {
    CancelClick();
  } else if (Sender == CloseButton) {
    CloseClick();
  } else if (Sender == PlayButton || Sender == FileLabel) {
    // The file label acts as Play except in a preview job, and neither does anything before the
    // job has succeeded.
    if (FSucceeded && !(Sender == FileLabel && FJob->PreviewMode())) OpenOutput(false);
  } else if (Sender == ShowInFolderButton) {
    if (FSucceeded && !FJob->Outputs().empty()) OpenOutput(true);
  }
}

// Gives the button row and the lines of progress their fixed heights and leaves the rest to the
// preview. Skipped until the constructor has made every control.
void TKivFrameEncoder::DoAfterSetSize() {
  TFormComponent::DoAfterSetSize();
  if (!FLayoutReady) return;
  const int32_t W = Width, H = Height;
  const int32_t CW = CancelButton ? CancelButton->Width : IScale(100);
  const int32_t CH = CancelButton ? CancelButton->Height : IScale(25);
  const int32_t Extra = FButtonsHidden ? 2 * IScale(EncM) + CH : 0;
  // At scale 1 with a height of 600 and buttons of 25, the preview gets 600 - 88 - 25 = 487. With
  // hidden buttons Extra is 16 + 25 = 41, which makes it 528.
  const int32_t A = H - IScale(6 * EncM + 2 * EncG) - CH + Extra;
  FPreviewArea = {W, A};
  MainPanel->SetBoundsRect({0, 0, W, H - IScale(2 * EncM) - CH + Extra});
  PreviewPanel->SetBoundsRect({0, 0, W, A});
  PreviewImage->SetBoundsRect({0, 0, W, A});
  SeparatorLine->SetBoundsRect({0, A, W, A + 1});
  const int32_t CX = W - IScale(EncM) - CW, CY = H - IScale(EncM - 1) - CH;
  if (CancelButton) CancelButton->SetOrigin(CX, CY);
  if (CloseButton) CloseButton->SetOrigin(CX, CY);
  // Play and Pause have the same right edge beside Close and Cancel; ShowFinishedButtons hides
  // Pause before it shows Play.
  if (PlayButton) PlayButton->SetOrigin(CX - IScale(EncM) - PlayButton->Width, CY);
  if (ShowInFolderButton) ShowInFolderButton->SetOrigin(IScale(EncM), CY);
  if (PauseButton) {
    PauseButton->SetSize(IScale(100), IScale(25));
    PauseButton->SetOrigin(CX - IScale(EncM) - PauseButton->Width, CY);
  }
  FileLabel->SetBoundsRect({IScale(EncM), A + IScale(EncM), W - IScale(EncM), A + IScale(EncG + EncM)});
  LinkLabel->SetOrigin(FileLabel->GetOrigin().X, FileLabel->GetOrigin().Y);
  AdjustProgressAndLabels();
  TransformImage();
}

// Works from left to right, each control placed by the measured width of the one before it. A
// caption must therefore be sized before its neighbour is placed.
void TKivFrameEncoder::AdjustProgressAndLabels() {
  if (!FLayoutReady) return;
  const int32_t A = FPreviewArea.cy;
  // At scale 1 the file label ends at A + 28, so the text starts at A + 39 and the bar at A + 36:
  // the text sits 3 pixels below the bar's top edge. The total row keeps the same offset.
  const int32_t Y0 = BottomOf(FileLabel) + IScale(EncM + 3);
  SizeToText(ProgressLabel);
  ProgressLabel->SetOrigin(IScale(EncM), Y0);
  const int32_t BarLeft = RightOf(ProgressLabel) + IScale(EncM + 3);
  FileBar->SetBoundsRect({BarLeft, A + IScale(2 * EncM + EncG), RightOf(ProgressLabel) + IScale(EncM + 3 + EncBarLen),
                          A + IScale(2 * EncM + EncG + EncBarH)});
  SizeToText(TotalLabel);
  TotalLabel->SetOrigin(IScale(EncM), BottomOf(FileBar) + IScale(EncM + 3));
  TotalBar->SetBoundsRect(
      {BarLeft, BottomOf(FileBar) + IScale(EncM), RightOf(FileBar), BottomOf(FileBar) + IScale(EncBarH + EncM)});
  SizeToText(TimeElapsedLabel);
  TimeElapsedLabel->SetOrigin(RightOf(FileBar) + IScale(EncM + 3), Y0);
  SizeToText(TimeRemainingLabel);
  TimeRemainingLabel->SetOrigin(RightOf(TimeElapsedLabel) + IScale(2 * EncM), Y0);
  SizeToText(FPSLabel);
  // Once the time left is hidden, the speed stands in its place.
  FPSLabel->SetOrigin(TimeRemainingLabel->GetVisible() ? RightOf(TimeRemainingLabel) + IScale(2 * EncM)
                                                       : TimeRemainingLabel->GetOrigin().X,
                      Y0);
}

// Has to run after each change of the area or the picture. It fits the picture and then places
// what lies over it: the ready check, the code box of an HTML5 job and the notice.
void TKivFrameEncoder::TransformImage() {
  const int32_t AW = FPreviewArea.cx, AH = FPreviewArea.cy;
  TImage* Img = PreviewImage->Image;
  if (Img && AW > 0 && AH > 0 && Img->Width() > 0 && Img->Height() > 0) {
    const TPreviewFit F = FitPreviewImage(AW, AH, Img->Width(), Img->Height(), FPreviewIsPlaceholder);
    // The two vectors scale one image pixel: a picture 400 wide fitted to 533.3 gets a factor of
    // about 1.333.
    PreviewImage->SetTransformation({F.Left, F.Top}, {0, 0}, {F.Width / Img->Width(), 0},
                                    {0, F.Height / Img->Height()});
    const int32_t C = IScale(64);
    // Centred in the preview area, which starts at 0, 0 of MainPanel, so the same numbers hold for
    // the check as its child. An area of 800 x 487 at scale 1 puts it at 368, 211.
    FReadyCheckRect = {(AW - C) / 2, (AH - C) / 2, (AW + C) / 2, (AH + C) / 2};
    const int32_t TW = IScale(600), TH = IScale(100);
    FTextBoxRect = {(AW - TW) / 2, (AH - TH) / 2, (AW + TW) / 2, (AH + TH) / 2};
    const int32_t Type = FJob ? FJob->Settings().OutputType : 0;
    if (Type != 4 && FFinished && FSucceeded) ShowReadyCheck();
    if (Type == 4 && FFinished && FSucceeded) {
      // The notice is parked again, so that it does not lie over the finished page's code.
      NoticeText->SetBoundsRect({-9000, -9000, -9000 + 600, -9000 + 100});
      HTMLText->SetBoundsRect(FTextBoxRect);
      HTMLHelpPanel->SetBoundsRect({FTextBoxRect.Left, FTextBoxRect.Top - IScale(25),
                                    FTextBoxRect.Left + HTMLHelpLabel->GetRequiredWidth() + IScale(10),
                                    FTextBoxRect.Top});
    } else if (FNoticeShown) {
      // Covers the lowest 50 design pixels of the area, only as wide as the picture: width 533.3
      // in an area of 800 runs from 133 to 667.
      NoticeText->SetBoundsRect({int32_t(std::nearbyint((AW - F.Width) * 0.5)), AH - IScale(50),
                                 int32_t(std::nearbyint((AW + F.Width) * 0.5)), AH});
    }
  }
}

// Ends whatever could still call back into this window before its controls go: the disc step, the
// uploader and the opener, then the job. The base class comes last.
void TKivFrameEncoder::Dispose() {
  if (FAuthoring) std::exchange(FAuthoring, nullptr)->Close();
  {
    // An uploader still reporting is told to stop.
    std::lock_guard G(UploadUnitLock);
    FClosing = true;
  }
  // An opener that ends from now on says nothing.
  if (FOpener) FOpener->Close();
  TRefObject::Free(std::exchange(FOpener, nullptr));
  // The member is null before the job is freed, so the progress getters answer 0 if they are asked
  // during the teardown.
  TRefObject::Free(std::exchange(FJob, nullptr));
  TFormComponent::Dispose();
}

TKivFrameEncoder* AllocFrameEncoder(TFrameControl* Parent) { return new TKivFrameEncoder(Parent, true, true, true); }

// Returns null only when no form could be made. A job that cannot start still gives a window,
// which shows the reason.
TKivFrameEncoder* CreateEncoderWindow(const String& Params, TFrameControl* Parent) {
  // The preview is drawn by the window's own drawer, not the GPU one.
  HWACCELERATED = false;
  if (!Parent) {
    TFormServices* S = AllocFrameForm(ffs_Standard, true);
    if (!S || !S->Root) return nullptr;
    Parent = S->Root;
  }
  TKivFrameEncoder* E = AllocFrameEncoder(Parent);
  E->KeepsPlacement = true;
  // Must be set before Init, because the job claims its first output while it starts.
  E->Job()->OutputMarkerFolder = OutputMarkerFolder(Prog()->DataFolder);
  // The placement comes before Show, so the window appears where it belongs. Init comes after
  // Show, as it may put an error box over the window.
  E->RestorePlacement();
  if (E->FormServices) E->FormServices->Show();
  (void)E->Init(Params);
  return E;
}

// The mode installed before is kept as the window-less one. The test matters on a second call:
// saving this file's own function there would make CreateEncoderWindowMode call itself without end
// when no windows can be shown.
void InstallEncoderWindow(bool (*ShowsWindows)()) {
  if (CreateEncoderProgress != &CreateEncoderWindowMode) HeadlessEncoderMode = CreateEncoderProgress;
  EncoderShowsWindows = ShowsWindows;
  CreateEncoderProgress = &CreateEncoderWindowMode;
}
