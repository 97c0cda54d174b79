// The encoder options dialog in a real window on the test display, driven
// by SDL events through the platform's pump: hosted in simple and custom
// mode (what shows, the format switch and the hardware box, the string OK
// gives and the choices written back), the OK rules (an existing output
// asked about, an unwritable folder refused, the dialog open meanwhile) and
// the size lock of the custom width and height typed through the keyboard;
// the save and lock pictures probed on screen, the information icons of the
// lossless and hardware boxes (following their boxes, their help texts
// shown on a click), the quality as a slider edit of 0 to 150, and the
// format drop-down opened three times in one run (a row, Escape, a row)
// with the dialog open throughout.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "StateWait.h"
#include "ButtonPicturePixels.h"
#include "DialogWindowFixture.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "app/convert/EncoderOptionsFrame.h"
#include "app/convert/JXButtonRes.h"
#include "app/presets/VideoConvertBuilder.h"
#include "base/ByteString.h"
#include "base/Localization.h"
#include "base/ProcessStart.h"
#include "base/StrUtils.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/TempFolders.h"
#include "ini/IniFile.h"
#include "media/frames/VideoSource.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/controls/FrameMediaTracker.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/editors/FrameComboBox.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/SliderPopupHelper.h"
#include "toolkit/editors/SpinEditHelper.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FramePopupListBox.h"
#include "toolkit/services/FrameMessageBox.h"
#include "toolkit/services/PopupForm.h"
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
    AddFirstFormatPick(Script);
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

  // The steps that find the dialog, open the format drop-down and pick its
  // second row (AV1).
  void AddFirstFormatPick(sdltest::TModalScript& Script) {
    Script.Steps.push_back([this] {
      if (!FindDialog()) return false;
      ClickDialogControl(DlgWin, Dlg->ComboFormat);
      return true;
    });
    Script.Steps.push_back([this] { return PickItem(Dlg->ComboFormat, 1); });
  }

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
         LockShown = true, FormatShown = false, HWAtStart = true, HWAfterAV1 = true, HWAfterH264 = true,
         LosslessAfterAV1 = true, WidthCustom = true, RateModeCustom = false, QualityCustom = false,
         VidRateCustom = true, FPSCustShown = false, AudioShown = false, SizeInCustom = true, QualityInCustom = true;
    String FirstRate, StartRate, AV1Output, SizeText;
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
    Seen.StartRate = Dlg->ComboFPS->GetCaption()->GetText();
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
  // The hardware box: hidden at opening, for AV1, and for H.264 after a
  // change too (the shipped files set up no hardware encoder).
  EXPECT_FALSE(Seen.HWAtStart);
  EXPECT_FALSE(Seen.HWAfterAV1);
  EXPECT_FALSE(Seen.HWAfterH264);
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
  // Hosted, the starting frame rate is "Auto": the source's own rate.
  EXPECT_EQ(Seen.StartRate, u"Auto");
  EXPECT_EQ(F[14], u"auto");
  EXPECT_EQ(F[15], u"auto");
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

