/*
 * Hosts a show viewer above a bar with play and stop buttons, time texts and a position slider,
 * and keeps them in agreement. Projects enter through Open; the viewer then reports positions to
 * OnChangePosViewer, which moves the slider, refreshes the texts and pauses at the end. User input
 * arrives in EventProc and goes back to the viewer as seeks and pause changes. The play button's
 * glyph doubles as the pause state, and UpdateDepth keeps the panel's own slider updates from
 * being taken for user input.
 */
#include "app/windows/JXViewerPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/presets/VideoConvertBuilder.h"
#include "app/windows/JXRes.h"
#include "base/UTF8.h"
#include "ini/IniFile.h"
#include "media/frames/VideoSource.h"
#include "platform/forms/FormController.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/player/KivEngine.h"
#include "slideshow/viewer/FrameShowViewer.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/controls/FrameMediaButton.h"
#include "toolkit/controls/FrameMediaTracker.h"
#include "toolkit/controls/FrameRadioButton.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/editors/FrameEditText.h"
#include "toolkit/lists/DialogTheme.h"
#include "toolkit/memo/FrameMemo.h"

namespace {

// A bar control that lets its children through and paints nothing itself.
class TJXMediaBar : public TFrameControl {
public:
  using TFrameControl::TFrameControl;
};

// Controls that keep the keys while they are active.
bool KeepsKeys(TFrameControl* C) {
  return dynamic_cast<TFrameCheckBox*>(C) || dynamic_cast<TFrameRadioButton*>(C) || dynamic_cast<TFrameMemo*>(C) ||
         dynamic_cast<TFrameEditText*>(C) || dynamic_cast<TFrameButton*>(C);
}

}  // namespace

// Hours appear only from one hour up and are not padded: 3725045 with milliseconds gives
// "1:02:05.045", while 65000 without them gives "01:05". Negative times count as zero.
String JXTimeText(int64_t Milliseconds, bool WithMilliseconds) {
  if (Milliseconds < 0) Milliseconds = 0;
  int64_t S = Milliseconds / 1000;
  std::string T;
  char Buf[32];
  if (S >= 3600) {
    std::snprintf(Buf, sizeof Buf, "%lld:", static_cast<long long>(S / 3600));
    T += Buf;
    S %= 3600;
  }
  std::snprintf(Buf, sizeof Buf, "%02lld:%02lld", static_cast<long long>(S / 60), static_cast<long long>(S % 60));
  T += Buf;
  if (WithMilliseconds) {
    std::snprintf(Buf, sizeof Buf, ".%03lld", static_cast<long long>(Milliseconds % 1000));
    T += Buf;
  }
  return SysPathToString(T);
}

TJXViewerPanel::TJXViewerPanel(TDrawFrame* AFrame, TPlayAnimator::TTimeFunc TimeFunc)
    : TFrameControl(AFrame), FTimeFunc(std::move(TimeFunc)) {
  GetViewer();
  InitMediaPanel();
}

void TJXViewerPanel::Dispose() {
  TRefObject::Free(std::exchange(SampleProject, nullptr));
  TFrameControl::Dispose();
}

// Creates the viewer on first use and returns the same one afterwards. The constructor calls it
// first, so its callbacks and colours are set before a project can be opened.
TFrameShowViewer* TJXViewerPanel::GetViewer() {
  if (Viewer) return Viewer;
  Viewer = new TFrameShowViewer(this, FTimeFunc);
  Viewer->SetName(u"Viewer");
  Viewer->OnChangePos = [this](TFrameShowViewer*, int32_t Position, int32_t, bool) { OnChangePosViewer(Position); };
  Viewer->OnInit = [this](TFrameShowViewer*) { DoInitDevice(); };
  Viewer->GetEvents()->Add(CTRL_EVENT_MOUSE, this);
  TControlStyles* S = GetControlStyles();
  if (GetDarkMode() && S) {
    const TFColorA C = GetDefHiderColor(S);
    Viewer->SetHiderColor({C.B, C.G, C.R});
  } else {
    Viewer->SetHiderColor({CCOLORVIEWERBKGND.B, CCOLORVIEWERBKGND.G, CCOLORVIEWERBKGND.R});
  }
  return Viewer;
}

