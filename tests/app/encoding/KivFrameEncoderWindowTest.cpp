// The encoding window in real windows on the test display, driven by SDL
// events through the real pump: a 2 s show's job (frames from the synthetic
// producer, encoded by the real encoder) finishes with Close, Play and the
// ready check; Play, the file label and Show in Folder hand the output to
// the launcher hooks, and the program's own hook to the desktop's opener as
// one argument; an opener that fails is said once it has ended, one that
// succeeds is not; the preview
// shows the encoder's picture; Cancel, then Terminate, leaves a failed job
// without Play or HTML page; the placement is saved and restored; a disc job
// runs a fake muxer, and without one says so and writes nothing.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../media/encode/SyntheticProducer.h"
#include "StateWait.h"
#include "AppTestTools.h"
#include "StubbornTool.h"
#include "DialogWindowFixture.h"
#include "app/core/ProgramData.h"
#include "app/encoder/AuthoringMonitor.h"
#include "app/encoder/EncodingJob.h"
#include "app/encoding/KivFrameEncoder.h"
#include "base/Localization.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "files/TempFolders.h"
#include "gpu/formdrawer/ImageTexStore.h"
#include "gpu/textures/PictureTexture.h"
#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/core/SysBitmap.h"
#include "graphics/images/SysImage.h"
#include "ini/IniFile.h"
#include "media/encode/FrameProducer.h"
#include "media/encode/KivEncoder.h"
#include "media/ffmpeg/FFmpegInit.h"
#include "media/ffmpeg/FFmpegStartup.h"
#include "platform/forms/Launcher.h"
#include "platform/formservices/FormPlacement.h"
#include "platform/linux/LinuxLauncher.h"
#include "platform/linux/LinuxProcess.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameSmallProgress.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/memo/FrameMemo.h"

// The program's exit code (app/core/ProgramBody.h, whose FFmpeg constants
// cannot meet the FFmpeg headers in one file).
extern std::atomic<int32_t> RunExitCode;

