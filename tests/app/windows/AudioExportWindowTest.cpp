// The soundtrack export under the test display: a generated clip with sound
// becomes a one-file project of the shipped preset; the options dialog and
// the message box are driven by SDL events through the platform's pump, the
// save dialog is a fake that answers a path, and the worker writes the file
// while the progress panel shows over the owner's content. The written WAV
// and MP3 files are decoded again: their length is the clip's within one
// video frame and they are not silent.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "../../media/ffmpeg/TestClips.h"
#include "DialogWindowFixture.h"
#include "StateWait.h"
#include "FFProbe.h"
#include "TestPaths.h"
#include "app/presets/VideoConvertBuilder.h"
#include "app/presets/VideoPreset.h"
#include "app/windows/FrameAudioExport.h"
#include "app/windows/KivAudioExport.h"
#include "app/windows/ProgressPanel.h"
#include "base/Clock.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "ini/IniFile.h"
#include "media/encode/AudioEncoding.h"
#include "media/ffmpeg/FFMpegAudio.h"
#include "media/ffmpeg/FFmpegStartup.h"
#include "project/convert/KivProjectConverter1.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/editors/FrameComboBox.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FramePopupListBox.h"
#include "toolkit/options/ComboProp.h"
#include "toolkit/services/ButtonsPanel.h"
#include "toolkit/options/OptionsLine.h"
#include "toolkit/services/FrameFormSaveDialog.h"
#include "toolkit/services/FrameMessageBox.h"
#include "toolkit/services/PopupMenu.h"

namespace {

// Every shown caption's text under C, one line each.
void AudioExportShownTexts(TFrameControl* C, String& Said) {
  if (!C || !C->GetVisible()) return;
  if (auto* Cap = dynamic_cast<TFrameCaption*>(C)) Said += Cap->GetText() + u"\n";
  for (TFrameControl* Child : C->Children.Items) AudioExportShownTexts(Child, Said);
}

using appwindowstest::ClickDialogControl;
using appwindowstest::DialogRootOf;
using appwindowstest::FindDialogControl;
using appwindowstest::NewestDialogWindow;

// What the fake save dialog was given and answers.
struct TAudioExportSaveLog {
  static inline String Answer;  // empty: the dialog is cancelled
  static inline String Filter, DefaultExt, Proposed;
  static inline int32_t Runs = 0;
};

class TAudioExportFakeSaveDialog : public TFrameFormSaveDialog {
public:
  using TFrameFormSaveDialog::TFrameFormSaveDialog;

protected:
  bool DoExecute(TFrameControl*) override {
    ++TAudioExportSaveLog::Runs;
    TAudioExportSaveLog::Filter = Filter;
    TAudioExportSaveLog::DefaultExt = DefaultExt;
    TAudioExportSaveLog::Proposed = FileName;
    if (TAudioExportSaveLog::Answer.empty()) return false;
    FileName = TAudioExportSaveLog::Answer;
    return true;
  }
};

TFrameFormSaveDialog* AllocAudioExportFakeSave(TFormServices* S) { return new TAudioExportFakeSaveDialog(S, nullptr); }

// The decoded facts of a written sound file.
struct TAudioExportDecoded {
  bool Opened = false;
  double Ms = 0;        // decoded sample frames at the output rate
  double PeakRatio = 0;  // largest sample over full scale
};

TAudioExportDecoded DecodeAudioExportOutput(const String& Path) {
  TAudioExportDecoded R;
  TRef<TStream> S = OpenRead(StringToSysPath(Path));
  if (!S) return R;
  TRef<TFFMpegAudio> A = MakeRef<TFFMpegAudio>();
  if (!A->Open(S.Get(), Path, false) || A->AudioStreamCount < 1) return R;
  R.Opened = true;
  int64_t Frames = 0;
  int32_t Peak = 0;
  while (A->DecodeAudio(0, 0)) {
    const TWaveInfo& W = A->WaveInfo;
    if (!W.Data || W.DataSize <= 0) continue;
    const auto* P = reinterpret_cast<const int16_t*>(W.Data);
    const int32_t N = W.DataSize / 2;
    for (int32_t I = 0; I < N; ++I) Peak = std::max(Peak, std::abs(int32_t(P[I])));
    Frames += N / std::max(1, W.Channels);
  }
  R.Ms = double(Frames) * 1000.0 / double(std::max(1, A->WaveInfo.SampleRate));
  R.PeakRatio = Peak / 32768.0;
  return R;
}

// The options dialog's state as the first step saw it.
struct TAudioExportDialogSeen {
  bool Found = false;
  TAudioOutput Output = aoWAV;
  String BitRate;
  bool BitRateEnabled = false;
  bool BitRateEnabledAfterWav = true;
  int32_t Width = 0;
};

struct AudioExportWindowTest : appwindowstest::DialogWindowFixture {
  static void SetUpTestSuite() {
    PrepareDialogSuite();
    InstallFFmpegMedia();
    InstallAudioEncoding();
    InstallKivConverter1();
    InstallSyncFunctions();
    // What the first export of the process makes for the process's life
    // (the decoder and encoder libraries' tables, the drop-down's list and
    // pop-up looks) is made now.
    AudioExportWindowTest Warm;
    Warm.SetUp();
    if (!HasFatalFailure()) Warm.ExportBothKinds();
    Warm.TearDown();
  }
  static void TearDownTestSuite() { FinishDialogSuite(); }
  void TestBody() override {}
  void SetUp() override {
    DialogWindowFixture::SetUp();
    SavedSave = ALLOCSAVEDIALOG;
    ALLOCSAVEDIALOG = &AllocAudioExportFakeSave;
    TAudioExportSaveLog::Runs = 0;
    TAudioExportSaveLog::Answer.clear();
  }
  void TearDown() override {
    if (Export) Export->StopAndFree();
    Export = nullptr;
    ALLOCSAVEDIALOG = SavedSave;
    DialogWindowFixture::TearDown();
  }