void TJXViewerPanel::InitMediaPanel() {
  MediaBar = new TJXMediaBar(AddFrame());
  MediaBar->SetName(u"MediaBar");
  MediaBar->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
  PlayButton = AllocFrameMediaButton(MediaBar->AddFrame(), 0);
  PlayButton->SetName(u"BtnPlay");
  PlayButton->SetBtnIndex(CJXGLYPH_PLAY);
  StopButton = AllocFrameMediaButton(MediaBar->AddFrame(), 0);
  StopButton->SetName(u"BtnStop");
  StopButton->SetBtnIndex(CJXGLYPH_STOP);
  PosText = new TFrameCaption(MediaBar->AddFrame());
  PosText->SetName(u"PosText");
  PosText->SetTransparentMouse(false);
  {
    TFontParams F = PosText->GetControlFont();
    F.Size += 1.5f;
    F.Style = TFontStyleSet(F.Style | FontStyleBit(fs_Underline));
    F.Colors.Color = {0xC8, 0x78, 0x28};  // a link's blue (blue, green, red)
    PosText->SetNewFont(F, TFontParamSet(AllFontParams));
  }
  PosText->SetText(u"0:00:00.000");
  Slider = AllocFrameMediaTracker(MediaBar->AddFrame(), 1.0f, 1.0f);
  Slider->SetName(u"Slider");
  Slider->SetSubPixelSteps(6);
  LengthText = new TFrameCaption(MediaBar->AddFrame());
  LengthText->SetName(u"LengthText");
  LengthText->SetText(u"0:00:00");
  for (TFrameControl* C : {static_cast<TFrameControl*>(PlayButton), static_cast<TFrameControl*>(StopButton),
                           static_cast<TFrameControl*>(PosText)})
    C->GetEvents()->Add(CTRL_EVENT_CLICK, this);
  for (TFrameControl* C : {static_cast<TFrameControl*>(Slider), static_cast<TFrameControl*>(PosText),
                           static_cast<TFrameControl*>(LengthText)})
    C->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  // Nothing is open yet, so this disables the controls and replaces the initial texts with the
  // zero times.
  UpdateViewerState();
}

int32_t TJXViewerPanel::GetLength() { return Viewer ? Viewer->GetShowLength() : 0; }

// Writes to the caller's Ini before opening it. Failures are caught here, so a caller learns of
// one from Opened, not from an exception.
void TJXViewerPanel::Open(TFileAccessor* Accessor, TIniFile* Ini, int32_t Start, bool Paused) {
  try {
    // The panel pauses at the show's end, so its show never repeats: a
    // repeating one (a preset's project may say so) has its sound look ahead
    // into the next pass, and the start of the clip's sound played past the
    // end until the pause reached the device, also when Play was pressed
    // there. A show that stops holds its clock at its length.
    if (Ini) Ini->WriteString(u"Main", u"opt_repeat", u"stop");
    GetViewer()->Open(Accessor, Ini, Start);
    PausedPos = Start;
    // Must precede SetPaused, which copies CurrentPos into PausedPos when pausing; otherwise the
    // previous show's position would become the point Stop returns to.
    CurrentPos = Start;
    Opened = true;
    SetPaused(Paused);
  } catch (...) {
    // A show that cannot be opened leaves the panel empty; nothing is said.
    Opened = false;
  }
  UpdateViewerState();
}

void TJXViewerPanel::OpenVideoFile(const String& Path) {
  // The template is loaded once and kept; each call overwrites its video and times, so one tree
  // serves all files.
  if (!SampleProject) SampleProject = LoadJXTemplate(CVIDEOSAMPLE_KIV);
  if (!SampleProject) return;
  int32_t Duration = 0;
  try {
    Duration = GetDuration(GetVideoFileParams(Path));
  } catch (...) {
    // A file whose length cannot be read is still opened, with a duration of 0.
    Duration = 0;
  }
  if (TIniSection* Slide = SampleProject->FindSection(u"Slide1")) ReplaceMainVideo(Slide, Path, Duration);
  SampleProject->WriteInteger(u"Times", u"opt_synchpos1", Duration);
  TRef<TFileAccessor> Accessor = TRef<TFileAccessor>::Adopt(AllocRealFileAccessor());
  // OpenEmptyProject hides the viewer, so it has to be shown again here.
  GetViewer()->SetVisible(true);
  Open(Accessor.Get(), SampleProject, 0, true);
}

void TJXViewerPanel::OpenEmptyProject() {
  if (TRef<TIniFile> Empty = TRef<TIniFile>::Adopt(LoadJXTemplate(CEMPTY_KIV))) {
    TRef<TFileAccessor> Accessor = TRef<TFileAccessor>::Adopt(AllocRealFileAccessor());
    Open(Accessor.Get(), Empty.Get(), 0, true);
  }
  GetViewer()->SetVisible(false);
}

// The glyph shows what a click would do, so the play glyph means paused. Changing the glyph
// anywhere changes this answer.
bool TJXViewerPanel::GetPaused() { return PlayButton->BtnIndex == CJXGLYPH_PLAY; }