namespace {

using appwindowstest::DialogRootOf;
using appwindowstest::NewestDialogWindow;

TEST(EncoderPreviewFit, PicturesKeepTheirAspectAndThePlaceholderIsStretched) {
  struct TCase {
    int32_t AW, AH, IW, IH;
    bool Stretch;
    float W, H, L, T;
  } Cases[] = {{800, 600, 1920, 1080, false, 800, 450, 0, 75},
               {800, 600, 600, 800, false, 450, 600, 175, 0},
               {800, 600, 16, 16, true, 800, 600, 0, 0},
               {0, 600, 16, 16, false, 0, 0, 0, 0}};
  for (const TCase& C : Cases) {
    const TPreviewFit F = FitPreviewImage(C.AW, C.AH, C.IW, C.IH, C.Stretch);
    EXPECT_FLOAT_EQ(F.Width, C.W) << C.IW << "x" << C.IH;
    EXPECT_FLOAT_EQ(F.Height, C.H) << C.IW << "x" << C.IH;
    EXPECT_FLOAT_EQ(F.Left, C.L) << C.IW << "x" << C.IH;
    EXPECT_FLOAT_EQ(F.Top, C.T) << C.IW << "x" << C.IH;
  }
}

// The producer of every encode: StallAfter as the test says; while
// EncoderGateShut, it waits before its second frame.
int32_t EncoderStallAfter = -1;
std::atomic<bool> EncoderGateShut{false};
TFrameProducer* StallingSyntheticProducer() {
  auto* P = new TSyntheticProducer;
  P->StallAfter = EncoderStallAfter;
  P->GateAt = 1;
  P->Gate = &EncoderGateShut;
  return P;
}

std::vector<String> EncoderWebPages;
bool RecordEncoderWebPage(const String& URL) {
  EncoderWebPages.push_back(URL);
  return true;
}

// What the launcher hooks were given: "open <path>" or "reveal <path>".
std::vector<std::string> EncoderLaunches;
bool RecordEncoderOpen(const String& Path, const TProcessEndReport&) {
  EncoderLaunches.push_back("open " + StringToSysPath(Path));
  return true;
}
bool RecordEncoderReveal(const String& Path, const TProcessEndReport&) {
  EncoderLaunches.push_back("reveal " + StringToSysPath(Path));
  return true;
}

std::string ReadEncoderFile(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

// The first button under C whose caption reads Text.
TFrameButton* ButtonWithText(TFrameControl* C, const String& Text) {
  if (!C) return nullptr;
  if (auto* B = dynamic_cast<TFrameButton*>(C); B && B->Caption && B->Caption->GetText() == Text) return B;
  for (TFrameControl* Child : C->Children.Items)
    if (TFrameButton* Found = ButtonWithText(Child, Text)) return Found;
  return nullptr;
}

struct EncoderWindowTest : appwindowstest::DialogWindowFixture {
  static void SetUpTestSuite() {
    PrepareDialogSuite();
    ASSERT_TRUE(FFmpegInit(0));
    InstallFFmpegMedia();
  }
  static void TearDownTestSuite() { FinishDialogSuite(); }
  void SetUp() override {
    DialogWindowFixture::SetUp();
    OldProducer = AllocFrameProducer;
    AllocFrameProducer = &StallingSyntheticProducer;
    EncoderStallAfter = -1;
    EncoderGateShut = false;
    const char* P = std::getenv("PATH");
    OldPath = P ? P : "";
    std::filesystem::create_directories(Bin.SysPath());
    setenv("PATH", (Bin.SysPath() + ":" + OldPath).c_str(), 1);
    EncoderLaunches.clear();
    SavedOpen = std::exchange(OpenFileWithSystem, &RecordEncoderOpen);
    SavedReveal = std::exchange(RevealFileInFolder, &RecordEncoderReveal);
    ReleaseAllTempDirs();
    SetTempRootBase(T.Path() + u"/tmproot");
    SavedExitCode = RunExitCode;
  }
  void TearDown() override {
    RunExitCode = SavedExitCode;
    EncoderGateShut = false;  // a failed case's held encode may end
    CloseEncoderWindow();
    OpenFileWithSystem = SavedOpen;
    RevealFileInFolder = SavedReveal;
    setenv("PATH", OldPath.c_str(), 1);
    ReleaseAllTempDirs();
    SetTempRootBase(String());
    AllocFrameProducer = OldProducer;
    DialogWindowFixture::TearDown();
  }

  void WriteTool(const std::string& Name, const std::string& Body) {
    const std::string Path = Bin.SysPath() + "/" + Name;
    std::ofstream(Path) << "#!/bin/sh\n" << Body;
    chmod(Path.c_str(), 0755);
  }
  std::string Opened() const { return T.SysPath() + "/opened.txt"; }

  // The parameter string of a 160 x 120 H.264 job of one show.
  static String ParamStr(const String& Project, int32_t Type, const String& Output, int32_t Flags = 64) {
    return Project + u"|" + IntToStr(Type) + u"|" + Output + u"|||||||160|120|aac|libx264|230|25|1|128|44100|0|" +
           IntToStr(Flags) + u"|-crf|-preset ultrafast|[160x120, 23]";
  }

  void Open(const String& Params) {
    Enc = CreateEncoderWindow(Params, nullptr);
    ASSERT_NE(Enc, nullptr);
    Win = Enc->FormServices;
    sdltest::PumpSDL(6);
    Window = SDL_GetWindowFromID(sdltest::FormWindowID(Win));
    ASSERT_NE(Window, nullptr);
  }
  // An encoding window control on a plain window of its own, with no job.
  void OpenWithoutJob() {
    HWACCELERATED = false;
    Win = AllocFrameForm(ffs_Standard, true);
    ASSERT_NE(Win, nullptr);
    Enc = AllocFrameEncoder(Win->Root);
    Win->Show();
    sdltest::PumpSDL(6);
    Window = SDL_GetWindowFromID(sdltest::FormWindowID(Win));
    ASSERT_NE(Window, nullptr);
  }
  void CloseEncoderWindow() {
    if (!Win) return;
    TRefObject::Free(std::exchange(Win, nullptr));
    Enc = nullptr;
    sdltest::PumpSDL(3);
  }
  // Pumps until Done; past the hang guard fails saying State never came.
  template <class F>
  testing::AssertionResult PumpUntil(F Done, const std::string& State = "the state asked for") {
    return testwait::WaitFor(State, Done, [] { sdltest::PumpSDL(1); });
  }
  void Click(TFrameControl* C) { appwindowstest::ClickDialogControl(Window, C); }
  // A click on the start of a caption's text.
  void ClickText(TFrameControl* C) {
    const TPoint P = sdltest::FormPoint(Win, C, 6, C->Height / 2);
    sdltest::PushMotion(Window, P.X, P.Y);
    sdltest::PushClick(Window, P.X, P.Y);
  }
  // The window's picture.
  void Capture(const std::string& Name) {
    sdltest::PumpSDL(4);
    TSDLView* V = FindSDLView(SDL_GetWindowID(Window));
    ASSERT_NE(V, nullptr);
    ASSERT_TRUE(CaptureViewPixels(V, ShownW, ShownH, Shown));
    sdltest::WritePortablePixmap(testing::TempDir() + Name, ShownW, ShownH, Shown);
  }
  uint32_t ShownAt(TFrameControl* C, int32_t X, int32_t Y) {
    const TPoint P = sdltest::FormPoint(Win, C, X, Y);
    return Shown[size_t(P.Y) * size_t(ShownW) + size_t(P.X)];
  }

  TAppScratch Scratch;
  TTempFolder T;
  TTempFolder Bin;
  std::string OldPath;
  TOpenFileFunc SavedOpen = nullptr, SavedReveal = nullptr;
  TFrameProducer* (*OldProducer)() = nullptr;
  TKivFrameEncoder* Enc = nullptr;
  TFormServices* Win = nullptr;
  SDL_Window* Window = nullptr;
  std::vector<uint32_t> Shown;
  int32_t ShownW = 0, ShownH = 0;
  int32_t SavedExitCode = 0;
};

TEST_F(EncoderWindowTest, AFinishedJobShowsCloseAndPlayAndTheCheckAndPlayOpensTheOutput) {
  const String Project = WriteSyntheticProject(T, 2000, true);
  const String Out = T / u"Trip -x.mp4";
  // Held at its second frame while the running window is looked at: a fast
  // encode would otherwise end before the first look.
  EncoderGateShut = true;
  Open(ParamStr(Project, 0, Out));
  EXPECT_TRUE(Enc->PauseButton->GetVisible());
  EXPECT_TRUE(Enc->CancelButton->GetVisible());
  EXPECT_FALSE(Enc->TotalBar->GetVisible()) << "one file: no total bar";
  EXPECT_EQ(Enc->FileLabel->GetText(), Out);
  EXPECT_EQ(Win->GetCaption(), u"Encoding video [160x120, 23]");
  EncoderGateShut = false;
  ASSERT_TRUE(PumpUntil([&] { return Enc->GetFinished(); }));
  EXPECT_TRUE(Enc->GetSucceeded());
  EXPECT_EQ(RunExitCode, 0) << "a complete output";
  EXPECT_TRUE(std::filesystem::exists(StringToSysPath(Out)));
  EXPECT_FALSE(Enc->PauseButton->GetVisible());
  EXPECT_FALSE(Enc->CancelButton->GetVisible());
  EXPECT_TRUE(Enc->CloseButton->GetVisible());
  EXPECT_TRUE(Enc->PlayButton->GetVisible());
  EXPECT_TRUE(Enc->ShowInFolderButton->GetVisible());
  EXPECT_FALSE(Enc->TimeRemainingLabel->GetVisible());
  EXPECT_FLOAT_EQ(Enc->FileBar->Rate, 100);
  // The check mark in the middle of the preview: its green disc above the tick.
  const TRect R = Enc->ReadyCheckRect();
  EXPECT_EQ(Enc->ReadyCheck->GetOrigin().X, R.Left);
  EXPECT_EQ(Enc->ReadyCheck->GetOrigin().Y, R.Top);
  EXPECT_EQ(R.Right - R.Left, 64);
  Capture("encoder_finished.ppm");
  const uint32_t Disc = ShownAt(Enc->ReadyCheck, 32, 8);
  EXPECT_NEAR(int((Disc >> 16) & 255), 46, 12);
  EXPECT_NEAR(int((Disc >> 8) & 255), 160, 12);
  EXPECT_NEAR(int(Disc & 255), 67, 12);
  // Play and the file label open the output through the launcher hook, Show
  // in Folder reveals it through the other.
  Click(Enc->PlayButton);
  sdltest::PumpSDL(4);
  ClickText(Enc->FileLabel);
  sdltest::PumpSDL(4);
  Click(Enc->ShowInFolderButton);
  sdltest::PumpSDL(4);
  const std::string OutSys = StringToSysPath(Out);
  EXPECT_EQ(EncoderLaunches, (std::vector<std::string>{"open " + OutSys, "open " + OutSys, "reveal " + OutSys}));
  // With the program's own hook the output reaches the desktop's opener as
  // one argument, blank and all.
  WriteTool("xdg-open", "printf '%s\\n' \"$#\" \"$@\" > '" + Opened() + ".tmp'; mv '" + Opened() + ".tmp' '" +
                            Opened() + "'\n");
  OpenFileWithSystem = &LinuxOpenFile;
  Click(Enc->PlayButton);
  ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(Opened()); }, "the output opened"));
  EXPECT_EQ(ReadEncoderFile(Opened()), "1\n" + OutSys + "\n");
  // The link label opens web addresses only, through the launcher.
  EncoderWebPages.clear();
  const TOpenWebPageFunc SavedLauncher = std::exchange(OpenWebPage, &RecordEncoderWebPage);
  Enc->LinkLabel->SetVisible(true);
  for (const char16_t* Link : {u"file:///etc/passwd", u"https://example.org/v"}) {
    Enc->LinkLabel->SetText(Link);
    Enc->LinkLabel->SetSize(Enc->LinkLabel->GetRequiredWidth(), Enc->LinkLabel->GetRequiredHeight(0));
    sdltest::PumpSDL(2);
    ClickText(Enc->LinkLabel);
    sdltest::PumpSDL(4);
  }
  OpenWebPage = SavedLauncher;
  EXPECT_EQ(EncoderWebPages, std::vector<String>{u"https://example.org/v"});
}