TEST_F(EncoderOptionsWindowTest, TheFormatDropDownOpensAgainAndAgainWithoutClosingTheDialog) {
  const auto MenuOpen = [&] {
    TComboHelper* H = FindComboHelper(Dlg->ComboFormat);
    auto* M = H ? dynamic_cast<TPopupMenu*>(H->PopupForm) : nullptr;
    return M && H->ActiveControl == Dlg->ComboFormat && M->FormServices && M->FormServices->GetVisible();
  };
  bool OpenAfterSecond = false, OpenAfterThird = false;
  String SecondText, AV1Text;
  sdltest::TModalScript Script;
  AddFirstFormatPick(Script);
  Script.Steps.push_back([&] {
    if (!Dlg->IsAV1()) return false;
    AV1Text = TKivEncoderOptionsFrame::Items(Dlg->ComboFormat)->GetString(1);
    return true;
  });
  // The second opening, clicked as soon as the first choice is made, ends
  // with Escape: the choice stays.
  Script.Steps.push_back([&] {
    ClickDialogControl(DlgWin, Dlg->ComboFormat);
    return true;
  });
  Script.Steps.push_back([&] {
    if (!MenuOpen()) return false;
    // The keys go to the dialog's window, which keeps the keyboard.
    sdltest::PushKey(DlgWin, SDL_SCANCODE_ESCAPE);
    return true;
  });
  Script.Steps.push_back([&] {
    if (MenuOpen()) return false;
    OpenAfterSecond = SDL_GetWindowFlags(DlgWin) & SDL_WINDOW_SHOWN;
    SecondText = Dlg->ComboFormat->GetCaption()->GetText();
    return true;
  });
  // The third opening, as soon as the second closed, picks the first format
  // again.
  Script.Steps.push_back([&] {
    ClickDialogControl(DlgWin, Dlg->ComboFormat);
    return true;
  });
  Script.Steps.push_back([&] { return PickItem(Dlg->ComboFormat, 0); });
  Script.Steps.push_back([&] {
    if (Dlg->IsAV1()) return false;
    OpenAfterThird = SDL_GetWindowFlags(DlgWin) & SDL_WINDOW_SHOWN;
    ClickDialogControl(DlgWin, Dlg->BtnCancel);
    return true;
  });
  Script.Start();
  String ParamStr;
  EXPECT_FALSE(CreateEncoderOptions(Args(true), ParamStr));
  ASSERT_TRUE(Script.Done()) << "the dialog closed after step " << Script.Next;
  EXPECT_TRUE(OpenAfterSecond);
  EXPECT_TRUE(OpenAfterThird);
  EXPECT_EQ(SecondText, AV1Text);
}

