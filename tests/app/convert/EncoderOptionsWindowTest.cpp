// The encoder options dialog in a real window on the test display, driven
// by SDL events through the platform's pump: hosted in simple and custom
// mode (what shows, the format switch and the hardware box, the string OK
// gives and the choices written back), the OK rules (an existing output
// asked about, an unwritable folder refused, the dialog open meanwhile) and
// the size lock of the custom width and height typed through the keyboard.
#include <filesystem>
#include <fstream>
#include <string>

#include "DialogWindowFixture.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "app/convert/EncoderOptionsFrame.h"
#include "app/presets/VideoConvertBuilder.h"
#include "base/ByteString.h"
#include "base/ProcessStart.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/TempFolders.h"
#include "ini/IniFile.h"
#include "media/frames/VideoSource.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/editors/FrameComboBox.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FramePopupListBox.h"
#include "toolkit/services/FrameMessageBox.h"
#include "toolkit/services/PopupMenu.h"

namespace {

using appwindowstest::ClickDialogControl;
using appwindowstest::DialogRootOf;
using appwindowstest::FindDialogControl;
using appwindowstest::NewestDialogWindow;

// The source video of the hosted dialog: 640 x 480 turned by 90 degrees.
TVideoParams EncOptFakeProbe(const String&) {
  TVideoParams P;
  P.Size = {640, 480};
  P.Rotation = 90;
  P.FPSNum = 25;
  P.FPSDen = 1;
  return P;
}

// Types Text into the focused control of window W.
void EncOptType(SDL_Window* W, const std::string& Text) {
  for (char C : Text) {
    SDL_Event E{};
    E.type = SDL_TEXTINPUT;
    E.text.windowID = SDL_GetWindowID(W);
    E.text.text[0] = C;
    SDL_PushEvent(&E);
  }
}

// A click on the start of a link's text (a link takes clicks on its text).
void ClickLink(SDL_Window* W, TFrameControl* C) {
  const TPoint P = sdltest::FormPoint(FindFormServices(C), C, 6, C->Height / 2);
  sdltest::PushMotion(W, P.X, P.Y);
  sdltest::PushClick(W, P.X, P.Y);
}

struct EncoderOptionsWindowTest : appwindowstest::DialogWindowFixture {
  static void SetUpTestSuite() {
    PrepareDialogSuite();
    // What the first drop-down of the process makes for the process's life
    // (its list and pop-up looks) is made now.
    EncoderOptionsWindowTest Warm;
    Warm.SetUp();
    if (!HasFatalFailure()) Warm.OpenADropDown();
    Warm.TearDown();
  }
  void TestBody() override {}

  void OpenADropDown() {
    sdltest::TModalScript Script;
    Script.Steps.push_back([&] {
      if (!FindDialog()) return false;
      ClickDialogControl(DlgWin, Dlg->ComboFormat);
      return true;
    });
    Script.Steps.push_back([&] { return PickItem(Dlg->ComboFormat, 1); });
    Script.Steps.push_back([&] {
      if (!Dlg->IsAV1()) return false;
      ClickLink(DlgWin, Dlg->LinkCustom);
      return true;
    });
    Script.Steps.push_back([&] {
      if (!Dlg->GetShowCustom()) return false;
      ClickDialogControl(DlgWin, Dlg->BtnCancel);
      return true;
    });
    Script.Start();
    String ParamStr;
    EXPECT_FALSE(CreateEncoderOptions(Args(true), ParamStr));
  }
  static void TearDownTestSuite() { FinishDialogSuite(); }

  TTempFolder Tmp;
  TRef<TIniFile> Project = MakeRef<TIniFile>();
  TRef<TIniFile> Settings = MakeRef<TIniFile>();
  decltype(ProbeVideoFile) SavedProbe = nullptr;
  SDL_Window* DlgWin = nullptr;
  TKivEncoderOptionsFrame* Dlg = nullptr;

  void SetUp() override {
    DialogWindowFixture::SetUp();
    SavedProbe = ProbeVideoFile;
    ProbeVideoFile = &EncOptFakeProbe;
    Project->LoadFromText(StringToByteString(u"[Main]\r\nprojectname=show\r\n[Slide1]\r\nobject clip:Video\r\n  FileName=" +
                                             (Tmp / u"clip.mov") + u"\r\nend\r\n"));
  }
  void TearDown() override {
    ProbeVideoFile = SavedProbe;
    DialogWindowFixture::TearDown();
  }