TEST_F(EncoderWindowTest, ThePreviewShowsTheEncodersPictureAndCancelThenTerminateFails) {
  // An HTML5 job that stalls after frame 20 and then is cancelled.
  EncoderStallAfter = 20;
  const String Project = WriteSyntheticProject(T, 2000, false);
  const String Out = T / u"clip.mp4";
  std::vector<bool> Stops;
  Open(ParamStr(Project, 4, Out, 64 + 128));
  Enc->OnEncodingStop = [&](bool Close) { Stops.push_back(Close); };
  ASSERT_TRUE(PumpUntil([&] {
    TImage* I = Enc->PreviewPicture();
    return I && I->Width() == 160;
  }, "the encoder's preview picture"));
  Capture("encoder_preview.ppm");
  TImage* Pic = Enc->PreviewPicture();
  TBitmap* B = Pic->GetOriginalBitmap();
  ASSERT_NE(B, nullptr);
  // 160 x 120 fills the area's width or height, centred; probes at several
  // places of the picture match it.
  const TSize A = Enc->PreviewAreaSize();
  const TPreviewFit F = FitPreviewImage(A.cx, A.cy, 160, 120, false);
  for (const auto& [U, V] : {std::pair{0.5, 0.5}, {0.2, 0.3}, {0.8, 0.7}}) {
    TFColorA Want[1];
    B->GetPixels32(std::span<TFColorA>(Want), 0, int32_t(U * 160), int32_t(V * 120), 1);
    const uint32_t Got = ShownAt(Enc->PreviewImage, int32_t(F.Left + U * F.Width), int32_t(F.Top + V * F.Height));
    EXPECT_NEAR(int((Got >> 16) & 255), Want[0].R, 2) << U << "," << V;
    EXPECT_NEAR(int((Got >> 8) & 255), Want[0].G, 2) << U << "," << V;
    EXPECT_NEAR(int(Got & 255), Want[0].B, 2) << U << "," << V;
  }
  // Pause holds the encoding time and turns into Resume, and back.
  Click(Enc->PauseButton);
  sdltest::PumpSDL(4);
  EXPECT_TRUE(Enc->Job()->GetEncoder()->GetPaused());
  EXPECT_EQ(Enc->PauseButton->Caption->GetText(), u"Resume");
  Click(Enc->PauseButton);
  sdltest::PumpSDL(4);
  EXPECT_FALSE(Enc->Job()->GetEncoder()->GetPaused());
  EXPECT_EQ(Enc->PauseButton->Caption->GetText(), u"Pause");
  // Cancel asks; Terminate stops the job.
  bool BoxSeen = false;
  sdltest::TModalScript Script;
  Script.Steps.push_back([&] {
    SDL_Window* W = NewestDialogWindow(sdltest::FormWindowID(Win));
    TFrameButton* Terminate = ButtonWithText(DialogRootOf(W), u"Terminate");
    if (!Terminate) return false;
    BoxSeen = true;
    appwindowstest::ClickDialogControl(W, Terminate);
    return true;
  });
  Script.Start();
  Click(Enc->CancelButton);
  ASSERT_TRUE(PumpUntil([&] { return Enc->GetFinished(); }, "the encode finished"));
  EXPECT_TRUE(BoxSeen);
  EXPECT_TRUE(Enc->GetCancelled());
  EXPECT_FALSE(Enc->GetSucceeded());
  EXPECT_FALSE(Enc->PlayButton->GetVisible());
  EXPECT_FALSE(Enc->ShowInFolderButton->GetVisible());
  EXPECT_TRUE(Enc->CloseButton->GetVisible());
  EXPECT_FALSE(std::filesystem::exists(StringToSysPath(T / u"clip.html"))) << "no page for a cancelled job";
  // The stop handler: false from the cancel, then at the end.
  EXPECT_EQ(Stops, (std::vector<bool>{false, false}));
  // Play does nothing now.
  Click(Enc->PlayButton);
  sdltest::PumpSDL(10);
  EXPECT_TRUE(EncoderLaunches.empty());
}

// True when a shown caption under C holds Text.
bool EncoderDialogSays(TFrameControl* C, const String& Text) {
  if (!C || !C->GetVisible()) return false;
  if (auto* Cap = dynamic_cast<TFrameCaption*>(C); Cap && Cap->GetText().find(Text) != String::npos) return true;
  for (TFrameControl* Child : C->Children.Items)
    if (EncoderDialogSays(Child, Text)) return true;
  return false;
}

TEST_F(EncoderWindowTest, TheStopQuestionHoldsTheEncodeAndPlayWithoutAnOpenerSaysSo) {
  const String Project = WriteSyntheticProject(T, 2000, true);
  const String Out = T / u"held.mp4";
  EncoderGateShut = true;
  Open(ParamStr(Project, 0, Out));
  // While "Stop encoding" is asked the encode stands still; Continue lets it
  // go on where it was.
  bool HeldWhileAsked = false, BoxSeen = false;
  {
    sdltest::TModalScript Script;
    Script.Steps.push_back([&] {
      SDL_Window* W = NewestDialogWindow(sdltest::FormWindowID(Win));
      TFrameButton* Continue = ButtonWithText(DialogRootOf(W), u"Continue");
      if (!Continue) return false;
      BoxSeen = true;
      HeldWhileAsked = Enc->Job()->GetEncoder() && Enc->Job()->GetEncoder()->GetPaused();
      appwindowstest::ClickDialogControl(W, Continue);
      return true;
    });
    Script.Start();
    Click(Enc->CancelButton);
    ASSERT_TRUE(PumpUntil([&] { return BoxSeen; }, "the stop question"));
  }
  EXPECT_TRUE(HeldWhileAsked);
  ASSERT_NE(Enc->Job()->GetEncoder(), nullptr);
  EXPECT_FALSE(Enc->Job()->GetEncoder()->GetPaused());
  EXPECT_EQ(Enc->PauseButton->Caption->GetText(), u"Pause");
  EXPECT_FALSE(Enc->GetCancelled());
  EncoderGateShut = false;
  ASSERT_TRUE(PumpUntil([&] { return Enc->GetFinished(); }, "the encode finished"));
  EXPECT_TRUE(Enc->GetSucceeded());
  // No opener to start: Play and Show in Folder say so, naming the file.
  OpenFileWithSystem = [](const String&, const TProcessEndReport&) { return false; };
  RevealFileInFolder = [](const String&, const TProcessEndReport&) { return false; };
  // Show in Folder's says what it could not do: show the folder.
  for (const auto& [B, Text] :
       {std::pair<TFrameButton*, String>{Enc->PlayButton, u"No program could be started to open the file."},
        {Enc->ShowInFolderButton, u"No program could be started to show the folder of the file."}}) {
    bool Said = false;
    sdltest::TModalScript Script;
    Script.Steps.push_back([&] {
      SDL_Window* W = NewestDialogWindow(sdltest::FormWindowID(Win));
      TFrameControl* Root = W ? DialogRootOf(W) : nullptr;
      if (!Root || !EncoderDialogSays(Root, Text)) return false;
      Said = EncoderDialogSays(Root, u"held.mp4");
      sdltest::PushKey(W, SDL_SCANCODE_RETURN);
      return true;
    });
    Script.Start();
    Click(B);
    EXPECT_TRUE(PumpUntil([&] { return Said; }, "the message naming the output"));
  }
}