void TJXViewerPanel::SetPaused(bool Paused) {
  if (Paused) {
    // Remembers where playback paused; StopPlay goes back to this point, not to the start.
    PausedPos = CurrentPos;
    PlayButton->SetBtnIndex(CJXGLYPH_PLAY);
  } else {
    // Checked before the glyph changes, so a call while already playing does not count as another
    // start.
    if (GetPaused()) ++FPlayStarts;
    PlayButton->SetBtnIndex(CJXGLYPH_PAUSE);
  }
  if (Viewer) Viewer->SetPause(GetPaused());
}

void TJXViewerPanel::TogglePause() {
  // The show pauses when it reaches its end, and Stop goes back to that
  // pause: without this, Play there would pause again at once and the show
  // could not be played again but by the slider.
  const int32_t L = GetLength();
  if (GetPaused() && Opened && Viewer && L > 0 && CurrentPos >= L) {
    Viewer->SetPosition(0, true);
    OnChangePosViewer(0);
    PausedPos = 0;
  }
  SetPaused(!GetPaused());
}

void TJXViewerPanel::Hold() {
  // Must be read before SetPaused, after which the panel counts as paused.
  const bool Playing = Opened && !GetPaused();
  // Paused, the engine's clock stops at the frame it drew last.
  SetPaused(true);
  TKivEngine* Engine = Viewer ? Viewer->GetEngine() : nullptr;
  if (!Playing || !Engine) return;
  // Reports the engine posted while it played may still be queued behind the
  // click that holds it (a slow machine posts one with every frame): going
  // to the position under a new open drops them, as the engine's reports
  // carry the open they belong to.
  const int32_t At = std::clamp(int32_t(Engine->GetActualTime()), 0, std::max(GetLength(), 0));
  Viewer->SetPosition(At, true);
  OnChangePosViewer(At);
  PausedPos = At;
}

// Returns to the last pause point: paused at 12000 and then played to 20000, the show goes back to
// 12000.
void TJXViewerPanel::StopPlay() {
  if (Viewer && Opened) Viewer->SetPosition(PausedPos, true);
  // Set before SetPaused(true), which copies CurrentPos into PausedPos and would otherwise move
  // the pause point to where playback stopped.
  CurrentPos = PausedPos;
  SetPaused(true);
  UpdateViewerState();
}

void TJXViewerPanel::OnChangePosViewer(int32_t Position) {
  // Moving the slider can raise its change event; while the depth is above zero EventProc ignores
  // it, so a reported position is not sent back as a seek.
  ++UpdateDepth;
  CurrentPos = Position;
  const int32_t L = GetLength();
  Slider->SetPos(L > 0 ? float(double(Position) / L) : 0.0f, false);
  UpdateViewerState();
  // Reaching the end pauses the show, and with it PausedPos becomes the end position.
  if (L > 0 && Position >= L && !GetPaused()) SetPaused(true);
  --UpdateDepth;
}

// Brings texts, enabled states and the play glyph in line with the show. Without an open show of
// positive length the controls are disabled and the times read zero.
void TJXViewerPanel::UpdateViewerState() {
  const int32_t L = GetLength();
  const bool On = Opened && L > 0;
  if (On) {
    PosText->SetText(JXTimeText(CurrentPos, true));
    LengthText->SetText(JXTimeText(L, false));
  } else {
    PosText->SetText(u"00:00.000");
    LengthText->SetText(u"00:00");
  }
  for (TFrameControl* C : {static_cast<TFrameControl*>(PosText), static_cast<TFrameControl*>(LengthText),
                           static_cast<TFrameControl*>(Slider), static_cast<TFrameControl*>(PlayButton),
                           static_cast<TFrameControl*>(StopButton)})
    C->SetEnabled(On);
  // The glyph is left alone during a slider drag because it holds the state from before the drag,
  // which EventProc restores to the viewer on release.
  if (!Slider->Tracking)
    PlayButton->SetBtnIndex((Viewer && Viewer->GetPaused()) || !On ? CJXGLYPH_PLAY : CJXGLYPH_PAUSE);
  // The slider fills the space between the two texts, so a change in either width moves it.
  if (PosText->GetRequiredWidth() != PosText->Width || LengthText->GetRequiredWidth() != LengthText->Width)
    RealignMediaPanel();
}

void TJXViewerPanel::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  const int32_t H = IScaleY(CJXMEDIABARHEIGHT);
  if (MediaBar) MediaBar->SetBoundsRect({0, Height - H, Width, Height});
  // A panel lower than the bar gives the viewer a height of 0 rather than a negative one.
  if (Viewer) Viewer->SetBoundsRect({0, 0, Width, std::max(0, Height - H)});
}