  // A one-file project of the shipped preset around a 320 x 240, 25 fps,
  // one-second clip with a 440 Hz tone; its length from "Times".
  TRef<TIniFile> ClipProject(int32_t& Length) {
    const std::string Clip = Clips.Make("tone.mp4", TestSource("320x240", "25", "1") + " " + SineSource(44100, "1") +
                                                        " -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest");
    auto Saved = ProbeVideoFile;
    ProbeVideoFile = &FFProbeVideoFile;
    TRef<TKIVVideoPreset> P = TRef<TKIVVideoPreset>::Adopt(
        LoadPreset(u"Main", SysPathToString(std::string(TestDataDir()) + "/../../resources/PresetList")));
    EXPECT_TRUE(P);
    TRef<TStringList> Files = MakeRef<TStringList>();
    Files->Add(SysPathToString(Clip));
    TRef<TVideoConvertBuilder> B = MakeRef<TVideoConvertBuilder>(Files.Get());
    TRef<TIniFile> Ini = P ? TRef<TIniFile>::Adopt(B->GetKivIni(P.Get(), -1, INT32_MAX)) : TRef<TIniFile>();
    ProbeVideoFile = Saved;
    Length = Ini ? Ini->ReadInteger(u"Times", u"opt_synchpos1", 0) : 0;
    return Ini;
  }

  // A script step that waits for the message box the finished export
  // shows, keeps its texts in Said and closes it with Return.
  std::function<bool()> FinishBoxStep(String& Said) {
    return [this, &Said] {
      SDL_Window* W = NewestDialogWindow(OwnerID);
      auto* Box = W ? FindDialogControl<TFrameMessageBox>(DialogRootOf(W)) : nullptr;
      if (!Box) return false;
      AudioExportShownTexts(Box, Said);
      sdltest::PushKey(W, SDL_SCANCODE_RETURN);
      return true;
    };
  }

  // Pumps until the export's job has finished.
  testing::AssertionResult WaitForExport() {
    return testwait::WaitFor("the export's job finished", [&] { return !Export->IsBusy(); },
                             [] { sdltest::PumpSDL(1); });
  }