// The program's own hooks with an opener that starts and then fails (as
// xdg-open does with no application for the file, exit code 3): Play and Show
// in Folder say so, naming the file, once it has ended, while the window
// goes on working meanwhile; an opener that succeeds says nothing.
TEST_F(EncoderWindowTest, AnOpenerThatFailsIsSaidAndOneThatSucceedsIsNot) {
  const String Project = WriteSyntheticProject(T, 2000, true);
  const String Out = T / u"failing opener.mp4";
  Open(ParamStr(Project, 0, Out));
  ASSERT_TRUE(PumpUntil([&] { return Enc->GetFinished(); }, "the encode finished"));
  ASSERT_TRUE(Enc->GetSucceeded());
  OpenFileWithSystem = &LinuxOpenFile;
  RevealFileInFolder = &ShellExplore;
  const String PlayCaption = Lang(u"Messages", u"OutputPlay", u"Play File Error?");
  const String ShowCaption = Lang(u"Messages", u"OutputExplorer", u"Explorer file error?");
  // Every message box that shows, by its window's title, and whether it
  // names the output; each is answered with Return.
  std::vector<std::pair<String, bool>> Boxes;
  std::vector<bool> FolderTexts;  // said of the folder, not of the file
  std::vector<uint32_t> Seen;
  sdltest::TModalScript Script;
  Script.Steps.push_back([&] {
    SDL_Window* W = NewestDialogWindow(sdltest::FormWindowID(Win));
    TFrameControl* Root = W ? DialogRootOf(W) : nullptr;
    const bool OfFolder = Root && EncoderDialogSays(Root, u"No program could be started to show the folder of the file.");
    if (!Root || !(OfFolder || EncoderDialogSays(Root, u"No program could be started to open the file.")) ||
        std::find(Seen.begin(), Seen.end(), SDL_GetWindowID(W)) != Seen.end())
      return false;
    Seen.push_back(SDL_GetWindowID(W));
    FolderTexts.push_back(OfFolder);
    Boxes.emplace_back(UTF8ToWideString(SDL_GetWindowTitle(W)), EncoderDialogSays(Root, u"failing opener.mp4"));
    if (Boxes.size() == 1) appwindowstest::CaptureDialogWindow(W, "encoder_opener_failed.ppm");
    sdltest::PushKey(W, SDL_SCANCODE_RETURN);
    return false;  // watches on
  });
  Script.Start();
  const auto Lines = [](const std::string& Text) { return size_t(std::count(Text.begin(), Text.end(), '\n')); };
  // The opener holds on until it is let go, then fails.
  const std::string Go = T.SysPath() + "/go", Ran = T.SysPath() + "/ran";
  WriteTool("xdg-open", "echo \"$1\" >> '" + Ran + "'\nwhile [ ! -e '" + Go + "' ]; do sleep 0.02; done\nexit 3\n");
  for (const auto& [B, Caption] : {std::pair{Enc->PlayButton, PlayCaption}, {Enc->ShowInFolderButton, ShowCaption}}) {
    std::filesystem::remove(Go);
    const size_t Before = Boxes.size();
    Click(B);
    ASSERT_TRUE(PumpUntil([&] { return Lines(ReadEncoderFile(Ran)) > Before; }, "the opener started"));
    // Started and not ended: the window goes on answering, nothing is said.
    sdltest::PumpSDL(10);
    EXPECT_EQ(Boxes.size(), Before) << "said before the opener ended";
    std::ofstream(Go).put('1');
    ASSERT_TRUE(PumpUntil([&] { return Boxes.size() > Before; }, "the failed opener said"));
    EXPECT_EQ(WideStringToUTF8(Boxes.back().first), WideStringToUTF8(Caption));
    EXPECT_TRUE(Boxes.back().second) << "the message names the output";
    EXPECT_EQ(FolderTexts.back(), B == Enc->ShowInFolderButton) << "the message says what could not be done";
  }
  // The opener got the output, then its folder.
  EXPECT_EQ(ReadEncoderFile(Ran), StringToSysPath(Out) + "\n" + T.SysPath() + "\n");
  // An opener that succeeds says nothing: Play's opener ends with 0, then
  // Show in Folder's fails; the one box that comes is Show in Folder's.
  WriteTool("xdg-open", "echo $$ > '" + Opened() + ".tmp'; mv '" + Opened() + ".tmp' '" + Opened() + "'\nexit 0\n");
  const size_t Before = Boxes.size();
  Click(Enc->PlayButton);
  std::string Pid;
  ASSERT_TRUE(PumpUntil([&] { return !(Pid = ReadEncoderFile(Opened())).empty(); }, "the succeeding opener ran"));
  // Reaped: its end is on its way to the window, ahead of what comes next.
  ASSERT_TRUE(PumpUntil([&] { return kill(pid_t(std::stol(Pid)), 0) != 0; }, "the succeeding opener reaped"));
  WriteTool("xdg-open", "exit 3\n");
  Click(Enc->ShowInFolderButton);
  ASSERT_TRUE(PumpUntil([&] { return Boxes.size() > Before; }, "the failed opener said"));
  sdltest::PumpSDL(10);
  ASSERT_EQ(Boxes.size(), Before + 1);
  EXPECT_EQ(WideStringToUTF8(Boxes.back().first), WideStringToUTF8(ShowCaption))
      << "the succeeding opener was said as failed";
}