// Lays the bar out from both ends and gives the slider what remains. At scale 1 Play spans 10 to
// 35, Stop 38 to 63, and the position text starts at 73; the length text ends 10 before the right
// edge. With no room left the slider's width is 0.
void TJXViewerPanel::RealignMediaPanel() {
  if (!MediaBar) return;
  const int32_t H = MediaBar->Height, B = IScale(25), Gap = IScale(3), Edge = IScale(10);
  auto Mid = [&](int32_t Ch) { return (H - Ch) / 2; };
  PlayButton->SetBoundsRect({Edge, Mid(B), Edge + B, Mid(B) + B});
  StopButton->SetBoundsRect({Edge + B + Gap, Mid(B), Edge + 2 * B + Gap, Mid(B) + B});
  const int32_t PW = PosText->GetRequiredWidth(), PH = PosText->GetRequiredHeight(PW);
  const int32_t PX = Edge + 2 * B + Gap + Edge;
  PosText->SetBoundsRect({PX, Mid(PH), PX + PW, Mid(PH) + PH});
  const int32_t LW = LengthText->GetRequiredWidth(), LH = LengthText->GetRequiredHeight(LW);
  const int32_t LX = MediaBar->Width - Edge - LW;
  LengthText->SetBoundsRect({LX, Mid(LH), LX + LW, Mid(LH) + LH});
  const int32_t SX = PX + PW + Edge, SW = std::max(0, LX - 2 * Gap - SX);
  const int32_t SH = std::max(Slider->GetRequiredHeight(SW), IScale(16));
  Slider->SetBoundsRect({SX, Mid(SH), SX + SW, Mid(SH) + SH});
}

void TJXViewerPanel::DoInitDevice() {
  if (Viewer) {
    // Removing first keeps a single subscription when the device is initialised again; a second
    // one could toggle the pause twice for one press.
    Viewer->GetEvents()->Remove(CTRL_EVENT_MOUSE, this);
    Viewer->GetEvents()->Add(CTRL_EVENT_MOUSE, this);
  }
  if (MediaBar) MediaBar->SetEnabled(true);
}

// Follows the chain of active children down from the root and deactivates the first control that
// keeps keys, so that key presses are no longer held by it.
void TJXViewerPanel::DoResetActiveItem() {
  TFrameControl* C = GetRoot();
  while (C && C->ActiveChild) {
    TFrameControl* A = C->ActiveChild;
    if (KeepsKeys(A)) {
      C->SetActiveChild(nullptr);
      return;
    }
    C = A;
  }
}

void TJXViewerPanel::DoMouse(TMouseData* M) {
  TFrameControl::DoMouse(M);
  if (M && M->Action == mDown && M->Button == MOUSE_LEFT) DoResetActiveItem();
}

void TJXViewerPanel::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (Sender == Slider && EventID == CTRL_EVENT_CHANGE) {
    // Changes made by the panel itself are dropped here, before they could turn into a seek.
    if (UpdateDepth > 0 || !Viewer) return;
    if (Slider->Tracking) {
      ++UpdateDepth;
      // The slider runs from 0 to 1: at 0.25 in a show of 60000 the position is 15000.
      CurrentPos = int32_t(std::lround(double(GetLength()) * Slider->Pos));
      Viewer->SetPosition(CurrentPos, true);
      UpdateViewerState();
      --UpdateDepth;
    } else {
      // The drag is over, so the viewer takes the state the button kept meanwhile: a show that was
      // playing goes on, a paused one stays paused.
      Viewer->SetPause(GetPaused());
      UpdateViewerState();
    }
  } else if ((Sender == PosText || Sender == LengthText) && EventID == CTRL_EVENT_CHANGE) {
    auto* T = static_cast<TFrameCaption*>(Sender);
    // Reacts to growth alone, where the text would be cut off; UpdateViewerState also handles a
    // text that became narrower.
    if (T->GetRequiredWidth() > T->Width) RealignMediaPanel();
  } else if (Sender == MediaBar && EventID == CTRL_EVENT_AFTER_SIZE) {
    RealignMediaPanel();
  } else if (Sender == Viewer && EventID == CTRL_EVENT_MOUSE) {
    auto* M = dynamic_cast<TMouseData*>(Data);
    // A press on the picture works like the play button, provided the viewer has an engine.
    if (M && M->Action == mDown && M->Button == MOUSE_LEFT && Viewer->GetEngine()) TogglePause();
    if (M && M->Action == mDown && M->Button == MOUSE_LEFT) DoResetActiveItem();
  } else if (Sender == PlayButton && EventID == CTRL_EVENT_CLICK) {
    TogglePause();
    DoResetActiveItem();
  } else if (Sender == StopButton && EventID == CTRL_EVENT_CLICK) {
    StopPlay();
    DoResetActiveItem();
  } else if (Sender == PosText && EventID == CTRL_EVENT_CLICK) {
    // A click on the position text jumps to the start and passes on the current pause state
    // instead of forcing a pause.
    if (Viewer && Opened) Viewer->SetPosition(0, GetPaused());
    DoResetActiveItem();
  }
  TFrameControl::EventProc(Sender, EventID, Data);
}