  // Exports the clip's sound as WAV (chosen in the drop-down) and as MP3
    // (the defaults) and checks the dialogs and the written files.
    void ExportBothKinds() {
    int32_t Length = 0;
    TRef<TIniFile> Project = ClipProject(Length);
    ASSERT_TRUE(Project);
    ASSERT_NEAR(Length, 1000, 40);
    Export = new TKivAudioExport;
    const String Default = SysPathToString(Clips.Path("tone.mp3"));
  
    struct {
      const char* Name;
      bool ChooseWav;
      const char* File;
      const char* Ext;
    } Cases[] = {{"WAV chosen in the drop-down", true, "out.wav", "wav"},
                 {"MP3 at the default bit rate", false, "out.mp3", "mp3"}};
    for (const auto& C : Cases) {
      SCOPED_TRACE(C.Name);
      const String Out = SysPathToString(Clips.Path(C.File));
      // A file already there is replaced.
      Clips.Write(C.File, "old bytes");
      TAudioExportSaveLog::Answer = Out;
      TAudioExportDialogSeen Seen;
      SDL_Window* DlgWin = nullptr;
      TFrameAudioExport* Dlg = nullptr;
      sdltest::TModalScript Script;
      Script.Steps.push_back([&] {
        DlgWin = NewestDialogWindow(OwnerID);
        Dlg = FindDialogControl<TFrameAudioExport>(DialogRootOf(DlgWin));
        if (!Dlg) return false;
        Seen.Found = true;
        Seen.Output = Dlg->GetOutput();
        Seen.BitRate = Dlg->GetBitRateText();
        Seen.BitRateEnabled = Dlg->BitRateRow->GetEnabled();
        Seen.Width = Dlg->FormServices ? Dlg->FormServices->Root->Width : 0;
        appwindowstest::CaptureDialogWindow(DlgWin, "audio_export_options.ppm");
        if (C.ChooseWav) ClickDialogControl(DlgWin, Dlg->FormatCell->Button);
        return true;
      });
      if (C.ChooseWav)
        Script.Steps.push_back([&] {
          auto* M = dynamic_cast<TPopupMenu*>(Dlg->FormatCell->Combo->PopupForm);
          auto* Box = M ? dynamic_cast<TFramePopupListBox*>(M->ListBox) : nullptr;
          TFrameControl* Row = Box ? Box->List->GetItem(1) : nullptr;
          if (!Row) return false;
          SDL_Window* MenuWin = SDL_GetWindowFromID(sdltest::FormWindowID(M->FormServices));
          if (!MenuWin) return false;
          ClickDialogControl(MenuWin, Row);
          return true;
        });
      Script.Steps.push_back([&] {
        if (C.ChooseWav && Dlg->GetOutput() != aoWAV) return false;
        Seen.BitRateEnabledAfterWav = Dlg->BitRateRow->GetEnabled();
        ClickDialogControl(DlgWin, Dlg->Buttons->GetItem(0));
        return true;
      });
      String Said;
      Script.Steps.push_back(FinishBoxStep(Said));
      Script.Start();
      TByteString Text;
      ASSERT_TRUE(Project->SaveToValueString(Text));
      TIniFile* Copy = new TIniFile;
      ASSERT_TRUE(Copy->LoadFromValueString(Text));
      ASSERT_TRUE(Export->ExportAudio(Owner, Length, Body, Default, Copy));
      // The export owns the copy now; the panel shows over the owner's content.
      ASSERT_NE(Export->GetProgressPanel(), nullptr);
      EXPECT_EQ(Export->GetProgressPanel()->Parent, Body);
      EXPECT_EQ(Export->GetProgressPanel()->Width, 254);
      EXPECT_EQ(Export->GetProgressPanel()->GetOrigin().X, (800 - 254) / 2);
      ASSERT_TRUE(WaitForExport());
      EXPECT_EQ(Export->GetProgressPanel(), nullptr);
  
      ASSERT_TRUE(Seen.Found);
      EXPECT_EQ(Seen.Output, aoMP3);
      EXPECT_EQ(Seen.BitRate, u"256");
      EXPECT_TRUE(Seen.BitRateEnabled);
      EXPECT_EQ(Seen.BitRateEnabledAfterWav, !C.ChooseWav);
      EXPECT_EQ(Seen.Width, 300);
      EXPECT_EQ(TAudioExportSaveLog::DefaultExt, SysPathToString(C.Ext));
      EXPECT_NE(TAudioExportSaveLog::Filter.find(u"|*." + SysPathToString(C.Ext)), String::npos);
      // The name proposed follows the format chosen: tone.wav for WAV, never WAV data under tone.mp3.
      EXPECT_EQ(TAudioExportSaveLog::Proposed, ChangeFileExt(Default, u"." + SysPathToString(C.Ext)));
  
      EXPECT_NEAR(Export->GetLastResult(), Length, 1);
      // The end is said, with the file.
      EXPECT_NE(Said.find(u"The sound was saved to the file:"), String::npos) << StringToSysPath(Said);
      EXPECT_NE(Said.find(Out), String::npos) << StringToSysPath(Said);
      const TAudioExportDecoded D = DecodeAudioExportOutput(Out);
      ASSERT_TRUE(D.Opened) << "the written file does not open";
      EXPECT_NEAR(D.Ms, Length, 40.0) << "not the clip's length within one frame";
      EXPECT_GT(D.PeakRatio, 0.1) << "silent";
    }
    }