// A picture larger than the preview area is reduced into it (on the CPU,
// below half the size from the picture halved) whatever its rows' order
// and pixel size: probes across the window match the picture, whose channels
// run linearly across it, at the picture point under each probe's centre
// (any filter that averages neighbours keeps that value).
TEST_F(EncoderWindowTest, LargePicturesAreFittedIntoThePreviewAsTheyAre) {
  ASSERT_NO_FATAL_FAILURE(OpenWithoutJob());
  struct TCase {
    int32_t W, H;
    TSysBitmap* (*Alloc)(int32_t, int32_t, TPixelFormat*);
    TPixelFormat* Format;
    const char* What;
  } Cases[] = {{1920, 1080, &AllocSysBitmap, PF_BGR8, "1920 x 1080 bottom-up 24-bit"},
               {1920, 1080, &AllocSysBitmap, PF_BGRA8, "1920 x 1080 bottom-up 32-bit"},
               {1920, 1080, &AllocDirectSysBitmap, PF_BGRA8, "1920 x 1080 top-down 32-bit"},
               {1280, 720, &AllocSysBitmap, PF_BGR8, "1280 x 720 bottom-up 24-bit"},
               {1280, 720, &AllocDirectSysBitmap, PF_BGRA8, "1280 x 720 top-down 32-bit"}};
  for (const TCase& C : Cases) {
    const int32_t PW = C.W, PH = C.H;
    const auto Want = [&](double X, double Y) {
      return TFColorA{uint8_t(std::lround(255 - (X + Y) * 255 / (PW + PH - 2))),
                      uint8_t(std::lround(Y * 255 / (PH - 1))), uint8_t(std::lround(X * 255 / (PW - 1))), 255};
    };
    auto Src = TRef<TSysBitmap>::Adopt(AllocDirectSysBitmap(PW, PH, PF_BGRA8));
    for (int32_t Y = 0; Y < PH; ++Y)
      for (int32_t X = 0; X < PW; ++X) Src->Pixels32(Y)[X] = Want(X, Y);
    TSysBitmap* B = C.Alloc(PW, PH, C.Format);
    ASSERT_NE(B, nullptr);
    B->Assign(Src.Get());
    Enc->ShowPreview(AllocImageWrapper(B, true, u"EncoderPreview"));
    Capture("encoder_large_picture.ppm");
    const TSize A = Enc->PreviewAreaSize();
    const TPreviewFit F = FitPreviewImage(A.cx, A.cy, PW, PH, false);
    // Drawn whole from one texture, reduced on the CPU.
    TImageTexStore* Store = GetImageTexStore(Enc->PreviewPicture());
    ASSERT_TRUE(Store && Store->GetCount() == 1) << C.What;
    TPictureTexture* Whole = static_cast<TImageTex*>(Store->GetItems(0))->Whole;
    ASSERT_NE(Whole, nullptr) << C.What;
    EXPECT_TRUE(Whole->GetReduced()) << C.What;
    for (const auto& [U, V] : {std::pair{0.03, 0.04}, {0.5, 0.5}, {0.3, 0.8}, {0.96, 0.95}}) {
      const int32_t X = int32_t(F.Left + U * F.Width), Y = int32_t(F.Top + V * F.Height);
      const TFColorA W = Want((X + 0.5 - F.Left) * PW / F.Width - 0.5, (Y + 0.5 - F.Top) * PH / F.Height - 0.5);
      const uint32_t Got = ShownAt(Enc->PreviewImage, X, Y);
      EXPECT_NEAR(int((Got >> 16) & 255), W.R, 2) << C.What << " " << U << "," << V;
      EXPECT_NEAR(int((Got >> 8) & 255), W.G, 2) << C.What << " " << U << "," << V;
      EXPECT_NEAR(int(Got & 255), W.B, 2) << C.What << " " << U << "," << V;
    }
  }
}

// The window repaints only what changed: moving the bars leaves the preview
// and the labels as they were shown, a new picture leaves the bars, and an
// expose shows the same window again.
TEST_F(EncoderWindowTest, UpdatesRepaintTheirPartsAndKeepTheRest) {
  ASSERT_NO_FATAL_FAILURE(OpenWithoutJob());
  const auto Picture = [](int32_t Shade) {
    TSysBitmap* B = AllocSysBitmap(1280, 720, PF_BGR8);
    for (int32_t Y = 0; Y < 720; ++Y)
      for (int32_t X = 0; X < 1280; ++X) B->Pixels24(Y)[X] = TFColor{uint8_t(Shade), uint8_t(Y / 3), uint8_t(X / 5)};
    return AllocImageWrapper(B, true, u"EncoderPreview");
  };
  Enc->ShowProgress(10);
  Enc->RefreshLabels(10, 4000);
  Enc->ShowPreview(Picture(40));
  Capture("encoder_update_first.ppm");
  const std::vector<uint32_t> First = Shown;
  // Every pixel of C's rectangle the same in A and B.
  const auto Same = [&](const std::vector<uint32_t>& A, const std::vector<uint32_t>& B, TFrameControl* C) {
    const TPoint P = sdltest::FormPoint(Win, C, 0, 0);
    int32_t Differ = 0;
    for (int32_t Y = std::max(P.Y, 0); Y < std::min(P.Y + C->Height, ShownH); ++Y)
      for (int32_t X = std::max(P.X, 0); X < std::min(P.X + C->Width, ShownW); ++X)
        Differ += A[size_t(Y) * size_t(ShownW) + size_t(X)] != B[size_t(Y) * size_t(ShownW) + size_t(X)];
    return Differ == 0;
  };
  Enc->ShowProgress(70);
  Capture("encoder_update_bars.ppm");
  const std::vector<uint32_t> Bars = Shown;
  EXPECT_FALSE(Same(First, Bars, Enc->FileBar)) << "the bar moved";
  EXPECT_TRUE(Same(First, Bars, Enc->PreviewPanel)) << "the preview as it was";
  EXPECT_TRUE(Same(First, Bars, Enc->TimeElapsedLabel)) << "the label as it was";
  Enc->ShowPreview(Picture(200));
  Capture("encoder_update_picture.ppm");
  const std::vector<uint32_t> Next = Shown;
  EXPECT_TRUE(Same(Bars, Next, Enc->FileBar)) << "the bar as it was";
  EXPECT_TRUE(Same(Bars, Next, Enc->TimeElapsedLabel)) << "the label as it was";
  const TSize A = Enc->PreviewAreaSize();
  const TPreviewFit F = FitPreviewImage(A.cx, A.cy, 1280, 720, false);
  for (const auto& [U, V] : {std::pair{0.1, 0.1}, {0.5, 0.5}, {0.9, 0.8}}) {
    const int32_t X = int32_t(F.Left + U * F.Width), Y = int32_t(F.Top + V * F.Height);
    EXPECT_NEAR(int(ShownAt(Enc->PreviewImage, X, Y) & 255), 200, 1) << U << "," << V;
  }
  SDL_Event E{};
  E.type = SDL_WINDOWEVENT;
  E.window.windowID = SDL_GetWindowID(Window);
  E.window.event = SDL_WINDOWEVENT_EXPOSED;
  SDL_PushEvent(&E);
  Capture("encoder_update_exposed.ppm");
  EXPECT_TRUE(Shown == Next) << "an expose shows the same window";
}