TEST_F(EncoderOptionsWindowTest, OkAsksAboutAnExistingOutputAndRefusesAnUnwritableFolder) {
  const String Existing = Tmp / u"show.mp4";
  std::ofstream(StringToSysPath(Existing)) << "old";
  Project->WriteString(u"Main", u"opt_vidmp4fn", Existing);
  String FirstQuestion, SecondError, Proposed;
  bool OpenAfterCancel = false, OpenAfterError = false;
  SDL_Window* BoxWin = nullptr;
  sdltest::TModalScript Script;
  // The converter proposes a free name beside the taken one; the user
  // types the taken one all the same.
  Script.Steps.push_back([&] {
    if (!FindDialog()) return false;
    Proposed = Dlg->EditOutput->GetText();
    Dlg->EditOutput->SetText(Existing);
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
  EXPECT_EQ(Proposed, Tmp / u"show2.mp4");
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

// ---- pictures, information icons, quality slider ----------------------------------------

// What a window shows: BGRA pixels as 0xAARRGGBB words, top row first.
struct TEncOptShot {
  int32_t W = 0, H = 0;
  std::vector<uint32_t> Px;
};

bool EncOptCapture(SDL_Window* Win, TEncOptShot& Shot) {
  TSDLView* V = Win ? FindSDLView(SDL_GetWindowID(Win)) : nullptr;
  return V && CaptureViewPixels(V, Shot.W, Shot.H, Shot.Px);
}

// Pixel (X, Y) of the shot is colour C within 2 of 255 per channel.
bool EncOptPixelIs(const TEncOptShot& Shot, int32_t X, int32_t Y, const TFColorA& C) {
  if (X < 0 || Y < 0 || X >= Shot.W || Y >= Shot.H) return false;
  const uint32_t P = Shot.Px[size_t(Y) * size_t(Shot.W) + size_t(X)];
  return std::abs(int32_t((P >> 16) & 255) - C.R) <= 2 && std::abs(int32_t((P >> 8) & 255) - C.G) <= 2 &&
         std::abs(int32_t(P & 255) - C.B) <= 2;
}

// The opaque pixels of Pic show, unscaled, at one place inside control C.
bool EncOptShowsPicture(const TEncOptShot& Shot, TFrameControl* C, const converttest::TButtonPicture& Pic) {
  const TPoint TL = sdltest::FormPoint(FindFormServices(C), C, 0, 0);
  for (int32_t OY = TL.Y; OY + Pic.Height <= TL.Y + C->Height; ++OY)
    for (int32_t OX = TL.X; OX + Pic.Width <= TL.X + C->Width; ++OX) {
      bool All = true;
      for (int32_t Y = 0; All && Y < Pic.Height; ++Y)
        for (int32_t X = 0; All && X < Pic.Width; ++X)
          if (Pic.At(X, Y).A == 255) All = EncOptPixelIs(Shot, OX + X, OY + Y, Pic.At(X, Y));
      if (All) return true;
    }
  return false;
}

// Some pixel inside control C shows colour Want.
bool EncOptShowsColour(const TEncOptShot& Shot, TFrameControl* C, const TFColorA& Want) {
  const TPoint TL = sdltest::FormPoint(FindFormServices(C), C, 0, 0);
  for (int32_t Y = TL.Y; Y < TL.Y + C->Height; ++Y)
    for (int32_t X = TL.X; X < TL.X + C->Width; ++X)
      if (EncOptPixelIs(Shot, X, Y, Want)) return true;
  return false;
}

// A step's wait that gives up at the hang guard, so that a fault fails the
// test instead of holding the modal run.
bool EncOptWaited(bool Reached, const testwait::TDeadline& GiveUp) { return Reached || GiveUp.Passed(); }

// The dialog's number boxes step by their spin buttons: a click on the
// upper button adds one, on the lower one takes one away, within the box's
// range; each box keeps one spin helper.
TEST_F(EncoderOptionsWindowTest, NumberBoxesStepByClicksOnTheirSpinButtons) {
  Settings->WriteBool(u"EncoderOptions_HD", u"ShowCustom", true);
  Settings->WriteInteger(u"EncoderOptions_HD", u"ModeIdx", 1);
  Settings->WriteString(u"EncoderOptions_HD", u"VidRate", u"4000");
  Project->WriteString(u"Main", u"opt_vidmp4fn", Tmp / u"show.mp4");
  struct TClick {
    TFrameEdit* TKivEncoderOptionsFrame::*Box;
    bool Up;
    int32_t Delta;  // from the text before the click
  };
  const TClick Clicks[] = {
      {&TKivEncoderOptionsFrame::EditWidth, true, 1},      {&TKivEncoderOptionsFrame::EditWidth, false, -1},
      {&TKivEncoderOptionsFrame::EditHeight, false, -1},   {&TKivEncoderOptionsFrame::EditVidRate, true, 1},
      {&TKivEncoderOptionsFrame::EditVidRate, false, -1},  {&TKivEncoderOptionsFrame::EditPreviewLen, true, 1},
  };
  std::vector<std::string> Seen, Want;
  size_t Next = 0;
  int64_t Before = 0;
  bool Clicked = false;
  testwait::TDeadline GiveUp;
  sdltest::TModalScript Script;
  Script.Steps.push_back([&] { return FindDialog() && Dlg->EditVidRate->GetVisible(); });
  Script.Steps.push_back([&] {
    if (Next >= std::size(Clicks)) return true;
    TFrameEdit* Box = Dlg->*Clicks[Next].Box;
    const String Text = Box->GetText();
    if (!Clicked) {
      EXPECT_EQ(Box->BtnMode, 2) << WideStringToUTF8(Box->GetName());
      int Helpers = 0;
      for (int32_t I = 0; I < Box->GetTags()->GetCount(); ++I)
        if (dynamic_cast<TSpinEditHelper*>(Box->GetTags()->GetItems(I))) ++Helpers;
      EXPECT_EQ(Helpers, 1) << WideStringToUTF8(Box->GetName());
      Before = StrToIntDef(Text, -1000);
      // The buttons stand at the box's right end, the upper one steps up.
      const TPoint P = sdltest::FormPoint(FindFormServices(Box), Box, Box->Width - Box->Height / 2,
                                          Clicks[Next].Up ? Box->Height * 3 / 10 : Box->Height * 7 / 10);
      SDL_Window* W = SDL_GetWindowFromID(sdltest::FormWindowID(FindFormServices(Box)));
      sdltest::PushMotion(W, P.X, P.Y);
      sdltest::PushClick(W, P.X, P.Y);
      Clicked = true;
      GiveUp = testwait::TDeadline();
      return false;
    }
    const std::string Expected = std::to_string(Before + Clicks[Next].Delta);
    if (!EncOptWaited(WideStringToUTF8(Text) == Expected, GiveUp)) return false;
    Seen.push_back(WideStringToUTF8(Box->GetName() + u"=" + Text));
    Want.push_back(WideStringToUTF8(Box->GetName()) + "=" + Expected);
    Clicked = false;
    ++Next;
    return false;
  });
  Script.Steps.push_back([&] {
    ClickDialogControl(DlgWin, Dlg->BtnCancel);
    return true;
  });
  Script.Start();
  String ParamStr;
  EXPECT_FALSE(CreateEncoderOptions(Args(false), ParamStr));
  ASSERT_TRUE(Script.Done()) << "steps done: " << Script.Next;
  EXPECT_EQ(Seen, Want);
  EXPECT_EQ(Seen.size(), std::size(Clicks));
}

TEST_F(EncoderOptionsWindowTest, BrowseAndLockButtonsDrawTheirPictures) {
  Settings->WriteBool(u"EncoderOptions_HD", u"ShowCustom", true);
  Project->WriteString(u"Main", u"opt_vidmp4fn", Tmp / u"show.mp4");
  const converttest::TButtonPicture Save = converttest::DecodeButtonPicture(BTNSAVE_BMP);
  const converttest::TButtonPicture Lock = converttest::DecodeButtonPicture(LOCK_BMP);
  ASSERT_EQ(Save.Width, 16);
  ASSERT_EQ(Lock.Width, 16);
  // The padlock's body: one colour over many pixels, so that it keeps its
  // colour at the button's 10 x 10.
  const TFColorA Body = Lock.At(8, 12);
  ASSERT_EQ(Body.A, 255);
  bool SaveShown = false, LockedShown = false, UnlockedShown = true, LockOff = false;
  double Scale = 0;
  String BrowseText = u"?";
  TSize LockSize;
  testwait::TDeadline GiveUp;
  TEncOptShot Shot;
  sdltest::TModalScript Script;
  Script.Steps.push_back([&] {
    if (!FindDialog() || !Dlg->BtnLock->GetVisible() || !EncOptCapture(DlgWin, Shot)) return false;
    SaveShown = EncOptShowsPicture(Shot, Dlg->BtnBrowse, Save);
    LockedShown = EncOptShowsColour(Shot, Dlg->BtnLock, Body);
    if (!EncOptWaited(SaveShown && LockedShown, GiveUp)) return false;
    Scale = Dlg->GetControlStyles()->ScaleX;
    BrowseText = Dlg->BtnBrowse->GetCaption()->GetText();
    LockSize = {Dlg->BtnLock->Width, Dlg->BtnLock->Height};
    appwindowstest::CaptureDialogWindow(DlgWin, "encoder_options_pictures.ppm");
    GiveUp = testwait::TDeadline();
    ClickDialogControl(DlgWin, Dlg->BtnLock);
    return true;
  });
  // A click turns the lock off: the picture is dimmed.
  Script.Steps.push_back([&] {
    if (Dlg->SizeLock() || !EncOptCapture(DlgWin, Shot)) return false;
    UnlockedShown = EncOptShowsColour(Shot, Dlg->BtnLock, Body);
    if (!EncOptWaited(!UnlockedShown, GiveUp)) return false;
    LockOff = true;
    ClickDialogControl(DlgWin, Dlg->BtnCancel);
    return true;
  });
  Script.Start();
  String ParamStr;
  EXPECT_FALSE(CreateEncoderOptions(Args(false), ParamStr));
  ASSERT_TRUE(Script.Done()) << "steps done: " << Script.Next;
  ASSERT_EQ(Scale, 1.0);
  EXPECT_EQ(BrowseText, u"");
  EXPECT_TRUE(SaveShown) << "the browse button does not show the save picture";
  EXPECT_EQ(LockSize.cx, 10);
  EXPECT_EQ(LockSize.cy, 10);
  EXPECT_TRUE(LockedShown) << "the lock button does not show the padlock";
  EXPECT_TRUE(LockOff);
  EXPECT_FALSE(UnlockedShown) << "the padlock is not dimmed while the lock is off";
}

// Answers the help texts' keys as "Section/Key", everything else with its
// default.
String EncOptHintKeys(const String& Section, const String& Id, const String& Default) {
  const String Tail = u"Hint";
  if (Id.size() > Tail.size() && Id.compare(Id.size() - Tail.size(), Tail.size(), Tail) == 0)
    return Section + u"/" + Id;
  return Default;
}

TEST_F(EncoderOptionsWindowTest, InformationIconsFollowTheirBoxesAndShowTheirHelp) {
  Settings->WriteBool(u"EncoderOptions_HD", u"ShowCustom", true);
  Project->WriteString(u"Main", u"opt_vidmp4fn", Tmp / u"show.mp4");
  // Setting files that set up a hardware encoder: only then is the
  // hardware box offered.
  const std::string Shipped = std::string(TestDataDir()) + "/../../resources/", Own = Tmp.SysPath() + "/settings/";
  std::filesystem::create_directories(Own);
  for (const char* Name : {"encoder-hd.ini", "encoder-av1.ini"}) std::filesystem::copy_file(Shipped + Name, Own + Name);
  {
    std::ifstream In(Shipped + "encoder-hd.ini", std::ios::binary);
    std::string Text((std::istreambuf_iterator<char>(In)), {});
    const size_t Main = Text.find("[main]");
    ASSERT_NE(Main, std::string::npos);
    Text.insert(Text.find('\n', Main) + 1, "Mac_CodecV=h264_vaapi\n");
    std::ofstream(Own + "encoder-hd.ini", std::ios::binary | std::ios::trunc) << Text;
  }
  TEncoderOptionsArgs A = Args(true);
  A.SettingFolder = UTF8ToWideString(Own);
  const TTranslateProc SavedTranslate = Translate;
  Translate = &EncOptHintKeys;
  struct {
    bool LosslessAtStart = false, HWIconAtStart = true, Beside = false, LosslessIconAV1 = true, HWIconAV1 = true,
         HWIconH264 = false, LosslessIconH264 = false;
    String LosslessHelp, HWHelp;
  } Seen;
  SDL_Window* BoxWin = nullptr;
  // The text of the message box over the dialog; closes it.
  auto ReadHelp = [&](String& Text) {
    TFrameMessageBox* Box = MessageBox(BoxWin);
    if (!Box || Box->Captions.empty()) return false;
    for (TFrameCaption* C : Box->Captions) Text += C->GetText();
    appwindowstest::CaptureDialogWindow(BoxWin, "encoder_options_help_box.ppm");
    ClickDialogControl(BoxWin, Box->GetBtn(0));
    return true;
  };
  sdltest::TModalScript Script;
  Script.Steps.push_back([&] {
    if (!FindDialog()) return false;
    Seen.LosslessAtStart = Dlg->CheckLossless->GetVisible() && Dlg->InfoLossless->GetVisible();
    Seen.HWIconAtStart = Dlg->CheckHW->GetVisible() || Dlg->InfoHW->GetVisible();
    const TRect Box = Dlg->CheckLossless->GetBounds(), Icon = Dlg->InfoLossless->GetBounds();
    Seen.Beside = Icon.Left >= Box.Right && Icon.Top < Box.Bottom && Icon.Bottom > Box.Top;
    ClickDialogControl(DlgWin, Dlg->InfoLossless);
    return true;
  });
  Script.Steps.push_back([&] { return ReadHelp(Seen.LosslessHelp); });
  Script.Steps.push_back([&] {
    if (MessageBox(BoxWin)) return false;
    ClickDialogControl(DlgWin, Dlg->ComboFormat);
    return true;
  });
  Script.Steps.push_back([&] { return PickItem(Dlg->ComboFormat, 1); });
  Script.Steps.push_back([&] {
    if (!Dlg->IsAV1()) return false;
    Seen.LosslessIconAV1 = Dlg->InfoLossless->GetVisible();
    Seen.HWIconAV1 = Dlg->InfoHW->GetVisible();
    // Back to H.264 as the drop-down writes a choice.
    Dlg->ComboFormat->GetCaption()->SetText(TKivEncoderOptionsFrame::Items(Dlg->ComboFormat)->GetString(0));
    return true;
  });
  Script.Steps.push_back([&] {
    if (Dlg->IsAV1()) return false;
    Seen.HWIconH264 = Dlg->CheckHW->GetVisible() && Dlg->InfoHW->GetVisible();
    Seen.LosslessIconH264 = Dlg->InfoLossless->GetVisible();
    appwindowstest::CaptureDialogWindow(DlgWin, "encoder_options_info_icons.ppm");
    ClickDialogControl(DlgWin, Dlg->InfoHW);
    return true;
  });
  Script.Steps.push_back([&] { return ReadHelp(Seen.HWHelp); });
  Script.Steps.push_back([&] {
    if (MessageBox(BoxWin)) return false;
    ClickDialogControl(DlgWin, Dlg->BtnCancel);
    return true;
  });
  Script.Start();
  String ParamStr;
  const bool R = CreateEncoderOptions(A, ParamStr);
  Translate = SavedTranslate;
  EXPECT_FALSE(R);
  ASSERT_TRUE(Script.Done()) << "steps done: " << Script.Next;
  EXPECT_TRUE(Seen.LosslessAtStart);
  EXPECT_TRUE(Seen.Beside);
  EXPECT_EQ(Seen.LosslessHelp, u"VideoOutput/LossLessEncHint");
  // The hardware box and its icon: hidden at opening and for AV1, shown
  // for H.264 after the change when a hardware encoder is set up; the
  // lossless icon goes with its box.
  EXPECT_FALSE(Seen.HWIconAtStart);
  EXPECT_FALSE(Seen.LosslessIconAV1);
  EXPECT_FALSE(Seen.HWIconAV1);
  EXPECT_TRUE(Seen.HWIconH264);
  EXPECT_TRUE(Seen.LosslessIconH264);
  EXPECT_EQ(Seen.HWHelp, u"VideoOutput/CheckBoxHWEncHint");
}

// Every text the dialog asks for, by section and key, with its default.
std::set<std::pair<String, String>>& EncOptAsked() {
  static std::set<std::pair<String, String>> Asked;
  return Asked;
}

String EncOptRecordKeys(const String& Section, const String& Id, const String& Default) {
  if (!Default.empty()) EncOptAsked().insert({Section, Id});
  return Default;
}

// The dialog of each output type, its custom settings shown and not: every
// text it shows has a line in the shipped English and German files (a text
// without one shows in English whatever the language).
TEST_F(EncoderOptionsWindowTest, EveryTextOfTheDialogHasAnEnglishAndAGermanLine) {
  const String Resources = UTF8ToWideString(TestDataDir()) + u"/../../resources/";
  auto English = MakeRef<TIniFile>(), German = MakeRef<TIniFile>();
  ASSERT_TRUE(English->LoadFromFile(Resources + u"English.ini"));
  ASSERT_TRUE(German->LoadFromFile(Resources + u"German.ini"));
  const TTranslateProc SavedTranslate = Translate;
  Translate = &EncOptRecordKeys;
  EncOptAsked().clear();
  const struct {
    TVideoOutputType Type;
    const char16_t* SettingsSection;
    bool Custom;
    bool Hosted;
  } Openings[] = {{vot_HD, u"EncoderOptions_HD", true, false},
                  {vot_HD, u"EncoderOptions_HD", false, true},
                  {vot_Avi, u"EncoderOptions_Avi", false, false},
                  {vot_Mobile, u"EncoderOptions_Mobile", true, false}};
  for (const auto& O : Openings) {
    Settings->WriteBool(O.SettingsSection, u"ShowCustom", O.Custom);
    sdltest::TModalScript Script;
    Script.Steps.push_back([&] {
      if (!FindDialog()) return false;
      ClickDialogControl(DlgWin, Dlg->BtnCancel);
      return true;
    });
    Script.Start();
    TEncoderOptionsArgs A = Args(O.Hosted);
    A.OutputType = O.Type;
    String ParamStr;
    EXPECT_FALSE(CreateEncoderOptions(A, ParamStr));
    EXPECT_TRUE(Script.Done()) << int(O.Type);
  }
  Translate = SavedTranslate;
  EXPECT_GT(EncOptAsked().size(), 30u);
  for (const auto& [Section, Key] : EncOptAsked()) {
    const std::string Name = WideStringToUTF8(Section + u"/" + Key);
    EXPECT_FALSE(English->ReadString(Section, Key, u"").empty()) << "English " << Name;
    EXPECT_FALSE(German->ReadString(Section, Key, u"").empty()) << "German " << Name;
  }
}

TEST(EncoderOptionsTexts, TheShippedEnglishFileHasTheHelpTexts) {
  auto English = MakeRef<TIniFile>();
  ASSERT_TRUE(English->LoadFromFile(UTF8ToWideString(TestDataDir()) + u"/../../resources/English.ini"));
  for (const char16_t* Key : {u"LossLessEncHint", u"CheckBoxHWEncHint"})
    EXPECT_GT(English->ReadString(u"VideoOutput", Key, u"").size(), 20u) << WideStringToUTF8(Key);
}

TEST_F(EncoderOptionsWindowTest, QualityIsASliderEditFrom0To150) {
  Settings->WriteBool(u"EncoderOptions_HD", u"ShowCustom", true);
  Settings->WriteInteger(u"EncoderOptions_HD", u"ModeIdx", 0);
  Settings->WriteString(u"EncoderOptions_HD", u"Quality", u"60");
  Project->WriteString(u"Main", u"opt_vidmp4fn", Tmp / u"show.mp4");
  TSliderPopupHelper* Helper = nullptr;
  double Min = -1, Max = -1;
  float SliderAt = -1;
  String AfterDrag, Typed, AfterLeaving;
  testwait::TDeadline GiveUp;
  auto PopupShown = [&] {
    return Helper && Helper->PopupForm && Helper->PopupForm->FormServices &&
           Helper->PopupForm->FormServices->GetVisible() && Helper->GetSlider();
  };
  sdltest::TModalScript Script;
  // A click on the edit's drop-down button opens the slider.
  Script.Steps.push_back([&] {
    if (!FindDialog() || !Dlg->EditQuality->GetVisible()) return false;
    Helper = FindScrollHelper(Dlg->EditQuality);
    if (!Helper) return true;
    Min = Helper->Min;
    Max = Helper->Max;
    const TPoint P = sdltest::FormPoint(FindFormServices(Dlg->EditQuality), Dlg->EditQuality,
                                        Dlg->EditQuality->Width - 8, Dlg->EditQuality->Height / 2);
    sdltest::PushMotion(DlgWin, P.X, P.Y);
    sdltest::PushClick(DlgWin, P.X, P.Y);
    return true;
  });
  // The thumb dragged past the right end.
  Script.Steps.push_back([&] {
    if (!EncOptWaited(PopupShown(), GiveUp)) return false;
    GiveUp = testwait::TDeadline();
    if (!PopupShown()) return true;
    TFrameMediaTracker* S = Helper->GetSlider();
    SliderAt = S->Pos;
    TFormServices* F = Helper->PopupForm->FormServices;
    SDL_Window* PW = SDL_GetWindowFromID(sdltest::FormWindowID(F));
    const TPoint From = sdltest::FormPoint(F, S, int32_t(S->Pos2X(S->Pos)), S->Height / 2);
    const TPoint To = sdltest::FormPoint(F, S, S->Width + 20, S->Height / 2);
    sdltest::PushMotion(PW, From.X, From.Y);
    sdltest::PushButton(PW, true, From.X, From.Y);
    sdltest::PushHeldMotion(PW, (From.X + To.X) / 2, To.Y);
    sdltest::PushHeldMotion(PW, To.X, To.Y);
    sdltest::PushButton(PW, false, To.X, To.Y);
    return true;
  });
  // A click on the edit's text closes the slider; 200 typed.
  Script.Steps.push_back([&] {
    if (!EncOptWaited(Dlg->EditQuality->GetText() == u"150", GiveUp)) return false;
    GiveUp = testwait::TDeadline();
    AfterDrag = Dlg->EditQuality->GetText();
    const TPoint P = sdltest::FormPoint(FindFormServices(Dlg->EditQuality), Dlg->EditQuality, 8,
                                        Dlg->EditQuality->Height / 2);
    sdltest::PushMotion(DlgWin, P.X, P.Y);
    sdltest::PushClick(DlgWin, P.X, P.Y);
    return true;
  });
  Script.Steps.push_back([&] {
    if (!EncOptWaited(!Helper->PoppedUp && Dlg->EditQuality->Focused, GiveUp)) return false;
    GiveUp = testwait::TDeadline();
    sdltest::PushKey(DlgWin, SDL_SCANCODE_A, KMOD_CTRL);
    EncOptType(DlgWin, "200");
    return true;
  });
  // Leaving the edit brings the number into the range.
  Script.Steps.push_back([&] {
    if (!EncOptWaited(Dlg->EditQuality->GetText() == u"200", GiveUp)) return false;
    GiveUp = testwait::TDeadline();
    Typed = Dlg->EditQuality->GetText();
    ClickDialogControl(DlgWin, Dlg->EditOutput);
    return true;
  });
  Script.Steps.push_back([&] {
    if (!EncOptWaited(!Dlg->EditQuality->Focused, GiveUp)) return false;
    AfterLeaving = Dlg->EditQuality->GetText();
    ClickDialogControl(DlgWin, Dlg->BtnOk);
    return true;
  });
  Script.Start();
  String ParamStr;
  const bool R = CreateEncoderOptions(Args(true), ParamStr);
  ASSERT_TRUE(Script.Done()) << "steps done: " << Script.Next;
  EXPECT_TRUE(R);
  ASSERT_NE(Helper, nullptr) << "the quality edit has no slider";
  EXPECT_EQ(Min, 0);
  EXPECT_EQ(Max, 150);
  // The slider opened at the stored 60 of 150.
  EXPECT_NEAR(SliderAt, 0.4f, 0.01f);
  EXPECT_EQ(AfterDrag, u"150");
  EXPECT_EQ(Typed, u"200");
  EXPECT_EQ(AfterLeaving, u"150");
  const TDynStringArray F = SplitParamStr(ParamStr);
  ASSERT_EQ(F.size(), 23u);
  EXPECT_NE(F[22].find(u", Quality: 150"), String::npos) << WideStringToUTF8(F[22]);
  EXPECT_EQ(Settings->ReadString(u"EncoderOptions_HD", u"Quality", u""), u"150");
}

}  // namespace