  TEncoderOptionsArgs Args(bool Hosted) {
    TEncoderOptionsArgs A;
    A.Owner = Owner;
    A.ProjectFile = Tmp / u"src.kiv";
    A.SourceFolder = Tmp.Path() + u"/";
    A.SettingFolder = UTF8ToWideString(TestDataDir()) + u"/../../resources/";
    A.WorkPath = u"{A}/{B}kiv";
    A.Caption = u"Converter";
    A.MotionBlurAllowed = true;
    A.Project = Project.Get();
    A.Settings = Settings.Get();
    A.Hosted = Hosted;
    A.SingleFile = true;
    return A;
  }

  // A step that finds the dialog.
  bool FindDialog() {
    DlgWin = NewestDialogWindow(OwnerID);
    Dlg = FindDialogControl<TKivEncoderOptionsFrame>(DialogRootOf(DlgWin));
    return Dlg != nullptr;
  }

  // A step that picks item Index of the open drop-down of Combo.
  bool PickItem(TFrameButton* Combo, int32_t Index) {
    TComboHelper* H = FindComboHelper(Combo);
    auto* M = H ? dynamic_cast<TPopupMenu*>(H->PopupForm) : nullptr;
    auto* Box = M ? dynamic_cast<TFramePopupListBox*>(M->ListBox) : nullptr;
    TFrameControl* Row = Box ? Box->List->GetItem(Index) : nullptr;
    SDL_Window* MenuWin = M ? SDL_GetWindowFromID(sdltest::FormWindowID(M->FormServices)) : nullptr;
    // The list of an earlier opening stays made while hidden.
    if (!Row || !MenuWin || H->ActiveControl != Combo || !(SDL_GetWindowFlags(MenuWin) & SDL_WINDOW_SHOWN))
      return false;
    ClickDialogControl(MenuWin, Row);
    return true;
  }