TEST_F(EncoderWindowTest, TwoFilesFillTheTotalBarAndAnHtml5JobShowsItsEscapedVideoElement) {
  const String P1 = WriteSyntheticProject(T, 400, false, u"a.kiv"), P2 = WriteSyntheticProject(T, 400, false, u"b.kiv");
  const String Template = T / u"videohtml.ini";
  std::ofstream(StringToSysPath(Template)) << "<p>{{name}}</p><video src=\"{{FileName}}\"></video>";
  const String O1 = T / u"Trip <&>.mp4", O2 = T / u"two.mp4";
  Enc = AllocFrameEncoder(Body);
  Enc->HideAllButtons();
  Enc->Job()->HTML5Template = Template;
  std::vector<bool> Stops;
  Enc->OnEncodingStop = [&](bool Close) { Stops.push_back(Close); };
  ASSERT_TRUE(Enc->Init(ParamStr(P1 + u"?" + P2, 4, O1 + u"?" + O2)));
  EXPECT_TRUE(Enc->TotalBar->GetVisible());
  EXPECT_TRUE(Enc->TotalLabel->GetVisible());
  bool SawSecond = false;
  ASSERT_TRUE(PumpUntil([&] {
    if (Enc->FileLabel->GetText() == O2) SawSecond = true;
    return Enc->GetFinished();
  }));
  EXPECT_TRUE(SawSecond) << "the file label follows the file being encoded";
  EXPECT_TRUE(Enc->GetSucceeded());
  EXPECT_FLOAT_EQ(Enc->TotalBar->Rate, 100);
  EXPECT_TRUE(FileExists(O1));
  EXPECT_TRUE(FileExists(O2));
  EXPECT_EQ(Stops, std::vector<bool>{false});
  // The page of the first output, its name escaped, and its video element
  // shown over the preview for the user to copy.
  EXPECT_EQ(ReadEncoderFile(T.SysPath() + "/Trip <&>.html"),
            "<p>Trip &lt;&amp;&gt;</p><video src=\"Trip &lt;&amp;&gt;.mp4\"></video>");
  ASSERT_EQ(Enc->HTMLText->GetCount(), 1);
  EXPECT_EQ(Enc->HTMLText->GetLines(0), u"<video src=\"Trip &lt;&amp;&gt;.mp4\"></video>");
  const TSize A = Enc->PreviewAreaSize();
  EXPECT_EQ(Enc->HTMLText->GetOrigin().X, (A.cx - 600) / 2);
  EXPECT_EQ(Enc->HTMLText->GetOrigin().Y, (A.cy - 100) / 2);
  EXPECT_TRUE(Enc->HTMLHelpPanel->GetOrigin().X >= 0);
  Enc = nullptr;  // the owner window frees it
}

// The display's period is a tick apart from the job's end: with the tick held
// still after the first update, the closed output is still taken up by the
// next pulse and the job finishes complete.
uint32_t EncoderStillClock() { return 1000; }

TEST_F(EncoderWindowTest, TheClosedOutputIsTakenUpWithoutWaitingForTheDisplaysPeriod) {
  const String Project = WriteSyntheticProject(T, 2000, true);
  const String Out = T / u"still.mp4";
  Open(ParamStr(Project, 0, Out));
  Enc->Clock = &EncoderStillClock;
  ASSERT_TRUE(PumpUntil([&] { return Enc->GetFinished(); }));
  EXPECT_TRUE(Enc->GetSucceeded());
  EXPECT_TRUE(std::filesystem::exists(StringToSysPath(Out)));
  EXPECT_TRUE(Enc->CloseButton->GetVisible());
}

TEST_F(EncoderWindowTest, AJobThatCannotStartSaysSoAndReportsTheStop) {
  const String Out = T / u"never.mp4";
  std::vector<bool> Stops;
  Enc = AllocFrameEncoder(Body);
  Enc->OnEncodingStop = [&](bool Close) { Stops.push_back(Close); };
  String BoxText;
  sdltest::TModalScript Script;
  Script.Steps.push_back([&] {
    SDL_Window* W = NewestDialogWindow(OwnerID);
    TFrameButton* Terminate = ButtonWithText(DialogRootOf(W), u"Terminate");
    if (!Terminate) return false;
    appwindowstest::ClickDialogControl(W, Terminate);
    return true;
  });
  Script.Start();
  EXPECT_FALSE(Enc->Init(ParamStr(T / u"missing.kiv", 0, Out)));
  EXPECT_TRUE(Script.Done());
  EXPECT_EQ(Stops, std::vector<bool>{false});
  // The first cause, not a blanket "Cannot create the file".
  EXPECT_EQ(Enc->GetMessage(), u"cannot open the project " + T / u"missing.kiv");
  EXPECT_FALSE(Enc->GetFinished());
  EXPECT_FALSE(FileExists(Out));
  EXPECT_FALSE(Enc->PauseButton->GetVisible());
  EXPECT_FALSE(Enc->CancelButton->GetVisible());
  EXPECT_TRUE(Enc->CloseButton->GetVisible());
  Enc = nullptr;  // the owner window frees it
}

// Closing the window while the job runs (Ctrl+Q, the window's close) asks
// the Stop button's question and holds the encode while it is open, as
// Stop does; No lets it go on, Yes stops the job and the window goes once
// the encoder has closed its file.
TEST_F(EncoderWindowTest, ClosingARunningJobAsksAndClosesOnceTheFileIsClosed) {
  EncoderStallAfter = 5;
  const String Project = WriteSyntheticProject(T, 2000, false);
  Open(ParamStr(Project, 0, T / u"r.mp4"));
  sdltest::TModalScript Script;
  bool HeldWhileAsked = false, Asked = false;
  auto Answer = [&](const String& Text) {
    Script.Steps.push_back([&, Text] {
      SDL_Window* W = NewestDialogWindow(sdltest::FormWindowID(Win));
      TFrameControl* Root = W ? DialogRootOf(W) : nullptr;
      TFrameButton* B = ButtonWithText(Root, Text);
      if (!B) return false;
      Asked = EncoderDialogSays(Root, u"Do you want to stop the encoding?");
      HeldWhileAsked = Enc->Job()->GetEncoder() && Enc->Job()->GetEncoder()->GetPaused();
      appwindowstest::ClickDialogControl(W, B);
      return true;
    });
  };
  Answer(u"No");
  Script.Start();
  bool CanClose = true;
  Enc->CloseQuery(Win, &CanClose);
  EXPECT_FALSE(CanClose);
  EXPECT_FALSE(Enc->GetFinished());
  EXPECT_TRUE(Asked);
  EXPECT_TRUE(HeldWhileAsked) << "the encode ran on while the question was open";
  ASSERT_NE(Enc->Job()->GetEncoder(), nullptr);
  EXPECT_FALSE(Enc->Job()->GetEncoder()->GetPaused()) << "No lets the encode go on";
  Answer(u"Yes");
  Script.Start();
  CanClose = true;
  Enc->CloseQuery(Win, &CanClose);
  EXPECT_TRUE(Script.Done());
  EXPECT_FALSE(CanClose) << "the file is still open";
  ASSERT_TRUE(PumpUntil([&] { return !Win->GetVisible(); }, "the window hidden"));
  EXPECT_TRUE(Enc->GetFinished());
  EXPECT_FALSE(Enc->GetSucceeded());
  EXPECT_TRUE(FileExists(Prog()->DataFolder + u"/encoderprogress.ini"));
}