  TTestClips Clips;
  TKivAudioExport* Export = nullptr;
  TAllocSaveDialog SavedSave = nullptr;
};

TEST_F(AudioExportWindowTest, WavAndMp3FilesHoldTheClipsSoundAndTheDialogsFollowTheChoice) { ExportBothKinds(); }

TEST_F(AudioExportWindowTest, ASoundlessProjectIsRefusedWithAMessageAndCancelStartsNothing) {
  Export = new TKivAudioExport;
  TRef<TIniFile> Project = MakeRef<TIniFile>();

  // Length 0: the information box, closed with Return.
  bool BoxSeen = false;
  {
    sdltest::TModalScript Script;
    Script.Steps.push_back([&] {
      SDL_Window* W = NewestDialogWindow(OwnerID);
      if (!FindDialogControl<TFrameMessageBox>(DialogRootOf(W))) return false;
      BoxSeen = true;
      sdltest::PushKey(W, SDL_SCANCODE_RETURN);
      return true;
    });
    Script.Start();
    EXPECT_FALSE(Export->ExportAudio(Owner, 0, Body, u"/tmp/x.mp3", Project.Get()));
  }
  EXPECT_TRUE(BoxSeen);
  EXPECT_EQ(TAudioExportSaveLog::Runs, 0);

  // Escape in the options dialog: nothing asked further, nothing taken.
  {
    sdltest::TModalScript Script;
    Script.Steps.push_back([&] {
      SDL_Window* W = NewestDialogWindow(OwnerID);
      if (!FindDialogControl<TFrameAudioExport>(DialogRootOf(W))) return false;
      sdltest::PushKey(W, SDL_SCANCODE_ESCAPE);
      return true;
    });
    Script.Start();
    EXPECT_FALSE(Export->ExportAudio(Owner, 1000, Body, u"/tmp/x.mp3", Project.Get()));
  }
  EXPECT_EQ(TAudioExportSaveLog::Runs, 0);

  // A cancelled save dialog: nothing started, no panel.
  {
    sdltest::TModalScript Script;
    Script.Steps.push_back([&] {
      SDL_Window* W = NewestDialogWindow(OwnerID);
      if (!FindDialogControl<TFrameAudioExport>(DialogRootOf(W))) return false;
      sdltest::PushKey(W, SDL_SCANCODE_RETURN);
      return true;
    });
    Script.Start();
    EXPECT_FALSE(Export->ExportAudio(Owner, 1000, Body, u"/tmp/x.mp3", Project.Get()));
  }
  EXPECT_EQ(TAudioExportSaveLog::Runs, 1);
  EXPECT_EQ(Export->GetProgressPanel(), nullptr);
  EXPECT_FALSE(Export->IsBusy());
}

TEST_F(AudioExportWindowTest, ThePanelsParentFreedDuringTheJobLeavesTheExportWithoutAPanel) {
  int32_t Length = 0;
  TRef<TIniFile> Project = ClipProject(Length);
  ASSERT_TRUE(Project);
  Export = new TKivAudioExport;
  TAudioExportSaveLog::Answer = SysPathToString(Clips.Path("gone.mp3"));
  sdltest::TModalScript Script;
  Script.Steps.push_back([&] {
    SDL_Window* W = NewestDialogWindow(OwnerID);
    auto* Dlg = FindDialogControl<TFrameAudioExport>(DialogRootOf(W));
    if (!Dlg) return false;
    ClickDialogControl(W, Dlg->Buttons->GetItem(0));
    return true;
  });
  String Said;
  Script.Steps.push_back(FinishBoxStep(Said));
  Script.Start();
  ASSERT_TRUE(Export->ExportAudio(Owner, Length, Body, u"", Project.Detach()));
  ASSERT_NE(Export->GetProgressPanel(), nullptr);
  Body->Free();
  Body = nullptr;
  EXPECT_EQ(Export->GetProgressPanel(), nullptr);
  ASSERT_TRUE(WaitForExport());
  EXPECT_GT(Export->GetLastResult(), 0);
  EXPECT_NE(Said.find(u"gone.mp3"), String::npos) << StringToSysPath(Said);
}

// A sound that cannot be written says so, naming the file.
TEST_F(AudioExportWindowTest, AnExportThatFailsSaysSo) {
  int32_t Length = 0;
  TRef<TIniFile> Project = ClipProject(Length);
  ASSERT_TRUE(Project);
  Export = new TKivAudioExport;
  TAudioExportSaveLog::Answer = SysPathToString(Clips.Path("no/such/folder/out.mp3"));
  sdltest::TModalScript Script;
  Script.Steps.push_back([&] {
    SDL_Window* W = NewestDialogWindow(OwnerID);
    auto* Dlg = FindDialogControl<TFrameAudioExport>(DialogRootOf(W));
    if (!Dlg) return false;
    ClickDialogControl(W, Dlg->Buttons->GetItem(0));
    return true;
  });
  String Said;
  Script.Steps.push_back(FinishBoxStep(Said));
  Script.Start();
  ASSERT_TRUE(Export->ExportAudio(Owner, Length, Body, u"", Project.Detach()));
  ASSERT_TRUE(WaitForExport());
  EXPECT_EQ(Export->GetLastResult(), 0);
  EXPECT_NE(Said.find(u"The sound could not be saved to the file:"), String::npos) << StringToSysPath(Said);
  EXPECT_NE(Said.find(u"no/such/folder/out.mp3"), String::npos) << StringToSysPath(Said);
}

}  // namespace