  // The message box shown over the dialog, or nil.
  TFrameMessageBox* MessageBox(SDL_Window*& Win) {
    Win = NewestDialogWindow(OwnerID);
    return Win == DlgWin ? nullptr : FindDialogControl<TFrameMessageBox>(DialogRootOf(Win));
  }
};

TEST_F(EncoderOptionsWindowTest, HostedDialogInSimpleAndCustomMode) {
  Project->WriteString(u"Main", u"opt_vidmp4fn", Tmp / u"show.mp4");
  struct {
    bool SizeShown = true, PanScanShown = true, BlurShown = true, PreviewShown = true, WidthShown = true,
         LockShown = true, FormatShown = false, HWAtStart = true, HWAfterAV1 = true, HWAfterH264 = false,
         LosslessAfterAV1 = true, WidthCustom = true, RateModeCustom = false, QualityCustom = false,
         VidRateCustom = true, FPSCustShown = false, AudioShown = false, SizeInCustom = true, QualityInCustom = true;
    String FirstRate, AV1Output, SizeText;
    int32_t RateCount = 0;
  } Seen;
  sdltest::TModalScript Script;
  Script.Steps.push_back([&] {
    if (!FindDialog()) return false;
    Seen.SizeShown = Dlg->ComboSize->GetVisible();
    Seen.PanScanShown = Dlg->ComboPanScan->GetVisible();
    Seen.BlurShown = Dlg->ComboMotionBlur->GetVisible();
    Seen.PreviewShown = Dlg->BtnPreview->GetVisible() || Dlg->EditPreviewLen->GetVisible();
    Seen.WidthShown = Dlg->EditWidth->GetVisible() || Dlg->EditHeight->GetVisible();
    Seen.LockShown = Dlg->BtnLock->GetVisible();
    Seen.FormatShown = Dlg->ComboFormat->GetVisible();
    Seen.HWAtStart = Dlg->CheckHW->GetVisible();
    Seen.FirstRate = TKivEncoderOptionsFrame::Items(Dlg->ComboFPS)->GetString(0);
    Seen.RateCount = TKivEncoderOptionsFrame::Items(Dlg->ComboFPS)->GetCount();
    Seen.SizeText = TKivEncoderOptionsFrame::Items(Dlg->ComboSize)->GetString(0);
    appwindowstest::CaptureDialogWindow(DlgWin, "encoder_options_simple.ppm");
    ClickDialogControl(DlgWin, Dlg->ComboFormat);
    return true;
  });
  Script.Steps.push_back([&] { return PickItem(Dlg->ComboFormat, 1); });
  Script.Steps.push_back([&] {
    if (!Dlg->IsAV1()) return false;
    Seen.HWAfterAV1 = Dlg->CheckHW->GetVisible();
    Seen.LosslessAfterAV1 = Dlg->CheckLossless->GetVisible();
    Seen.AV1Output = Dlg->EditOutput->GetText();
    // Back to H.264 as the drop-down writes a choice.
    Dlg->ComboFormat->GetCaption()->SetText(TKivEncoderOptionsFrame::Items(Dlg->ComboFormat)->GetString(0));
    return true;
  });
  Script.Steps.push_back([&] {
    if (Dlg->IsAV1()) return false;
    Seen.HWAfterH264 = Dlg->CheckHW->GetVisible();
    ClickLink(DlgWin, Dlg->LinkCustom);
    return true;
  });
  Script.Steps.push_back([&] {
    if (!Dlg->GetShowCustom()) return false;
    Seen.WidthCustom = Dlg->EditWidth->GetVisible();
    Seen.RateModeCustom = Dlg->ComboRateMode->GetVisible();
    Seen.QualityCustom = Dlg->EditQuality->GetVisible();
    Seen.VidRateCustom = Dlg->EditVidRate->GetVisible();
    Seen.FPSCustShown = Dlg->ComboFPSCust->GetVisible();
    Seen.AudioShown = Dlg->ComboAudRate->GetVisible() && Dlg->ComboSampleRate->GetVisible();
    Seen.SizeInCustom = Dlg->ComboSize->GetVisible();
    Seen.QualityInCustom = Dlg->ComboQuality->GetVisible();
    appwindowstest::CaptureDialogWindow(DlgWin, "encoder_options_custom.ppm");
    ClickDialogControl(DlgWin, Dlg->BtnOk);
    return true;
  });
  Script.Start();
  String ParamStr = u"old";
  ASSERT_TRUE(CreateEncoderOptions(Args(true), ParamStr)) << "steps done: " << Script.Next;
  ASSERT_TRUE(Script.Done());
  EXPECT_FALSE(Seen.SizeShown);
  EXPECT_FALSE(Seen.PanScanShown);
  EXPECT_FALSE(Seen.BlurShown);
  EXPECT_FALSE(Seen.PreviewShown);
  EXPECT_FALSE(Seen.WidthShown);
  EXPECT_FALSE(Seen.LockShown);
  EXPECT_TRUE(Seen.FormatShown);
  EXPECT_EQ(Seen.FirstRate, u"Auto");
  EXPECT_EQ(Seen.RateCount, 6);  // "Auto" and the shipped file's five rates
  // Hosted, the automatic resolution is the source's turned picture.
  EXPECT_EQ(Seen.SizeText, u"Auto (480x640)");
  // The hardware box: hidden at opening, for AV1, shown for H.264 after a change.
  EXPECT_FALSE(Seen.HWAtStart);
  EXPECT_FALSE(Seen.HWAfterAV1);
  EXPECT_TRUE(Seen.HWAfterH264);
  EXPECT_FALSE(Seen.LosslessAfterAV1);
  EXPECT_EQ(Seen.AV1Output, Tmp / u"show.webm");
  // Custom mode, hosted: the rates but no width and height.
  EXPECT_FALSE(Seen.WidthCustom);
  EXPECT_TRUE(Seen.RateModeCustom);
  EXPECT_TRUE(Seen.QualityCustom);
  EXPECT_FALSE(Seen.VidRateCustom);
  EXPECT_TRUE(Seen.FPSCustShown);
  EXPECT_TRUE(Seen.AudioShown);
  EXPECT_FALSE(Seen.SizeInCustom);
  EXPECT_FALSE(Seen.QualityInCustom);
  // The string of an automatic frame rate at the source's size.
  const TDynStringArray F = SplitParamStr(ParamStr);
  ASSERT_EQ(F.size(), 23u) << WideStringToUTF8(ParamStr);
  EXPECT_EQ(F[0], Tmp / u"src.kiv");
  EXPECT_EQ(F[1], u"0");
  EXPECT_EQ(F[2], Tmp / u"show.mp4");
  EXPECT_EQ(F[9], u"480");
  EXPECT_EQ(F[10], u"640");
  EXPECT_EQ(F[12], u"libx264");
  // The shipped file's default rate, 30p (after "Auto" in the list).
  EXPECT_EQ(F[14], u"30000");
  EXPECT_EQ(F[15], u"1001");
  // The choices went into the settings tree, the output into the project.
  EXPECT_TRUE(Settings->ReadBool(u"EncoderOptions_HD", u"ShowCustom", false));
  EXPECT_EQ(Settings->ReadInteger(u"EncoderOptions_HD", u"FormatIdx", -1), 0);
  EXPECT_EQ(Settings->ReadString(u"EncoderOptions_HD", u"SampleRate", u""), u"44100");
  EXPECT_EQ(Project->ReadString(u"Main", u"opt_vidmp4fn", u""), Tmp / u"show.mp4");
  // The project file carries the motion blur: none when hosted.
  auto Written = MakeRef<TIniFile>();
  ASSERT_TRUE(Written->LoadFromFile(Tmp / u"src.kiv"));
  EXPECT_EQ(Written->ReadString(u"Main", u"opt_motion_blur_frames", u"?"), u"0");
  EXPECT_EQ(Written->ReadString(u"Main", u"opt_motion_blur_fade", u"?"), u"0");
}

TEST_F(EncoderOptionsWindowTest, OkAsksAboutAnExistingOutputAndRefusesAnUnwritableFolder) {
  const String Existing = Tmp / u"show.mp4";
  std::ofstream(StringToSysPath(Existing)) << "old";
  Project->WriteString(u"Main", u"opt_vidmp4fn", Existing);
  String FirstQuestion, SecondError;
  bool OpenAfterCancel = false, OpenAfterError = false;
  SDL_Window* BoxWin = nullptr;
  sdltest::TModalScript Script;
  Script.Steps.push_back([&] {
    if (!FindDialog()) return false;
    ClickDialogControl(DlgWin, Dlg->BtnOk);
    return true;
  });
  // The question: the name in quotes; Cancel keeps the dialog.
  Script.Steps.push_back([&] {
    TFrameMessageBox* Box = MessageBox(BoxWin);
    if (!Box || Box->Captions.empty()) return false;
    FirstQuestion = Box->Captions[0]->GetText();
    ClickDialogControl(BoxWin, Box->GetBtn(1));
    return true;
  });
  Script.Steps.push_back([&] {
    TFrameMessageBox* Box = MessageBox(BoxWin);
    if (Box) return false;
    OpenAfterCancel = FindDialog();
    Dlg->EditOutput->SetText(Tmp / u"missing/new.mp4");
    ClickDialogControl(DlgWin, Dlg->BtnOk);
    return true;
  });
  Script.Steps.push_back([&] {
    TFrameMessageBox* Box = MessageBox(BoxWin);
    if (!Box || Box->Captions.empty()) return false;
    SecondError = Box->Captions[0]->GetText();
    ClickDialogControl(BoxWin, Box->GetBtn(0));
    return true;
  });
  Script.Steps.push_back([&] {
    if (MessageBox(BoxWin)) return false;
    OpenAfterError = FindDialog() && Dlg->BtnOk->GetEnabled();
    Dlg->EditOutput->SetText(Tmp / u"new.mp4");
    ClickDialogControl(DlgWin, Dlg->BtnOk);
    return true;
  });
  Script.Start();
  String ParamStr;
  ASSERT_TRUE(CreateEncoderOptions(Args(true), ParamStr)) << "steps done: " << Script.Next;
  ASSERT_TRUE(Script.Done());
  EXPECT_EQ(FirstQuestion, u"\"" + Existing + u"\"");
  EXPECT_TRUE(OpenAfterCancel);
  EXPECT_FALSE(SecondError.empty());
  EXPECT_TRUE(OpenAfterError);
  EXPECT_EQ(SplitParamStr(ParamStr).at(2), Tmp / u"new.mp4");
  // The old file is untouched and the probe left nothing.
  EXPECT_TRUE(FileExists(Existing));
  EXPECT_FALSE(FileExists(Tmp / u"missing"));
}

TEST_F(EncoderOptionsWindowTest, SizeLockKeepsTheRatioOfTypedWidths) {
  Settings->WriteBool(u"EncoderOptions_HD", u"ShowCustom", true);
  Project->WriteInteger(u"Main", u"opt_scr_width", 1920);
  Project->WriteInteger(u"Main", u"opt_scr_height", 1080);
  String WidthSeen, HeightSeen;
  bool WidthShown = false, LockShown = false, PreviewShown = false;
  sdltest::TModalScript Script;
  Script.Steps.push_back([&] {
    if (!FindDialog()) return false;
    WidthShown = Dlg->EditWidth->GetVisible();
    LockShown = Dlg->BtnLock->GetVisible() && Dlg->SizeLock();
    PreviewShown = Dlg->BtnPreview->GetVisible();
    ClickDialogControl(DlgWin, Dlg->EditWidth);
    return true;
  });
  Script.Steps.push_back([&] {
    if (!Dlg->EditWidth->Focused) return false;
    sdltest::PushKey(DlgWin, SDL_SCANCODE_A, KMOD_CTRL);
    EncOptType(DlgWin, "1280");
    return true;
  });
  Script.Steps.push_back([&] {
    if (Dlg->EditWidth->GetText() != u"1280") return false;
    WidthSeen = Dlg->EditWidth->GetText();
    HeightSeen = Dlg->EditHeight->GetText();
    appwindowstest::CaptureDialogWindow(DlgWin, "encoder_options_lock.ppm");
    ClickDialogControl(DlgWin, Dlg->BtnCancel);
    return true;
  });
  Script.Start();
  String ParamStr = u"old";
  EXPECT_FALSE(CreateEncoderOptions(Args(false), ParamStr));
  ASSERT_TRUE(Script.Done());
  EXPECT_TRUE(WidthShown);
  EXPECT_TRUE(LockShown);
  EXPECT_TRUE(PreviewShown);
  EXPECT_EQ(WidthSeen, u"1280");
  EXPECT_EQ(HeightSeen, u"720");
  // Cancel: no string; the choices still reach the settings tree.
  EXPECT_EQ(ParamStr, u"");
  EXPECT_EQ(Settings->ReadString(u"EncoderOptions_HD", u"Width", u""), u"1280");
  EXPECT_EQ(Settings->ReadString(u"EncoderOptions_HD", u"Height", u""), u"720");
}

// What the dialog started: program and arguments of each start.
std::vector<std::vector<String>> EncOptStarts;
bool EncOptRecordStart(const String& Program, const std::vector<String>& Args) {
  std::vector<String> Line{Program};
  Line.insert(Line.end(), Args.begin(), Args.end());
  EncOptStarts.push_back(Line);
  return true;
}
String EncOptSelf() { return u"/opt/self/videoconverter"; }

TEST_F(EncoderOptionsWindowTest, PreviewAndOkStartTheEncoderWhenNotHosted) {
  Project->WriteString(u"Main", u"opt_vidmp4fn", Tmp / u"show.mp4");
  auto SavedStart = StartProcess;
  auto SavedSelf = SelfExecutable;
  StartProcess = &EncOptRecordStart;
  SelfExecutable = &EncOptSelf;
  EncOptStarts.clear();
  size_t AfterPreview = 0;
  sdltest::TModalScript Script;
  Script.Steps.push_back([&] {
    if (!FindDialog()) return false;
    ClickDialogControl(DlgWin, Dlg->BtnPreview);
    return true;
  });
  Script.Steps.push_back([&] {
    if (EncOptStarts.empty()) return false;
    AfterPreview = EncOptStarts.size();
    ClickDialogControl(DlgWin, Dlg->BtnOk);
    return true;
  });
  Script.Start();
  String ParamStr;
  const bool R = CreateEncoderOptions(Args(false), ParamStr);
  StartProcess = SavedStart;
  SelfExecutable = SavedSelf;
  ASSERT_TRUE(R);
  ASSERT_TRUE(Script.Done());
  EXPECT_EQ(AfterPreview, 1u);
  ASSERT_EQ(EncOptStarts.size(), 2u);
  // Two arguments each: the switch and the whole string, no shell.
  for (const auto& Start : EncOptStarts) {
    ASSERT_EQ(Start.size(), 3u);
    EXPECT_EQ(Start[0], u"/opt/self/videoconverter");
    EXPECT_EQ(Start[1], u"-encoder");
  }
  // The preview encodes its length into a temporary folder; OK the output.
  const TDynStringArray P = SplitParamStr(EncOptStarts[0][2]);
  ASSERT_EQ(P.size(), 23u);
  EXPECT_EQ(P[18], u"10");
  EXPECT_NE(P[2], Tmp / u"show.mp4");
  EXPECT_EQ(P[2].substr(P[2].size() - 11), u"preview.mp4");
  // The preview's folder is the process's until it ends; given back here.
  EXPECT_TRUE(ReleaseTempDir(ExtractFilePath(P[2], true)));
  EXPECT_EQ(EncOptStarts[1][2], ParamStr);
  EXPECT_EQ(SplitParamStr(ParamStr).at(2), Tmp / u"show.mp4");
  EXPECT_EQ(SplitParamStr(ParamStr).at(18), u"0");
}

}  // namespace