TEST_F(EncoderWindowTest, ThePlacementIsSavedOnCloseAndRestored) {
  const String Project = WriteSyntheticProject(T, 400, false);
  Open(ParamStr(Project, 0, T / u"a.mp4"));
  ASSERT_TRUE(PumpUntil([&] { return Enc->GetFinished(); }));
  Win->SetBoundsRect(Rect(60, 50, 760, 590));
  sdltest::PumpSDL(4);
  const TRect Before = Win->GetNormalPos();
  Click(Enc->CloseButton);
  sdltest::PumpSDL(6);
  const String Ini = Prog()->DataFolder + u"/encoderprogress.ini";
  ASSERT_TRUE(FileExists(Ini));
  TRef<TIniFile> F = MakeRef<TIniFile>();
  ASSERT_TRUE(F->LoadFromFile(Ini));
  EXPECT_EQ(F->ReadString(u"EncoderProgress", u"FormPlacement", String()), GetFormPlacementStr(Win, TRect()));
  CloseEncoderWindow();
  Open(ParamStr(Project, 0, T / u"b.mp4"));
  const TRect After = Win->GetNormalPos();
  EXPECT_EQ(After.Right - After.Left, Before.Right - Before.Left);
  EXPECT_EQ(After.Bottom - After.Top, Before.Bottom - Before.Top);
  EXPECT_EQ(After.Left, Before.Left);
  EXPECT_EQ(After.Top, Before.Top);
  ASSERT_TRUE(PumpUntil([&] { return Enc->GetFinished(); }));
}

TEST_F(EncoderWindowTest, ADiscJobRunsTheMuxerAndWithoutOneSaysSoAndWritesNothing) {
  const String Project = WriteSyntheticProject(T, 400, false);
  std::filesystem::create_directories(T.SysPath() + "/disc");
  const String Out = T / u"disc/movie.mp4";
  const std::string Record = T.SysPath() + "/muxer.txt";
  // No muxer on PATH: the message, no Play, nothing beside the output.
  setenv("PATH", Bin.SysPath().c_str(), 1);
  Open(ParamStr(Project, 5, Out));
  ASSERT_TRUE(PumpUntil([&] { return Enc->GetFinished(); }));
  sdltest::PumpSDL(4);
  EXPECT_FALSE(Enc->GetSucceeded());
  EXPECT_NE(Enc->GetMessage().find(u"\"tsMuxeR\" was not found"), String::npos);
  EXPECT_EQ(RunExitCode, 1) << "no disc";
  EXPECT_EQ(Enc->ProgressLabel->GetText(), Enc->GetMessage());
  EXPECT_FALSE(Enc->PlayButton->GetVisible());
  EXPECT_TRUE(Enc->CloseButton->GetVisible());
  EXPECT_FALSE(std::filesystem::exists(T.SysPath() + "/tmproot"));
  size_t Entries = 0;
  for ([[maybe_unused]] auto& E : std::filesystem::directory_iterator(T.SysPath() + "/disc")) ++Entries;
  EXPECT_EQ(Entries, 1u) << "only the encoded file";
  CloseEncoderWindow();
  setenv("PATH", (Bin.SysPath() + ":" + OldPath).c_str(), 1);

  // A muxer that records its arguments: the disc is made.
  WriteTool("tsMuxeR", "printf '%s\\n' \"$#\" \"$1\" \"$2\" > '" + Record + "'\ncp \"$1\" '" + Record +
                           ".meta'\nexit 0\n");
  Open(ParamStr(Project, 5, Out, 64 + 128));
  ASSERT_TRUE(PumpUntil([&] { return Enc->GetFinished() && Enc->PlayButton->GetVisible(); }));
  EXPECT_TRUE(Enc->GetSucceeded());
  const std::string Args = ReadEncoderFile(Record);
  EXPECT_EQ(Args.substr(0, 2), "2\n");
  EXPECT_NE(Args.find("/.meta\n" + T.SysPath() + "/disc\n"), std::string::npos) << Args;
  EXPECT_EQ(ReadEncoderFile(Record + ".meta"), WideStringToUTF8(DiscMetaText({Out}, true)));
  CloseEncoderWindow();

  // A failing muxer: a failed job.
  WriteTool("tsMuxeR", "exit 3\n");
  Open(ParamStr(Project, 5, Out));
  ASSERT_TRUE(PumpUntil([&] { return Enc->GetFinished() && Enc->CloseButton->GetVisible(); }));
  EXPECT_FALSE(Enc->GetSucceeded());
  EXPECT_NE(Enc->GetMessage().find(u"exit code 3"), String::npos);
  EXPECT_FALSE(Enc->PlayButton->GetVisible());
}

// A muxer that ignores SIGTERM and whose own child holds its output pipe:
// Cancel during the disc step asks, then stops the step (no disc, Close
// shown); closing the window during the step comes back within the grace
// period. Nothing of the muxer is left either way.
TEST_F(EncoderWindowTest, CancelOrCloseDuringTheDiscStepEndsAMuxerThatIgnoresTheRequest) {
  const String Project = WriteSyntheticProject(T, 400, false);
  std::filesystem::create_directories(T.SysPath() + "/disc");
  const int64_t Ceiling = int64_t(ProcessEndGraceMs) * 10;
  for (const bool ByCancel : {true, false}) {
    SCOPED_TRACE(ByCancel ? "Cancel" : "close");
    const std::string PidFile = T.SysPath() + (ByCancel ? "/cancel.pids" : "/close.pids");
    WriteTool("tsMuxeR", testsupport::StubbornToolScript(PidFile).substr(std::string("#!/bin/sh\n").size()));
    Open(ParamStr(Project, 5, T / (ByCancel ? u"disc/c.mp4" : u"disc/d.mp4")));
    std::vector<pid_t> Pids;
    ASSERT_TRUE(PumpUntil([&] {
      Pids = testsupport::StubbornToolPids(PidFile);
      return !Pids.empty();
    })) << "the muxer did not start";
    EXPECT_TRUE(Enc->GetFinished());
    testsupport::TStubbornToolRescue Rescue(PidFile, Ceiling);
    if (ByCancel) {
      ASSERT_TRUE(Enc->CancelButton->GetVisible());
      sdltest::TModalScript Script;
      bool Seen = false;
      Script.Steps.push_back([&] {
        SDL_Window* W = NewestDialogWindow(sdltest::FormWindowID(Win));
        TFrameButton* B = ButtonWithText(DialogRootOf(W), u"Terminate");
        if (!B) return false;
        Seen = true;
        appwindowstest::ClickDialogControl(W, B);
        return true;
      });
      Script.Start();
      Click(Enc->CancelButton);
      sdltest::PumpSDL(2);
      EXPECT_TRUE(Seen) << "Cancel asked nothing";
      TSDLApplication::OnSDLEvent = nullptr;
      EXPECT_TRUE(PumpUntil([&] { return Enc->CloseButton->GetVisible(); }, "the Close button shown"));
      Rescue.Done();
      EXPECT_FALSE(Rescue.Rescued()) << "Cancel waited for the muxer";
      EXPECT_TRUE(Enc->GetCancelled());
      EXPECT_FALSE(Enc->GetSucceeded());
      EXPECT_FALSE(Enc->PlayButton->GetVisible());
      EXPECT_EQ(RunExitCode, 1) << "no disc";
      EXPECT_EQ(Enc->ProgressLabel->GetText(), u"The disc authoring was stopped.");
      Capture("encoder-disc-stopped.ppm");
      // No check mark over the picture: there is no disc.
      EXPECT_LT(Enc->ReadyCheck->GetOrigin().X, -1000) << "the check mark is still shown";
      EXPECT_TRUE(testsupport::StubbornToolEnded(Pids));
      CloseEncoderWindow();
    } else {
      Win->CloseForm(true);
      CloseEncoderWindow();
      Rescue.Done();
      EXPECT_FALSE(Rescue.Rescued()) << "the close waited for the muxer";
      EXPECT_TRUE(testsupport::StubbornToolEnded(Pids));
    }
  }
}

TEST_F(EncoderWindowTest, WithItsButtonsHiddenThePreviewGrowsAndTheEndShowsNoButton) {
  // Embedded in a host's window, as the task list does.
  const String Project = WriteSyntheticProject(T, 400, false);
  Enc = AllocFrameEncoder(Body);
  const int32_t Before = Enc->PreviewAreaSize().cy;
  Enc->HideAllButtons();
  EXPECT_EQ(Enc->PreviewAreaSize().cy, Before + 2 * 8 + Enc->CancelButton->Height);
  std::vector<bool> Stops;
  Enc->OnEncodingStop = [&](bool Close) { Stops.push_back(Close); };
  ASSERT_TRUE(Enc->Init(ParamStr(Project, 0, T / u"e.mp4")));
  ASSERT_TRUE(PumpUntil([&] { return Enc->GetFinished(); }));
  EXPECT_TRUE(Enc->GetSucceeded());
  for (TFrameButton* B : {Enc->PauseButton, Enc->CancelButton, Enc->CloseButton, Enc->PlayButton,
                          Enc->ShowInFolderButton})
    EXPECT_FALSE(B->GetVisible());
  EXPECT_EQ(Stops, std::vector<bool>{false});
  EXPECT_GT(Enc->FPSProgress(), 0);
  EXPECT_FALSE(FileExists(Prog()->DataFolder + u"/encoderprogress.ini")) << "the host's placement is its own";
  Enc = nullptr;  // the owner window frees it
}

// The uploader of the upload case: what it was given, and whether it starts.
TKivFrameEncoder* UploadingEncoder = nullptr;
String UploadedFile;
bool UploaderStarts = true;
bool RecordEncoderUpload(TKivFrameEncoder* E, const String& File) {
  UploadingEncoder = E;
  UploadedFile = File;
  return UploaderStarts;
}

TEST_F(EncoderWindowTest, AnUploadJobShowsTheUploadAndItsLinkThenEnds) {
  const String Project = WriteSyntheticProject(T, 400, false);
  const String Out = T / u"up.mp4";
  const TStartEncoderUpload Saved = std::exchange(StartEncoderUpload, &RecordEncoderUpload);
  UploaderStarts = true;
  Enc = AllocFrameEncoder(Body);
  std::vector<bool> Stops;
  Enc->OnEncodingStop = [&](bool Close) { Stops.push_back(Close); };
  ASSERT_TRUE(Enc->Init(ParamStr(Project, 3, Out)));
  ASSERT_TRUE(PumpUntil([&] { return Enc->GetFinished(); }));
  // The encode is over; the upload starts with the output file.
  EXPECT_TRUE(Enc->GetUploading());
  EXPECT_EQ(UploadingEncoder, Enc);
  EXPECT_EQ(UploadedFile, Out);
  EXPECT_EQ(Enc->ProgressLabel->GetText(), u"Uploading:");
  EXPECT_FLOAT_EQ(Enc->FileBar->Rate, 0);
  EXPECT_TRUE(Enc->PauseButton->GetVisible());
  EXPECT_TRUE(Enc->CancelButton->GetVisible());
  EXPECT_TRUE(Stops.empty()) << "the host waits for the upload";
  // Progress from the uploader's thread: the bar and the times follow.
  const String Remaining = Enc->TimeRemainingLabel->GetText();
  std::thread([] { EXPECT_FALSE(UploadingEncoder->UploadCallBack(250, 3000)); }).join();
  ASSERT_TRUE(PumpUntil([&] { return Enc->FileBar->Rate > 24; }, "the upload's bar past a quarter"));
  EXPECT_FLOAT_EQ(Enc->FileBar->Rate, 25);
  EXPECT_NE(Enc->TimeRemainingLabel->GetText(), Remaining);
  // The link: shown in the file label's place, the upload ends.
  std::thread([] { UploadingEncoder->ReceiveLink(u"https://example.org/watch/1"); }).join();
  ASSERT_TRUE(PumpUntil([&] { return !Enc->GetUploading(); }, "the upload ended"));
  EXPECT_TRUE(Enc->GetLinkShown());
  EXPECT_TRUE(Enc->LinkLabel->GetVisible());
  EXPECT_EQ(Enc->LinkLabel->GetText(), u"https://example.org/watch/1");
  EXPECT_FALSE(Enc->FileLabel->GetVisible());
  EXPECT_FALSE(Enc->PauseButton->GetVisible());
  EXPECT_FALSE(Enc->CancelButton->GetVisible());
  EXPECT_EQ(Stops, std::vector<bool>{false});
  Enc->SetVisible(false);

  // An upload that ends without a link: progress 1000 ends it the same way.
  Stops.clear();
  Enc = AllocFrameEncoder(Body);
  Enc->OnEncodingStop = [&](bool Close) { Stops.push_back(Close); };
  ASSERT_TRUE(Enc->Init(ParamStr(Project, 3, T / u"up2.mp4")));
  ASSERT_TRUE(PumpUntil([&] { return Enc->GetFinished(); }));
  ASSERT_TRUE(Enc->GetUploading());
  EXPECT_FALSE(Enc->UploadCallBack(1000, 0));
  ASSERT_TRUE(PumpUntil([&] { return !Enc->GetUploading(); }, "the upload ended"));
  EXPECT_FALSE(Enc->GetLinkShown());
  EXPECT_FLOAT_EQ(Enc->FileBar->Rate, 100);
  EXPECT_EQ(Stops, std::vector<bool>{false});
  // A closing window tells the uploader to stop.
  Enc->CloseClick();
  EXPECT_TRUE(Enc->UploadCallBack(10, 10));
  Enc->SetVisible(false);

  // Without an uploader (this system has none) the job ends like any other.
  StartEncoderUpload = nullptr;
  Stops.clear();
  Enc = AllocFrameEncoder(Body);
  Enc->OnEncodingStop = [&](bool Close) { Stops.push_back(Close); };
  ASSERT_TRUE(Enc->Init(ParamStr(Project, 3, T / u"up3.mp4")));
  ASSERT_TRUE(PumpUntil([&] { return Enc->GetFinished(); }));
  EXPECT_FALSE(Enc->GetUploading());
  EXPECT_FALSE(Enc->PauseButton->GetVisible());
  EXPECT_EQ(Stops, std::vector<bool>{false});
  StartEncoderUpload = Saved;
  Enc = nullptr;  // the owner window frees them
}

}  // namespace
