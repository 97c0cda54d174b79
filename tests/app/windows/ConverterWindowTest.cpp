// The converter window in a real window on the test display, made by its
// mode hook over scratch data folders and driven by SDL events through the
// platform's pump: the layout and the status bar of the files named at
// start, files added through the open dialog and removed with Delete and
// Backspace, files dropped from other programs, the context menu, the
// settings file, the user's shortcuts, a language switch and the custom
// resolution across a resize; the presets: the preset list, a preset
// switch, per-file edits of the selected files, the global resolution given
// to every file and the preview rebuilt in the background after a change;
// Convert, which pauses a playing preview while the options are asked. A
// last case starts the program itself and reads the windows it describes in
// its dump file.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "DialogWindowFixture.h"
#include "SDLInputSupport.h"
#include "StateWait.h"
#include "StyledWindowTestSupport.h"
#include "TempFolder.h"
#include "TestPaths.h"
#include "app/core/AppFolders.h"
#include "app/core/ProgramData.h"
#include "app/convert/JXPropHelper.h"
#include "app/convert/TrimHelper.h"
#include "app/presets/ThreadJXBuilder.h"
#include "app/tasks/ConverterCore.h"
#include "app/presets/VideoConvertBuilder.h"
#include "app/presets/VideoPreset.h"
#include "app/windows/AspectList.h"
#include "app/windows/ConverterWindow.h"
#include "app/windows/JXActions.h"
#include "app/windows/FrameAudioExport.h"
#include "app/windows/JXBottomToolPanel.h"
#include "app/windows/JXViewerPanel.h"
#include "toolkit/controls/FrameMediaButton.h"
#include "app/windows/KivAboutFrame.h"
#include "app/windows/KivAudioExport.h"
#include "app/windows/KivFileInfo.h"
#include "app/windows/MainFrame.h"
#include "app/windows/TopToolPanel.h"
#include "files/FileAPI.h"
#include "files/FileUtils.h"
#include "files/TempFolders.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "ini/IniFile.h"
#include "media/clips/ClipObjectsStartup.h"
#include "media/ffmpeg/FFmpegStartup.h"
#include "media/sources/FrameSourceStartup.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/sdl/SDLWindow.h"
#include "slideshow/player/KivEngine.h"
#include "slideshow/engine/SlideCache.h"
#include "slideshow/player/KivMusicPlayer.h"
#include "slideshow/player/KivSlideLoader.h"
#include "slideshow/viewer/FrameShowViewer.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/ToolkitEditors.h"
#include "toolkit/lists/FrameListView.h"
#include "toolkit/lists/SplitterPanel.h"
#include "toolkit/lists/ToolkitLists.h"
#include "toolkit/menus/Action.h"
#include "toolkit/menus/ActionsList.h"
#include "platform/menus/MenuDesc.h"
#include "project/format/IniQueries.h"
#include "slideshow/viewer/FrameShowViewer.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/controls/FrameCheckBox.h"
#include "toolkit/editors/FrameComboBox.h"
#include "toolkit/options/FrameOptionsList.h"
#include "toolkit/options/OptionsLine.h"
#include "toolkit/menus/ActionsSet.h"
#include "toolkit/menus/DrawnMenuServices.h"
#include "toolkit/services/FrameFormOpenDialog.h"
#include "toolkit/services/FrameMessageBox.h"
#include "toolkit/toolbars/ToolBarHelper.h"
#include "app/core/MarkerFile.h"
#include "app/convert/EncoderOptionsFrame.h"
#include "base/ProcessStart.h"

#if defined(__SANITIZE_ADDRESS__)
// The suppressions of every test executable, and SDL's per-thread storage
// (current GL window and context, error text) of the preview's decoder
// threads, which the process keeps to its end: glibc holds it in a thread
// key block the leak checker does not scan.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libSDL2-2.0.so\n";
}
#endif

namespace {

std::string CwSys(const String& S) { return StringToSysPath(S); }
String CwStr(const std::string& S) { return SysPathToString(S); }

std::string CwReadFile(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  std::stringstream B;
  B << F.rdbuf();
  return B.str();
}

void CwWriteFile(const std::string& Path, const std::string& Text) {
  std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
  std::ofstream(Path, std::ios::binary) << Text;
}

// Clips of 320 x 240 at 30000/1001 frames a second, one second long, made
// once for the process.
std::string CwClipFolder() {
  static TTempFolder* Folder = new TTempFolder;  // for the process's life
  return Folder->SysPath();
}

std::string CwClip(const std::string& Name, int Seconds = 1) {
  const std::string Path = CwClipFolder() + "/" + Name;
  if (!std::filesystem::exists(Path)) {
    const std::string Cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                            "testsrc=size=320x240:rate=30000/1001:duration=" +
                            std::to_string(Seconds) + " -pix_fmt yuv420p '" + Path + "'";
    EXPECT_EQ(std::system(Cmd.c_str()), 0) << Cmd;
  }
  return Path;
}

// A phone's portrait clip: 320 x 240 pixels shown turned a quarter (the
// turn goes in as the stream's rotation when the clip is copied).
std::string CwPortraitClip(const std::string& Name) {
  const std::string Path = CwClipFolder() + "/" + Name;
  if (!std::filesystem::exists(Path)) {
    const std::string Cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + CwClip("lying-" + Name) +
                            "' -c copy -metadata:s:v:0 rotate=90 '" + Path + "'";
    EXPECT_EQ(std::system(Cmd.c_str()), 0) << Cmd;
  }
  return Path;
}

// A clip of one second with a tone: one whose sound can be extracted.
std::string CwSoundClip(const std::string& Name) {
  const std::string Path = CwClipFolder() + "/" + Name;
  if (!std::filesystem::exists(Path)) {
    const std::string Cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                            "testsrc=size=320x240:rate=30000/1001:duration=1 -f lavfi -i "
                            "sine=frequency=440:sample_rate=44100:duration=1 -pix_fmt yuv420p -c:a aac -shortest '" +
                            Path + "'";
    EXPECT_EQ(std::system(Cmd.c_str()), 0) << Cmd;
  }
  return Path;
}

// The open dialog's stand-in: confirms with the files the test names.
std::vector<std::string> CwDialogFiles;
int CwDialogRuns = 0;
String CwDialogStart;  // the folder the last run opened at
class TCwOpenDialog : public TFrameFormOpenDialog {
public:
  using TFrameFormOpenDialog::TFrameFormOpenDialog;

protected:
  bool DoExecute(TFrameControl*) override {
    ++CwDialogRuns;
    CwDialogStart = InitialDir;
    for (const std::string& F : CwDialogFiles) Files->Add(CwStr(F));
    return !CwDialogFiles.empty();
  }
};
TFrameFormOpenDialog* CwAllocOpenDialog(TFormServices* S) { return new TCwOpenDialog(S, S ? S->Root : nullptr); }

SDL_Window* CwWindow(TMainFrame* W) {
  return SDL_GetWindowFromID(sdltest::FormWindowID(W->FormServices));
}

// A point of the toolkit's absolute (screen) coordinates in the window's
// pixels (no window manager: the window's bounds are its client's).
TPoint CwWindowPoint(TMainFrame* W, const TPoint& Abs) {
  const TRect B = W->FormServices->GetBoundsRect();
  return {Abs.X - B.Left, Abs.Y - B.Top};
}

// The centre of control C in its window's pixels.
TPoint CwCenter(TMainFrame* W, TFrameControl* C) {
  return CwWindowPoint(W, C->ClientToAbsolute(C->Width / 2, C->Height / 2));
}

void CwPushDrop(TMainFrame* W, const std::vector<std::string>& Files) {
  const uint32_t Id = sdltest::FormWindowID(W->FormServices);
  const auto Push = [Id](uint32_t Type, const char* File) {
    SDL_Event E{};
    E.type = Type;
    E.drop.windowID = Id;
    E.drop.file = File ? SDL_strdup(File) : nullptr;
    SDL_PushEvent(&E);
  };
  Push(SDL_DROPBEGIN, nullptr);
  for (const std::string& F : Files) Push(SDL_DROPFILE, F.c_str());
  Push(SDL_DROPCOMPLETE, nullptr);
}

std::vector<std::string> CwListed(TMainFrame* W) {
  std::vector<std::string> R;
  for (int32_t I = 0; I < W->GetFiles()->GetCount(); ++I)
    R.push_back(std::filesystem::path(CwSys(W->GetFiles()->GetString(I))).filename().string());
  return R;
}

// Every caption text under C that is shown.
void CwShownTexts(TFrameControl* C, std::vector<String>& Texts) {
  if (!C || !C->GetVisible()) return;
  if (auto* Cap = dynamic_cast<TFrameCaption*>(C)) Texts.push_back(Cap->GetText());
  if (auto* Panel = dynamic_cast<TFramePanel*>(C)) Texts.push_back(Panel->Caption);
  for (TFrameControl* Child : C->Children.Items) CwShownTexts(Child, Texts);
}

// Runs the action ID of window W as its menu entry does (refused when
// disabled); a modal dialog it opens is handed to Seen, which closes it and
// answers whether it has seen what it waited for.
bool CwRunAction(TMainFrame* W, int32_t ID, const std::function<bool(SDL_Window*, TFrameControl*)>& Seen) {
  TAction* A = W->GetActions()->GetAction(ID);
  if (!A || !A->Update()) return false;
  sdltest::TModalScript Script;
  const uint32_t Main = sdltest::FormWindowID(W->FormServices);
  Script.Steps.push_back([&] {
    SDL_Window* D = appwindowstest::NewestDialogWindow(Main);
    return D && Seen(D, appwindowstest::DialogRootOf(D));
  });
  Script.Start();
  const bool Ran = A->Exec();
  // A dialog that never came leaves the script waiting: pump it out.
  EXPECT_TRUE(testwait::WaitFor("the action's dialog", [&] { return Script.Done(); }, [] { sdltest::PumpSDL(1); }));
  TSDLApplication::OnSDLEvent = nullptr;
  sdltest::TModalScript::Active = nullptr;
  return Ran && Script.Done();
}

// Closes the dialog in window D with Escape once a control of type T shows.
template <class T>
bool CwCloseDialogOf(SDL_Window* D, TFrameControl* Root) {
  if (!appwindowstest::FindDialogControl<T>(Root)) return false;
  sdltest::PushKey(D, SDL_SCANCODE_ESCAPE);
  return true;
}

struct ConverterWindowFixture : testing::Test {
  TTempFolder Tmp;
  TMainFrame* W = nullptr;
  std::string SavedCwd;

  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    InstallToolkitEditors();
    sdltest::PrepareFormServicesWindowSuite();
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
    InstallDrawnMenus();
    InstallToolkitLists();
    InstallFFmpegMedia();
    StartFFmpeg(0x3F);
    InstallFFmpegFrameSource();
    InstallClipObjects();
    TConverterPlatform P;
    P.ShowsWindows = [] { return true; };
    InstallConverterWindow(P);
    // What lives for the process is made before the first case counts its
    // objects: the probe of a clip, a window with its menus and a context
    // menu (the drawn popups' styles).
    TTempFolder Warm;
    setenv("XDG_DATA_HOME", Warm.SysPath().c_str(), 1);
    ResourcesDirOverride = CwStr(std::string(TestDataDir()) + "/../../resources");
    FreeProg();
    auto L = MakeRef<TStringList>();
    L->Add(CwStr(CwSoundClip("tone.mp4")));
    if (TMainFrame* W = ShowConverterWindow(String(), L.Get())) {
      sdltest::PumpSDL(6);
      W->DoShowFilePopup(0, nullptr);
      sdltest::PumpSDL(6);
      dynamic_cast<TDrawnMenuServices*>(W->FormServices->GetMenu())->CloseMenus();
      // And the dialogs the window opens, with their looks.
      CwRunAction(W, actFileInfo, &CwCloseDialogOf<TKivFileInfo>);
      CwRunAction(W, actFileExtractAudio, &CwCloseDialogOf<TFrameAudioExport>);
      CwRunAction(W, actHelpAbout, &CwCloseDialogOf<TKivAboutFrame>);
      W->FormServices->CloseForm(true);
      sdltest::PumpSDL(4);
    }
    ResourcesDirOverride.clear();
    FreeProg();
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
    SuiteReady = true;
  }
  static inline bool SuiteReady = false;

  std::string Data() const { return Tmp.SysPath() + "/data"; }
  std::string DataFolder() const { return Data() + "/videoconverter/Versions/1.0"; }
  std::string Resources() const { return Tmp.SysPath() + "/resources"; }

  void SetUp() override {
    setenv("XDG_DATA_HOME", Data().c_str(), 1);
    setenv("XDG_CACHE_HOME", (Tmp.SysPath() + "/cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Tmp.SysPath() + "/config").c_str(), 1);
    // Two languages of the window's texts.
    CwWriteFile(Resources() + "/English.ini",
                "[Common]\r\nProgName=Converter\r\nBtnAddFile=Add file\r\n[Menu]\r\nMenu_File=File\r\n");
    CwWriteFile(Resources() + "/German.ini",
                "[Common]\r\nProgName=Umwandler\r\nBtnAddFile=Datei hinzuf\xC3\xBCgen\r\n[Menu]\r\nMenu_File=Datei\r\n");
    ResourcesDirOverride = CwStr(Resources());
    FreeProg();
    Prog();
    ALLOCOPENDIALOG = &CwAllocOpenDialog;
    CwDialogFiles.clear();
    CwDialogRuns = 0;
    char Buf[4096];
    SavedCwd = getcwd(Buf, sizeof Buf) ? Buf : "";
  }

  void TearDown() override {
    TSDLApplication::OnSDLEvent = nullptr;
    sdltest::TModalScript::Active = nullptr;
    CloseWindow();
    if (!SavedCwd.empty()) {
      EXPECT_EQ(chdir(SavedCwd.c_str()), 0);
    }
    FreeProg();
    ResourcesDirOverride.clear();
    // Closing the main window ends the application; the next case starts one.
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
  }

  void Open(std::vector<std::string> Files = {}) {
    auto L = MakeRef<TStringList>();
    for (const std::string& F : Files) L->Add(CwStr(F));
    W = ShowConverterWindow(String(), Files.empty() ? nullptr : L.Get());
    ASSERT_NE(W, nullptr);
    sdltest::PumpSDL(6);
  }

  void CloseWindow() {
    if (!W) return;
    if (GetConverterWindow() == W && W->FormServices) W->FormServices->CloseForm(true);
    sdltest::PumpSDL(4);
    W = nullptr;
  }

  // Pumps until Done; past the hang guard fails saying State never came.
  template <class F>
  testing::AssertionResult PumpUntil(F Done, const std::string& State = "the state asked for") {
    return testwait::WaitFor(State, Done, [] { sdltest::PumpSDL(1); });
  }
  // Pumps for Ms milliseconds: a time in which nothing may happen.
  void PumpFor(uint32_t Ms) {
    const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    while (std::chrono::steady_clock::now() < End) sdltest::PumpSDL(1);
  }

  String Status(const char16_t* Id) { return W->GetBottomBar()->GetStatusText(Id); }

  // The window's picture as the screen shows it.
  std::vector<uint32_t> Capture(int32_t& Wd, int32_t& Ht, const std::string& Name = std::string()) {
    std::vector<uint32_t> Px;
    sdltest::PumpSDL(3);
    TSDLView* V = FindSDLView(sdltest::FormWindowID(W->FormServices));
    EXPECT_TRUE(V && CaptureViewPixels(V, Wd, Ht, Px));
    if (!Name.empty()) sdltest::WritePortablePixmap(testing::TempDir() + Name, Wd, Ht, Px);
    return Px;
  }

  // The space bar as a keyboard sends it: key down, the typed text, key up.
  void PushSpace() {
    SDL_Window* Win = CwWindow(W);
    SDL_Event E{};
    E.type = SDL_KEYDOWN;
    E.key.windowID = SDL_GetWindowID(Win);
    E.key.state = SDL_PRESSED;
    E.key.keysym.scancode = SDL_SCANCODE_SPACE;
    E.key.keysym.sym = SDLK_SPACE;
    SDL_PushEvent(&E);
    SDL_Event T{};
    T.type = SDL_TEXTINPUT;
    T.text.windowID = E.key.windowID;
    T.text.text[0] = ' ';
    SDL_PushEvent(&T);
    E.type = SDL_KEYUP;
    E.key.state = SDL_RELEASED;
    SDL_PushEvent(&E);
  }

  bool RunAction(int32_t ID, const std::function<bool(SDL_Window*, TFrameControl*)>& Seen) {
    return CwRunAction(W, ID, Seen);
  }
};

// The rows of the viewer's centre column, top down, that differ from the
// colour around the picture (the top row's): the first and the last.
std::pair<int32_t, int32_t> CwPictureRows(const std::vector<uint32_t>& Px, int32_t Wd, const TRect& R) {
  const int32_t X = (R.Left + R.Right) / 2;
  const uint32_t Around = Px[size_t(R.Top + 1) * size_t(Wd) + size_t(X)] & 0xFFFFFF;
  int32_t First = -1, Last = -1;
  for (int32_t Y = R.Top + 1; Y < R.Bottom - 1; ++Y) {
    if ((Px[size_t(Y) * size_t(Wd) + size_t(X)] & 0xFFFFFF) == Around) continue;
    if (First < 0) First = Y;
    Last = Y;
  }
  return {First, Last};
}

// The number of different colours in R (a picture, not a plain area).
size_t CwColourCount(const std::vector<uint32_t>& Px, int32_t Wd, const TRect& R) {
  std::set<uint32_t> C;
  for (int32_t Y = R.Top; Y < R.Bottom; Y += 2)
    for (int32_t X = R.Left; X < R.Right; X += 2) C.insert(Px[size_t(Y) * size_t(Wd) + size_t(X)] & 0xFFFFFF);
  return C.size();
}

// The sum of the pixels of R: a probe that a picture changed.
uint64_t CwAreaSum(const std::vector<uint32_t>& Px, int32_t Wd, const TRect& R) {
  uint64_t S = 0;
  for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
    for (int32_t X = R.Left; X < R.Right; ++X) S = S * 31 + (Px[size_t(Y) * size_t(Wd) + size_t(X)] & 0xFFFFFF);
  return S;
}

TEST_F(ConverterWindowFixture, FilesNamedAtStartFillTheRowAndTheStatusBar) {
  Open({CwClip("a.mp4"), CwClip("b.mp4")});
  EXPECT_EQ(CwListed(W), (std::vector<std::string>{"a.mp4", "b.mp4"}));
  ASSERT_EQ(W->GetFileListView()->GetCount(), 2);
  EXPECT_EQ(W->GetFileListView()->GetItemIndex(), 0);
  EXPECT_EQ(Status(u"Status_SelectCount"), u"File 1 from 2?");
  // The details come from the file parameter reader.
  ASSERT_TRUE(PumpUntil([&] { return Status(u"Status_Resolution") == u"320x240"; }));
  EXPECT_EQ(Status(u"Status_Duration"), u"00:01");
  EXPECT_EQ(Status(u"Status_FPS"), u"FPS 29.97");
  EXPECT_EQ(Status(u"Status_FileName"), u"a.mp4");
  EXPECT_TRUE(W->GetBottomBar()->FindItem(u"BtnConvert")->GetEnabled());
  EXPECT_TRUE(W->GetPropertyList()->GetEnabled());
  // The areas stack without gaps: top bar, upper area, splitter, row, bottom bar.
  const TRect Top = W->GetTopBar()->GetBounds(), Bottom = W->GetBottomBar()->GetBounds();
  EXPECT_EQ(Top.Top, 0);
  EXPECT_EQ(Bottom.Bottom, W->Height);
  EXPECT_EQ(W->Height - W->GetHSplitter()->GetOrigin().Y, 240);
  EXPECT_EQ(W->GetFileListView()->GetEnabled(), true);

  // Two selected: the count of the selection, no details.
  W->GetFileListView()->SetSelected(1, true);
  ASSERT_TRUE(PumpUntil([&] { return Status(u"Status_SelectCount") == u"Selected 2 from 2?"; }));
  EXPECT_EQ(Status(u"Status_Resolution"), u"");
  EXPECT_EQ(Status(u"Status_FPS"), u"");
  EXPECT_EQ(Status(u"Status_FileName"), u"");
}

// The status bar gives the size a clip shows at: a portrait clip stands.
TEST_F(ConverterWindowFixture, APortraitClipShowsItsStandingSizeInTheStatusBar) {
  Open({CwPortraitClip("portrait.mp4")});
  EXPECT_TRUE(PumpUntil([&] { return Status(u"Status_Resolution") == u"240x320"; }))
      << WideStringToUTF8(Status(u"Status_Resolution"));
}

// Where the Add file dialog opens: the stored folder when it exists, else the
// user's videos folder (user-dirs.dirs, else the environment), else home.
TEST(ConverterAddFileFolder, StoredThenVideosThenHome) {
  TTempFolder T;
  const std::string Home = T.SysPath() + "/home", Config = T.SysPath() + "/config";
  std::filesystem::create_directories(Home + "/Films");
  std::filesystem::create_directories(Home + "/Clips");
  std::filesystem::create_directories(Config);
  const char* OldHome = std::getenv("HOME");
  const std::string SavedHome = OldHome ? OldHome : "";
  const char* OldConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string SavedConfig = OldConfig ? OldConfig : "";
  setenv("HOME", Home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
  unsetenv("XDG_VIDEOS_DIR");
  const String H = CwStr(Home);
  const std::string ClipsDir = Home + "/Clips";
  struct {
    const char* UserDirs;  // nullptr: no file
    const char* Env;       // XDG_VIDEOS_DIR, nullptr: unset
    String Stored, Expected;
  } Cases[] = {
      {"XDG_VIDEOS_DIR=\"$HOME/Films\"\n", nullptr, String(), H + u"/Films/"},
      {"XDG_VIDEOS_DIR=\"$HOME/Films\"\n", nullptr, H + u"/Clips/", H + u"/Clips/"},
      // A stored folder that is gone, a videos folder that is missing.
      {"XDG_VIDEOS_DIR=\"$HOME/Films\"\n", nullptr, H + u"/gone", H + u"/Films/"},
      {"XDG_VIDEOS_DIR=\"$HOME/Missing\"\n", nullptr, String(), H + u"/"},
      // The home folder itself means none; the environment speaks when the
      // file names no videos folder.
      {"XDG_VIDEOS_DIR=\"$HOME/\"\n", nullptr, String(), H + u"/"},
      {nullptr, ClipsDir.c_str(), String(), H + u"/Clips/"},
      {nullptr, nullptr, String(), H + u"/"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << (C.UserDirs ? C.UserDirs : "(no file)") << " stored "
                                    << WideStringToUTF8(C.Stored));
    std::filesystem::remove(Config + "/user-dirs.dirs");
    if (C.UserDirs) CwWriteFile(Config + "/user-dirs.dirs", C.UserDirs);
    if (C.Env)
      setenv("XDG_VIDEOS_DIR", C.Env, 1);
    else
      unsetenv("XDG_VIDEOS_DIR");
    EXPECT_EQ(WideStringToUTF8(AddFileStartFolder(C.Stored)), WideStringToUTF8(C.Expected));
  }
  unsetenv("XDG_VIDEOS_DIR");
  setenv("HOME", SavedHome.c_str(), 1);
  if (OldConfig)
    setenv("XDG_CONFIG_HOME", SavedConfig.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(ConverterWindowFixture, OpenDialogAddsAndDeleteAndBackspaceRemove) {
  Open({CwClip("a.mp4")});
  CwDialogFiles = {CwClip("b.mp4"), CwClip("c.mp4")};
  TFrameControl* Add = W->GetBottomBar()->FindItem(u"BtnAddFile");
  const TPoint P = CwCenter(W, Add);
  sdltest::PushClick(CwWindow(W), P.X, P.Y);
  ASSERT_TRUE(PumpUntil([&] { return W->GetFiles()->GetCount() == 3; }));
  EXPECT_EQ(CwDialogRuns, 1);
  // Nothing stored before, but the window started with a clip: the dialog
  // opened in the clip's folder, not at the user's home nor in the
  // program's folder.
  EXPECT_EQ(CwDialogStart, CwStr(CwClipFolder() + "/"));
  EXPECT_EQ(CwListed(W), (std::vector<std::string>{"a.mp4", "b.mp4", "c.mp4"}));
  // The last added file is the one selected and focused.
  EXPECT_EQ(W->GetFileListView()->GetItemIndex(), 2);
  EXPECT_FALSE(W->GetFileListView()->GetSelected(0));
  EXPECT_TRUE(W->GetFileListView()->GetSelected(2));
  EXPECT_EQ(W->GetMainSettings()->ReadString(u"Main", u"AddFileFolder", String()), CwStr(CwClipFolder() + "/"));

  // Delete with the thumbnails focused removes the selected file; the new
  // last one takes the focus.
  W->GetFileListView()->SetFocus();
  sdltest::PushKey(CwWindow(W), SDL_SCANCODE_DELETE);
  ASSERT_TRUE(PumpUntil([&] { return W->GetFiles()->GetCount() == 2; }));
  EXPECT_EQ(CwListed(W), (std::vector<std::string>{"a.mp4", "b.mp4"}));
  EXPECT_EQ(W->GetFileListView()->GetItemIndex(), 1);
  // Backspace through the remove action's shortcut.
  sdltest::PushKey(CwWindow(W), SDL_SCANCODE_BACKSPACE);
  ASSERT_TRUE(PumpUntil([&] { return W->GetFiles()->GetCount() == 1; }));
  sdltest::PushKey(CwWindow(W), SDL_SCANCODE_DELETE);
  ASSERT_TRUE(PumpUntil([&] { return W->GetFiles()->GetCount() == 0; }));
  // Nothing left: no conversion, no properties, an empty status bar.
  EXPECT_FALSE(W->GetBottomBar()->FindItem(u"BtnConvert")->GetEnabled());
  EXPECT_FALSE(W->GetPropertyList()->GetEnabled());
  EXPECT_EQ(Status(u"Status_SelectCount"), u"");

  // A cancelled dialog changes nothing; it opened where the files came from.
  CwDialogFiles.clear();
  sdltest::PushClick(CwWindow(W), P.X, P.Y);
  ASSERT_TRUE(PumpUntil([&] { return CwDialogRuns == 2; }));
  EXPECT_EQ(CwDialogStart, CwStr(CwClipFolder() + "/"));
  EXPECT_EQ(W->GetFiles()->GetCount(), 0);
}

TEST_F(ConverterWindowFixture, DroppedClipsGoInAtTheItemUnderTheMouse) {
  Open({CwClip("a.mp4"), CwClip("b.mp4")});
  const std::string Text = Tmp.SysPath() + "/notes.txt";
  CwWriteFile(Text, "no video");
  // The mouse over the left half of the second thumbnail.
  const TRect R = W->GetFileListView()->GetItemRect(1);
  const TPoint P = CwWindowPoint(W, {R.Left + 10, (R.Top + R.Bottom) / 2});
  SDL_WarpMouseInWindow(CwWindow(W), P.X, P.Y);
  sdltest::PumpSDL(3);
  // The text file is no video: a box says so, the videos go in.
  String Said;
  sdltest::TModalScript Script;
  Script.Steps.push_back([&] {
    SDL_Window* D = appwindowstest::NewestDialogWindow(sdltest::FormWindowID(W->FormServices));
    auto* Box = D ? appwindowstest::FindDialogControl<TFrameMessageBox>(appwindowstest::DialogRootOf(D)) : nullptr;
    if (!Box || Box->Captions.empty()) return false;
    // The box wraps its lines into captions of their own.
    for (TFrameCaption* C : Box->Captions) Said += C->GetText();
    appwindowstest::ClickDialogControl(D, Box->GetBtn(0));
    return true;
  });
  Script.Start();
  CwPushDrop(W, {Text, CwClip("c.mp4"), CwClip("d.mp4")});
  ASSERT_TRUE(PumpUntil([&] { return W->GetFiles()->GetCount() == 4 && Script.Done(); }));
  TSDLApplication::OnSDLEvent = nullptr;
  sdltest::TModalScript::Active = nullptr;
  EXPECT_EQ(CwListed(W), (std::vector<std::string>{"a.mp4", "c.mp4", "d.mp4", "b.mp4"}));
  EXPECT_EQ(W->GetFileListView()->GetItemIndex(), 2);
  EXPECT_NE(Said.find(CwStr(Text) + u": not a video file; only video files are converted"), String::npos)
      << CwSys(Said);
}

TEST_F(ConverterWindowFixture, ContextMenuOfAThumbnailOncePer200Ms) {
  Open({CwClip("a.mp4"), CwClip("b.mp4")});
  auto* Menus = dynamic_cast<TDrawnMenuServices*>(W->FormServices->GetMenu());
  ASSERT_NE(Menus, nullptr);
  EXPECT_TRUE(W->DoShowFilePopup(1, nullptr));
  EXPECT_EQ(W->GetPopupFile(), CwStr(CwClip("b.mp4")));
  // A second request at once shows no second menu.
  EXPECT_FALSE(W->DoShowFilePopup(0, nullptr));
  ASSERT_TRUE(PumpUntil([&] { return Menus->GetOpenPopup() != nullptr; }));
  EXPECT_EQ(W->GetPopupFile(), CwStr(CwClip("b.mp4")));
  // The menu's entries: remove, audio, information.
  TMenuDesc* M = W->GetPopupList()->MakeMenu();
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->GetCount(), 5);
  M->Free();
}

TEST_F(ConverterWindowFixture, MainSettingsAreWrittenAndReadByteForByte) {
  // A first start: the defaults, and the built-in aspect list in the file.
  Open();
  EXPECT_EQ(W->Height - W->GetHSplitter()->GetOrigin().Y, 240);
  TIniFile* S = W->GetMainSettings();
  EXPECT_EQ(S->FindSection(u"AspectList")->GetCount(), BuiltinAspectCount());
  CloseWindow();
  const std::string Saved = CwReadFile(DataFolder() + "/MainSettings.ini");
  EXPECT_NE(Saved.find(BUILTINASPECTLIST), std::string::npos) << Saved;
  EXPECT_NE(Saved.find("PreviewHeight=240\r\n"), std::string::npos) << Saved;
  EXPECT_NE(Saved.find("MainFormSizePos="), std::string::npos) << Saved;
  ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);

  // Written back as read: the window's own keys in place, other keys kept.
  CwWriteFile(DataFolder() + "/MainSettings.ini",
              "[Main]\r\nPreviewHeight=300\r\nPreviewWidth=600\r\nPresetName=Main\r\nOther=1\r\n[AspectList]\r\n"
              "item1=Auto\r\nitem2=640x480\r\n");
  Open();
  EXPECT_EQ(W->Height - W->GetHSplitter()->GetOrigin().Y, 300);
  EXPECT_EQ(W->GetVSplitter()->GetOrigin().X, 600);
  // Two entries are kept as the user's list; the drop-down offers the built-in one.
  EXPECT_EQ(W->GetMainSettings()->FindSection(u"AspectList")->GetCount(), 2);
  EXPECT_EQ(W->GetTopBar()->GetAspectItems()->GetCount(), BuiltinAspectCount());
  CloseWindow();
  const std::string Again = CwReadFile(DataFolder() + "/MainSettings.ini");
  // The settings writer's byte-order mark, then the keys as they were.
  EXPECT_EQ(Again.rfind("\xEF\xBB\xBF[Main]\r\nPreviewHeight=300\r\nPreviewWidth=600\r\nPresetName=Main\r\nOther=1\r\n", 0), 0u)
      << Again;
  EXPECT_NE(Again.find("[AspectList]\r\nitem1=Auto\r\nitem2=640x480\r\n"), std::string::npos) << Again;
}

// The window on the test display's screen: the default size as far as the
// usable area allows, centred; a stored placement that fits stays; one too
// large shrinks onto the screen.
TEST_F(ConverterWindowFixture, TheWindowFitsTheScreen) {
  const TRect WA = MainWorkArea();
  ASSERT_FALSE(IsRectEmpty(WA));
  const auto Inside = [&](const TRect& B) {
    return B.Left >= WA.Left && B.Top >= WA.Top && B.Right <= WA.Right && B.Bottom <= WA.Bottom;
  };
  Open();
  TRect B = W->FormServices->GetBoundsRect();
  EXPECT_TRUE(Inside(B)) << B.Left << "," << B.Top << "," << B.Right << "," << B.Bottom;
  EXPECT_EQ(RectWidth(B), std::min(1400, RectWidth(WA)));
  EXPECT_EQ(RectHeight(B), std::min(960, RectHeight(WA)));
  EXPECT_NEAR((B.Left + B.Right) / 2, (WA.Left + WA.Right) / 2, 1);
  CloseWindow();
  ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);

  CwWriteFile(DataFolder() + "/MainSettings.ini", "[Main]\r\nMainFormSizePos=-40,-30,900,700\r\n");
  Open();
  B = W->FormServices->GetBoundsRect();
  EXPECT_EQ(RectWidth(B), 900);
  EXPECT_EQ(RectHeight(B), 700);
  EXPECT_EQ((B.Left + B.Right) / 2, (WA.Left + WA.Right) / 2 - 40);
  EXPECT_EQ((B.Top + B.Bottom) / 2, (WA.Top + WA.Bottom) / 2 - 30);
  CloseWindow();
  ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);

  CwWriteFile(DataFolder() + "/MainSettings.ini", "[Main]\r\nMainFormSizePos=500,0,3000,2000\r\n");
  Open();
  B = W->FormServices->GetBoundsRect();
  EXPECT_TRUE(Inside(B)) << B.Left << "," << B.Top << "," << B.Right << "," << B.Bottom;
  EXPECT_EQ(RectWidth(B), RectWidth(WA));
  EXPECT_EQ(RectHeight(B), RectHeight(WA));
}

TEST_F(ConverterWindowFixture, ShortcutsComeFromTheDataFolderAndDefaultsWin) {
  CwWriteFile(DataFolder() + "/ShortCut.ini", "[SortCuts]\r\nMenu_File_Add=Ctrl+O\r\nMenu_File_Exit=Ctrl+W\r\n");
  // One in the folder the process runs in is not the user's.
  const std::string Start = Tmp.SysPath() + "/start";
  CwWriteFile(Start + "/ShortCut.ini", "[SortCuts]\r\nMenu_File_Info=Ctrl+I\r\n");
  ASSERT_EQ(chdir(Start.c_str()), 0);
  Open();
  TActionsSet* A = W->GetActions();
  // "Ctrl+" shows as the command sign.
  EXPECT_EQ(A->GetAction(actFileAdd)->GetShortcutStr(u','), u"\u2318O");
  EXPECT_EQ(A->GetAction(actFileExit)->GetShortcutStr(u','), u"\u2318Q");
  EXPECT_EQ(A->GetAction(actFileInfo)->GetShortcutStr(u','), u"");
  EXPECT_EQ(A->GetAction(actPopupRemove)->Shortcuts.size(), 2u);
  // Ctrl+O runs the add command through the window's keys.
  CwDialogFiles = {CwClip("a.mp4")};
  W->GetFileListView()->SetFocus();
  sdltest::PushKey(CwWindow(W), SDL_SCANCODE_O, KMOD_LCTRL);
  ASSERT_TRUE(PumpUntil([&] { return W->GetFiles()->GetCount() == 1; }));
}

TEST_F(ConverterWindowFixture, LanguageSwitchRetranslatesTheWindow) {
  Open();
  EXPECT_EQ(W->FormServices->GetCaption(), u"Converter");
  TStringList* L = Prog()->Languages;
  ASSERT_NE(L, nullptr);
  const int32_t German = L->IndexOf(u"German");
  ASSERT_GE(German, 0);
  W->DoSetLanguage(German);
  sdltest::PumpSDL(3);
  EXPECT_EQ(W->FormServices->GetCaption(), u"Umwandler");
  auto* Add = W->GetBottomBar()->FindItem(u"BtnAddFile");
  auto* Cap = dynamic_cast<TFrameButton*>(Add) ? dynamic_cast<TFrameButton*>(Add)->Caption : nullptr;
  ASSERT_NE(Cap, nullptr);
  EXPECT_EQ(Cap->GetText(), u"Datei hinzuf\u00FCgen");
  EXPECT_EQ(W->GetActions()->GetAction(actFile)->GetCaption(), u"Datei");
  EXPECT_EQ(Prog()->Settings->ReadString(u"Options", u"CurrentLanguage", String()), u"German");
  EXPECT_NE(CwReadFile(DataFolder() + "/apr.ini").find("CurrentLanguage=German"), std::string::npos);
}

TEST_F(ConverterWindowFixture, CustomResolutionKeepsItsSizeAcrossResizes) {
  Open({CwClip("a.mp4")});
  TTopToolPanel* Bar = W->GetTopBar();
  EXPECT_FALSE(Bar->GlobalWidth->GetVisible());
  EXPECT_EQ(Bar->GlobalWidth->GetText(), u"1920");
  EXPECT_EQ(Bar->GlobalHeight->GetText(), u"1080");
  // The user picks "Custom" and types a width.
  Bar->SetAspectIndex(BuiltinAspectCount() - 1);
  sdltest::PumpSDL(2);
  EXPECT_EQ(W->GetGlobalAspectValue(), u"Custom");
  EXPECT_TRUE(Bar->GlobalWidth->GetVisible());
  Bar->GlobalWidth->SetText(u"1280");
  Bar->GlobalHeight->SetText(u"720");
  EXPECT_EQ(W->GetGlobalResolution(), u"1280x720");
  // Every realignment of the bar (a new width of the window, a
  // retranslation) only places the edits.
  Bar->SetSize(Bar->Width - 200, Bar->Height);
  Bar->SetSize(Bar->Width + 200, Bar->Height);
  W->LocalizeInterface();
  EXPECT_EQ(W->GetGlobalResolution(), u"1280x720");
  EXPECT_EQ(Bar->GlobalWidth->GetText(), u"1280");
}

// ---- presets, properties and preview ----

// A second preset beside the shipped "Main": another default resolution, a
// check box of two states and a trim bar.
const char* const CwSecondPresetXml =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<template name=\"Second\" filename=\"Main.kivx\"><body><properties>\n"
    "<prop guid=\"Resolution\" subtype=\"enum\" caption=\"Resolution\" default=\"1280x720\">\n"
    "<prop guid=\"Auto\" caption=\"Same\"/><prop guid=\"1280x720\" caption=\"720\"/></prop>\n"
    "<prop guid=\"Mute\" subtype=\"checkbox\" caption=\"Mute\" default=\"0\"><prop guid=\"0\"/><prop guid=\"1\"/>"
    "</prop>\n"
    "<prop guid=\"Cut\" caption=\"Cut\" calc=\"Length\"><prop guid=\"Start\" subtype=\"time\" caption=\"Start\"/>"
    "<prop guid=\"Length\" subtype=\"time\" caption=\"Length\" a=\"Start\" b=\"End\"/>"
    "<prop guid=\"End\" subtype=\"time\" caption=\"End\"/>"
    "<prop guid=\"trim\" subtype=\"trim\" start=\"Start\" duration=\"Length\" last=\"End\"/></prop>\n"
    "</properties><slide><sectionlink section=\"Slide1\"/></slide></body></template>\n";

struct ConverterPresetsFixture : ConverterWindowFixture {
  // The presets' unpacked folders live under a temporary root of the
  // process's life (the cases' cache folders go with them); what the first
  // preset and preview make for the process is made before a case counts.
  static void SetUpTestSuite() {
    if (!SuiteReady) ConverterWindowFixture::SetUpTestSuite();
    ReleaseAllTempDirs();
    SetTempRootBase(CwStr(CwClipFolder() + "/temp"));
    ConverterPresetsFixture Warm;
    Warm.SetUp();
    Warm.Open({CwClip("a.mp4")});
    Warm.PumpUntil([&] { return Warm.W->GetPreviewsShown() >= 1; }, "the first preview");
    // The second preset's trim row, once.
    Warm.W->SetPreset(u"Second preset");
    Warm.W->GetPresetCombo()->PerformEvent(CTRL_EVENT_CHANGE, nullptr);
    sdltest::PumpSDL(5);
    // The check box's checked picture is the style's, made once.
    Warm.W->GetTopBar()->CheckBoxUnit->SetChecked(true);
    sdltest::PumpSDL(3);
    Warm.W->GetTopBar()->CheckBoxUnit->SetChecked(false);
    sdltest::PumpSDL(3);
    Warm.TearDown();
  }
  void TestBody() override {}

  void SetUp() override {
    ConverterWindowFixture::SetUp();
    WritePresets(Resources(), Tmp.SysPath());
    FreeProg();
    Prog();
  }

  static void WritePresets(const std::string& Resources, const std::string& Scratch) {
    const std::string Shipped = std::string(TestDataDir()) + "/../../resources/PresetList";
    const std::string Folder = Resources + "/PresetList";
    std::filesystem::create_directories(Folder);
    std::filesystem::copy_file(Shipped + "/Main.kivjx", Folder + "/Main.kivjx");
    // "Second" is described and translated; "Extra" has no section.
    CwWriteFile(Folder + "/presetlist.data",
                "[Main]\r\nPresetName=Main\r\n[Second]\r\nPresetName=SecondTitle\r\n");
    CwWriteFile(Resources + "/English.ini",
                "[Common]\r\nProgName=Converter\r\n[PresetList]\r\nSecondTitle=Second preset\r\n");
    const std::string Src = Scratch + "/second";
    std::filesystem::create_directories(Src);
    std::string Cmd = "cd '" + Src + "' && unzip -q -o '" + Folder + "/Main.kivjx' Main.kivx";
    ASSERT_EQ(std::system(Cmd.c_str()), 0) << Cmd;
    CwWriteFile(Src + "/preset.xml", CwSecondPresetXml);
    for (const char* Name : {"Second", "Extra"}) {
      Cmd = "cd '" + Src + "' && zip -q -X -r '" + Folder + "/" + Name + ".kivjx' .";
      ASSERT_EQ(std::system(Cmd.c_str()), 0) << Cmd;
    }
  }

  TKIVVideoPreset* FilePreset(int32_t I) { return static_cast<TKIVVideoPreset*>(W->GetFiles()->GetObject(I)); }
  static std::string Value(TKIVVideoPreset* P, const char16_t* Path) {
    TJXPropItem* Prop = P ? P->FindProp(StringToByteString(Path)) : nullptr;
    return Prop ? StringToSysPath(Prop->OwnValue().ToString()) : "<none>";
  }
  std::vector<std::string> Values(const char16_t* Path) {
    std::vector<std::string> R;
    for (int32_t I = 0; I < W->GetFiles()->GetCount(); ++I) R.push_back(Value(FilePreset(I), Path));
    return R;
  }
  // A click on the thumbnail of file I, with Mods held.
  void ClickItem(int32_t I, SDL_Keymod Mods = KMOD_NONE) {
    const TRect R = W->GetFileListView()->GetItemRect(I);
    const TPoint P = CwWindowPoint(W, {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
    // The window keeps the modifiers its key events said.
    auto Key = [&](bool Down) {
      SDL_Event E{};
      E.type = Down ? SDL_KEYDOWN : SDL_KEYUP;
      E.key.windowID = SDL_GetWindowID(CwWindow(W));
      E.key.state = Down ? SDL_PRESSED : SDL_RELEASED;
      E.key.keysym.scancode = SDL_SCANCODE_LCTRL;
      E.key.keysym.sym = SDLK_LCTRL;
      E.key.keysym.mod = uint16_t(Down ? Mods : KMOD_NONE);
      SDL_PushEvent(&E);
    };
    if (Mods != KMOD_NONE) Key(true);
    sdltest::PushClick(CwWindow(W), P.X, P.Y);
    if (Mods != KMOD_NONE) Key(false);
    sdltest::PumpSDL(3);
  }
};

TEST_F(ConverterPresetsFixture, PresetListSwitchAndPerFileEdits) {
  Open({CwClip("a.mp4"), CwClip("b.mp4"), CwClip("c.mp4")});
  // The list: one entry per archive, captions from the language file, the
  // archive's name without a section; "Main" is in effect on a hidden line.
  TFrameButton* Combo = W->GetPresetCombo();
  ASSERT_NE(Combo, nullptr);
  TStringList* Items = FindComboHelper(Combo)->Items;
  std::vector<std::string> Captions;
  for (int32_t I = 0; I < Items->GetCount(); ++I) Captions.push_back(CwSys(Items->GetString(I)));
  std::sort(Captions.begin(), Captions.end());
  EXPECT_EQ(Captions, (std::vector<std::string>{"Extra", "Main", "Second preset"}));
  EXPECT_EQ(Combo->GetCaption()->GetText(), u"Main");
  TFrameOptionsList* List = W->GetPropertyList();
  EXPECT_FALSE(List->GetLine(1)->GetVisible());
  ASSERT_NE(W->GetCurrentPreset(), nullptr);
  EXPECT_EQ(W->GetCurrentPreset()->GetName(), u"Main");
  for (int32_t I = 0; I < 3; ++I) {
    ASSERT_NE(FilePreset(I), nullptr);
    EXPECT_EQ(FilePreset(I)->GetName(), u"Main");
  }

  // Another preset: every file gets a copy of it.
  ASSERT_TRUE(W->SetPreset(u"second PRESET"));
  EXPECT_EQ(Combo->GetCaption()->GetText(), u"Second preset");
  EXPECT_EQ(W->GetCurrentPreset()->GetName(), u"Main");  // shown only
  Combo->PerformEvent(CTRL_EVENT_CHANGE, nullptr);
  EXPECT_EQ(W->GetCurrentPreset()->GetName(), u"Second");
  for (int32_t I = 0; I < 3; ++I) EXPECT_EQ(FilePreset(I)->GetName(), u"Second");
  EXPECT_FALSE(W->SetPreset(u"Missing"));
  // The settings name the preset in effect.
  ASSERT_TRUE(W->SaveSettingsFile());
  EXPECT_NE(CwReadFile(DataFolder() + "/MainSettings.ini").find("PresetName=Second\r\n"), std::string::npos);

  // The trim row shows the focused file.
  ASSERT_NE(W->GetPropHelper(), nullptr);
  TTrimHelper* Trim = W->GetPropHelper()->GetTrimHelper();
  ASSERT_NE(Trim, nullptr);
  EXPECT_EQ(Trim->FileName, CwStr(CwClip("a.mp4")));

  // Each file has its own resolution; the first two are selected by clicks.
  FilePreset(0)->FindProp(StringToByteString(u"Resolution"))->SetPropValue(StringToByteString(u"1280x720"));
  ClickItem(0);
  ClickItem(1, KMOD_LCTRL);
  ASSERT_TRUE(PumpUntil([&] { return W->SelectedCount() == 2; }));
  ASSERT_TRUE(PumpUntil([&] { return Value(W->GetCurrentPreset(), u"Resolution") == "NoDefine"; }));
  ASSERT_NE(W->GetPropHelper()->GetTrimHelper(), nullptr);
  EXPECT_EQ(W->GetPropHelper()->GetTrimHelper()->FileName, CwStr(CwClip("b.mp4")));
  // Both agree on the sound.
  EXPECT_EQ(Value(W->GetCurrentPreset(), u"Mute"), "0");
  // A click on the panel's check box: only the edited value goes to the
  // selected files; each keeps its own resolution and the third file stays
  // as it was.
  TOptionsLine* MuteLine = nullptr;
  for (int32_t I = 0; I < List->LineCount; ++I)
    if (List->GetLine(I)->GetName() == u"Mute") MuteLine = List->GetLine(I);
  ASSERT_NE(MuteLine, nullptr);
  auto* Box = dynamic_cast<TFrameCheckBox*>(MuteLine->GetCtrl(0));
  ASSERT_NE(Box, nullptr);
  EXPECT_EQ(Box->State, cbs_Unchecked);
  const std::vector<std::string> Before = Values(u"Mute");
  const TPoint BoxAt = CwWindowPoint(W, Box->ClientToAbsolute(8, Box->Height / 2));
  sdltest::PushClick(CwWindow(W), BoxAt.X, BoxAt.Y);
  ASSERT_TRUE(PumpUntil([&] { return Value(FilePreset(0), u"Mute") == "1"; }));
  EXPECT_EQ(Box->State, cbs_Checked);
  EXPECT_EQ(Values(u"Mute"), (std::vector<std::string>{"1", "1", Before[2]}));
  EXPECT_EQ(Values(u"Resolution"), (std::vector<std::string>{"1280x720", "Auto", "Auto"}));

  // A file added later starts from the preset in effect.
  CwDialogFiles = {CwClip("d.mp4")};
  W->DoAddNewFiles(nullptr);
  ASSERT_EQ(W->GetFiles()->GetCount(), 4);
  EXPECT_EQ(FilePreset(3)->GetName(), u"Second");
  EXPECT_NE(Value(FilePreset(3), u"Mute"), "1");
}

TEST_F(ConverterPresetsFixture, ABrokenPresetLeavesTheWindowWithoutOne) {
  CwWriteFile(Resources() + "/PresetList/Main.kivjx", "not an archive");
  Open({CwClip("a.mp4"), CwClip("b.mp4")});
  EXPECT_EQ(W->GetCurrentPreset(), nullptr);
  EXPECT_EQ(W->GetPresetCombo()->GetCaption()->GetText(), u"Main");
  EXPECT_EQ(FilePreset(0), nullptr);
  // Only the fixed lines; the resolution is kept for the conversion.
  EXPECT_EQ(W->GetPropertyList()->LineCount, 2);
  W->GetTopBar()->SetAspectIndex(3);
  W->GetTopBar()->GlobalAspect->PerformEvent(CTRL_EVENT_CHANGE, nullptr);
  EXPECT_EQ(W->GetCore()->GlobalResolution, u"1280x720");
  PumpFor(800);
  EXPECT_EQ(W->GetPreviewRequests(), 0);
}

TEST_F(ConverterPresetsFixture, GlobalResolutionGoesToEveryFilePreset) {
  Open({CwClip("a.mp4"), CwClip("b.mp4"), CwClip("c.mp4")});
  ASSERT_EQ(W->SelectedCount(), 1);
  TTopToolPanel* Bar = W->GetTopBar();
  // What the drop-down does when the user picks "1280x720" (entry 4).
  auto Choose = [&](int32_t Index) {
    Bar->SetAspectIndex(Index);
    Bar->GlobalAspect->PerformEvent(CTRL_EVENT_CHANGE, nullptr);
    sdltest::PumpSDL(2);
  };
  // The panel's Resolution drop-down shows what the files hold.
  auto PanelResolution = [&]() -> String {
    TFrameOptionsList* List = W->GetPropertyList();
    for (int32_t I = 0; I < List->LineCount; ++I)
      if (List->GetLine(I)->GetName() == u"Resolution")
        for (int32_t C = 0; C < 3; ++C)
          if (auto* B = dynamic_cast<TFrameButton*>(List->GetLine(I)->GetCtrl(C))) return B->GetCaption()->GetText();
    return u"(no drop-down)";
  };
  Choose(3);
  EXPECT_EQ(W->GetGlobalResolution(), u"1280x720");
  // Not only the selected file: every listed one, and the panel's preset.
  EXPECT_EQ(Values(u"Resolution"), (std::vector<std::string>(3, "1280x720")));
  EXPECT_EQ(Value(W->GetCurrentPreset(), u"Resolution"), "1280x720");
  EXPECT_EQ(W->GetCore()->GlobalResolution, u"1280x720");
  EXPECT_EQ(CwSys(PanelResolution()), "1280 x 720");
  // A size the preset does not list shows as it is, not as a blank.
  Choose(1);
  EXPECT_EQ(W->GetGlobalResolution(), u"800x600");
  EXPECT_EQ(Values(u"Resolution"), (std::vector<std::string>(3, "800x600")));
  EXPECT_EQ(CwSys(PanelResolution()), "800x600");
  // "Custom": the edits show and their size is the resolution.
  Choose(BuiltinAspectCount() - 1);
  EXPECT_TRUE(Bar->GlobalWidth->GetVisible());
  const String Custom = Bar->GlobalWidth->GetText() + u"x" + Bar->GlobalHeight->GetText();
  EXPECT_EQ(W->GetGlobalResolution(), Custom);
  EXPECT_EQ(Values(u"Resolution"), (std::vector<std::string>(3, CwSys(Custom))));
  // Typing a new width applies it at once.
  Bar->GlobalWidth->SetText(u"1000");
  sdltest::PumpSDL(2);
  EXPECT_EQ(Value(FilePreset(2), u"Resolution"), "1000x" + CwSys(Bar->GlobalHeight->GetText()));
  Choose(0);
  EXPECT_FALSE(Bar->GlobalWidth->GetVisible());
  EXPECT_EQ(Values(u"Resolution"), (std::vector<std::string>(3, "Auto")));
}

// The first frame of a clip as ffmpeg decodes it, scaled to W x H, as
// 0x00RRGGBB pixels; empty when ffmpeg fails.
std::vector<uint32_t> CwDecodedFrame(const std::string& Clip, int32_t W, int32_t H, const std::string& Scratch) {
  const std::string Raw = Scratch + "/frame.rgb";
  const std::string Cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + Clip + "' -frames:v 1 -vf scale=" +
                          std::to_string(W) + ":" + std::to_string(H) + " -f rawvideo -pix_fmt rgb24 '" + Raw + "'";
  if (std::system(Cmd.c_str()) != 0) return {};
  std::ifstream F(Raw, std::ios::binary);
  const std::string B((std::istreambuf_iterator<char>(F)), {});
  if (B.size() != size_t(W) * size_t(H) * 3) return {};
  std::vector<uint32_t> Px(size_t(W) * size_t(H));
  for (size_t I = 0; I < Px.size(); ++I)
    Px[I] = uint32_t(uint8_t(B[3 * I])) << 16 | uint32_t(uint8_t(B[3 * I + 1])) << 8 | uint8_t(B[3 * I + 2]);
  return Px;
}

// The mean difference per channel between R of the screen and Frame (R's
// size), leaving out a margin of 3 pixels where scaling filters differ.
double CwMeanDifference(const std::vector<uint32_t>& Px, int32_t Wd, const TRect& R, const std::vector<uint32_t>& Frame) {
  const int32_t W = R.Right - R.Left, H = R.Bottom - R.Top;
  double Sum = 0;
  int64_t N = 0;
  for (int32_t Y = 3; Y < H - 3; ++Y)
    for (int32_t X = 3; X < W - 3; ++X) {
      const uint32_t A = Px[size_t(R.Top + Y) * size_t(Wd) + size_t(R.Left + X)], B = Frame[size_t(Y) * size_t(W) + size_t(X)];
      for (int Shift : {0, 8, 16}) Sum += std::abs(int((A >> Shift) & 255) - int((B >> Shift) & 255));
      N += 3;
    }
  return N ? Sum / double(N) : 255;
}

// Size fitted into Box, centred: the rectangle the viewer shows a project
// of that size in, or the project shows a clip of that size in.
TRect CwFitInto(const TRect& Box, int32_t W, int32_t H) {
  const double BW = Box.Right - Box.Left, BH = Box.Bottom - Box.Top;
  const double K = std::min(BW / W, BH / H);
  const int32_t FW = int32_t(std::lround(W * K)), FH = int32_t(std::lround(H * K));
  const int32_t L = Box.Left + int32_t(std::lround((BW - FW) / 2)), T = Box.Top + int32_t(std::lround((BH - FH) / 2));
  return {L, T, L + FW, T + FH};
}

// The first and last pixel along a line from From in steps of Step (N of
// them) whose colour is not Around.
std::pair<int32_t, int32_t> CwExtent(const std::vector<uint32_t>& Px, int32_t Wd, TPoint From, TPoint Step, int32_t N,
                                     uint32_t Around) {
  int32_t First = -1, Last = -1;
  for (int32_t I = 0; I < N; ++I) {
    const TPoint P{From.X + I * Step.X, From.Y + I * Step.Y};
    if ((Px[size_t(P.Y) * size_t(Wd) + size_t(P.X)] & 0xFFFFFF) == (Around & 0xFFFFFF)) continue;
    if (First < 0) First = I;
    Last = I;
  }
  return {First, Last};
}

TEST_F(ConverterPresetsFixture, PresetPreviewShowsTheWholeClipAtTheProjectsSize) {
  // A 4:3 clip; the project's size is the preset's resolution, "Auto" the
  // clip's own; the viewer shows the project whole and centred with bars of
  // its background colour, the project the clip whole with bars of its own.
  const std::string Clip = CwClip("a.mp4");
  Open({Clip});
  TJXViewerPanel* Panel = W->ViewerPanel();
  ASSERT_NE(Panel, nullptr);
  TTopToolPanel* Bar = W->GetTopBar();
  struct TCase {
    int32_t Aspect;            // entry of the global resolution
    int32_t ProjectW, ProjectH;
  };
  for (const TCase& C : {TCase{0, 320, 240}, TCase{3, 1280, 720}, TCase{0, 320, 240}}) {
    SCOPED_TRACE(C.ProjectW);
    if (Bar->GetAspectIndex() != C.Aspect) {
      Bar->SetAspectIndex(C.Aspect);
      Bar->GlobalAspect->PerformEvent(CTRL_EVENT_CHANGE, nullptr);
      EXPECT_FALSE(W->IsPreviewUpToDate()) << "no rebuild asked for the new size";
    }
    // The preview of the settings as they are now: for the first size that
    // of the opened file, which may have come already.
    ASSERT_TRUE(PumpUntil(
        [&] {
          TKivEngine* E = Panel->Viewer->GetEngine();
          return W->IsPreviewUpToDate() && Panel->IsInited() && E && E->GetDrawn() && E->ReadyPreload();
        },
        "the preview of the project's size shown, drawn and preloaded"))
        << "up to date " << W->IsPreviewUpToDate() << ", opened " << Panel->IsInited() << ", drawn "
        << (Panel->Viewer->GetEngine() && Panel->Viewer->GetEngine()->GetDrawn()) << ", preloaded "
        << (Panel->Viewer->GetEngine() && Panel->Viewer->GetEngine()->ReadyPreload());
    const TPoint VA = CwWindowPoint(W, Panel->Viewer->ClientToAbsolute(0, 0));
    const TRect VR{VA.X, VA.Y, VA.X + Panel->Viewer->Width, VA.Y + Panel->Viewer->Height};
    const TRect Project = CwFitInto(VR, C.ProjectW, C.ProjectH);
    const TRect Picture = CwFitInto(Project, 320, 240);
    // The drawn frame reaches the window's pixels a few rounds after the
    // engine says so (sooner or later with the machine's load): the window
    // is looked at until the picture's middle differs from the viewer's
    // background.
    int32_t Wd = 0, Ht = 0;
    std::vector<uint32_t> Px;
    EXPECT_TRUE(testwait::WaitFor(
        "the preview's picture in the window",
        [&] {
          Px = Capture(Wd, Ht, "converter-preset-preview-" + std::to_string(C.ProjectW) + ".ppm");
          if (VR.Right > Wd || VR.Bottom > Ht) return false;
          const uint32_t Back = Px[size_t(VR.Top + 1) * size_t(Wd) + size_t(VR.Left + 1)] & 0xFFFFFF;
          const int32_t CX = (Picture.Left + Picture.Right) / 2, CY = (Picture.Top + Picture.Bottom) / 2;
          return (Px[size_t(CY) * size_t(Wd) + size_t(CX)] & 0xFFFFFF) != Back;
        },
        [] { sdltest::PumpSDL(1); }));
    ASSERT_LE(VR.Right, Wd);
    ASSERT_LE(VR.Bottom, Ht);
    // The project's bars, in the viewer's background colour: the viewer is
    // not of the project's aspect, so there are some.
    const bool Pillar = Project.Left - VR.Left > Project.Top - VR.Top;
    ASSERT_GE(std::max(Project.Left - VR.Left, Project.Top - VR.Top), 4) << "a viewer of the project's aspect";
    const uint32_t Around = Px[size_t(VR.Top + 1) * size_t(Wd) + size_t(VR.Left + 1)] & 0xFFFFFF;
    // Along the middle across the bars, and across the other way.
    const int32_t MidX = (Picture.Left + Picture.Right) / 2, MidY = (Picture.Top + Picture.Bottom) / 2;
    const auto [L, R] = CwExtent(Px, Wd, {VR.Left, MidY}, {1, 0}, VR.Right - VR.Left, Around);
    const auto [T, B] = CwExtent(Px, Wd, {MidX, VR.Top}, {0, 1}, VR.Bottom - VR.Top, Around);
    if (Pillar) {
      EXPECT_NEAR(VR.Left + L, Project.Left, 2);
      EXPECT_NEAR(VR.Left + R + 1, Project.Right, 2);
    } else {
      EXPECT_NEAR(VR.Top + T, Project.Top, 2);
      EXPECT_NEAR(VR.Top + B + 1, Project.Bottom, 2);
    }
    // The clip: its first frame, whole, at its place in the project.
    const std::vector<uint32_t> Frame =
        CwDecodedFrame(Clip, Picture.Right - Picture.Left, Picture.Bottom - Picture.Top, Tmp.SysPath());
    ASSERT_FALSE(Frame.empty());
    EXPECT_LT(CwMeanDifference(Px, Wd, Picture, Frame), 12.0)
        << "viewer " << VR.Left << "," << VR.Top << "," << VR.Right << "," << VR.Bottom << " picture expected at "
        << Picture.Left << "," << Picture.Top << "," << Picture.Right << "," << Picture.Bottom;
    // A wider project pillarboxes the clip: both bars of one colour, the
    // project's background, up to the clip's edges.
    if (Picture.Left - Project.Left > 4) {
      const uint32_t Inside = Px[size_t(MidY) * size_t(Wd) + size_t(Project.Left + 2)] & 0xFFFFFF;
      EXPECT_NE(Inside, Around);
      int32_t Other = 0;
      for (int32_t Y = Project.Top + 2; Y < Project.Bottom - 2; Y += 2)
        for (const auto& [From, To] : {std::pair{Project.Left + 1, Picture.Left - 2}, {Picture.Right + 2, Project.Right - 1}})
          for (int32_t X = From; X < To; ++X) Other += (Px[size_t(Y) * size_t(Wd) + size_t(X)] & 0xFFFFFF) != Inside;
      EXPECT_EQ(Other, 0) << "the pillarbox bars hold more than the background";
    }
  }
}

TEST_F(ConverterPresetsFixture, PreviewIsRebuiltHalfASecondAfterTheLastChange) {
  Open({CwClip("a.mp4"), CwClip("b.mp4"), CwClip("c.mp4")});
  TJXViewerPanel* Panel = W->ViewerPanel();
  ASSERT_NE(Panel, nullptr);
  // The files' first preview, built in the background.
  ASSERT_TRUE(PumpUntil([&] { return W->GetPreviewsShown() >= 1; }, "the first preview shown"));
  EXPECT_TRUE(Panel->IsInited());
  EXPECT_TRUE(Panel->GetPaused());
  const int32_t Requests = W->GetPreviewRequests();
  const String Before = W->GetLastBuildID();

  // Rapid edits: one build, not before half a second has passed.
  const auto Start = std::chrono::steady_clock::now();
  W->DoAfterChange(W->GetCurrentPreset(), true);
  W->DoAfterChange(W->GetCurrentPreset(), true);
  PumpFor(200);
  if (std::chrono::steady_clock::now() - Start < std::chrono::milliseconds(450)) {
    EXPECT_EQ(W->GetPreviewRequests(), Requests);
  }
  ASSERT_TRUE(PumpUntil([&] { return W->GetPreviewsShown() >= 2; }, "the rebuilt preview shown"));
  EXPECT_GE(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(500));
  EXPECT_EQ(W->GetPreviewRequests(), Requests + 1);
  EXPECT_NE(W->GetLastBuildID(), Before);

  // A result of an older request is dropped.
  auto Old = TRef<TIniFile>::Adopt(new TIniFile);
  Old->SetName(Before);
  TRefObject* Data = Old.Detach();
  W->OnBuildIniFile(CEVENT_BUILDERDATA, Data);
  EXPECT_EQ(Data, nullptr);
  EXPECT_EQ(W->GetPreviewsShown(), 2);

  // All files into one: a click on the check box; with the third file
  // focused the preview opens 1 ms after the end of slide 2.
  ClickItem(2);
  ASSERT_TRUE(PumpUntil([&] { return W->GetFileListView()->GetItemIndex() == 2; }));
  const int32_t Shown = W->GetPreviewsShown();
  TFrameCheckBox* Unit = W->GetTopBar()->CheckBoxUnit;
  const TPoint P = CwCenter(W, Unit);
  sdltest::PushClick(CwWindow(W), P.X, P.Y);
  ASSERT_TRUE(PumpUntil([&] { return W->GetBuilderMode() == bmAll2One; }));
  ASSERT_TRUE(
      PumpUntil([&] { return W->GetPreviewsShown() > Shown && W->IsPreviewUpToDate(); }, "the preview of all files in one"));
  int32_t End2 = 0;
  {
    auto Files = MakeRef<TStringList>();
    W->GetFileList(Files.Get());
    auto Builder = MakeRef<TVideoConvertBuilder>(Files.Get());
    auto Project = TRef<TIniFile>::Adopt(Builder->GetKivIni(W->GetCurrentPreset(), -1, INT32_MAX));
    ASSERT_NE(Project.Get(), nullptr);
    End2 = GetSlideStartTime(Project->FindSection(u"Times"), 2);
  }
  EXPECT_GT(End2, 0);
  EXPECT_EQ(Panel->PausedPos, End2 + 1);
  EXPECT_TRUE(Panel->GetPaused());

  // No files left: the empty project, the panel disabled.
  W->GetFileListView()->SetFocus();
  W->GetFileListView()->SelectAll();
  W->DoDeleteSelectedFiles();
  EXPECT_EQ(W->GetFiles()->GetCount(), 0);
  EXPECT_FALSE(Panel->GetEnabled());
  EXPECT_FALSE(Panel->Viewer->GetVisible());
}

// A change that restarts the preview (the mode, the preset, the focused
// file) opens the new show paused at its start, unless the user pressed Play
// after the change and before the new show came: then it plays from its
// start. The old show played on meanwhile, so that Play must not be undone.
// The new show is handed in as the builder hands it, named by the newest
// request, before the window's own rebuild is due.
TEST_F(ConverterPresetsFixture, APlayPressedWhileThePreviewIsRebuiltPlaysTheNewShow) {
  Open({CwClip("ten.mp4", 10)});
  TJXViewerPanel* Panel = W->ViewerPanel();
  ASSERT_NE(Panel, nullptr);
  auto Settled = [&] { return W->IsPreviewUpToDate() && Panel->IsInited() && Panel->GetLength() > 0; };
  ASSERT_TRUE(PumpUntil(Settled, "the first preview shown"));
  enum TStep { PlayBefore, ModeChange, Edit, Toggle };
  struct TCase {
    const char* What;
    std::vector<TStep> Steps;
    bool WantPaused;
    bool WantAtStart;  // else where the old show stood
  };
  const TCase Cases[] = {
      {"the mode changed", {ModeChange}, true, true},
      {"the mode changed, then Play", {ModeChange, Toggle}, false, true},
      {"the mode changed, then Play and pause", {ModeChange, Toggle, Toggle}, true, true},
      {"playing when the mode changed", {PlayBefore, ModeChange}, true, true},
      {"an edit, then Play", {Edit, Toggle}, false, false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    Panel->SetPaused(true);
    ASSERT_TRUE(PumpUntil(Settled, "the preview settled"));
    for (TStep Step : Case.Steps) {
      if (Step == PlayBefore || Step == Toggle) Panel->TogglePause();
      if (Step == ModeChange)
        W->DoSetBuilderMode(W->GetBuilderMode() == bmAll2One ? bmOne2One : bmAll2One);
      if (Step == Edit) W->DoAfterChange(W->GetCurrentPreset(), true);
    }
    const int32_t Was = Panel->CurrentPos;
    auto Files = MakeRef<TStringList>();
    W->GetFileList(Files.Get());
    auto Builder = MakeRef<TVideoConvertBuilder>(Files.Get());
    TIniFile* Project = Builder->GetKivIni(W->GetCurrentPreset(), -1, INT32_MAX);
    ASSERT_NE(Project, nullptr);
    Project->SetName(W->GetLastBuildID());
    // One file: all files into one start 1 ms into its slide.
    const int32_t Start = W->GetBuilderMode() == bmAll2One ? 1 : 0;
    const int32_t Shown = W->GetPreviewsShown();
    TRefObject* Data = Project;
    W->OnBuildIniFile(CEVENT_BUILDERDATA, Data);
    EXPECT_EQ(Data, nullptr);
    ASSERT_EQ(W->GetPreviewsShown(), Shown + 1);
    EXPECT_EQ(Panel->GetPaused(), Case.WantPaused);
    EXPECT_EQ(Panel->CurrentPos, Case.WantAtStart ? Start : Was);
    Panel->SetPaused(true);
  }
}

TEST_F(ConverterWindowFixture, PreviewPanelShowsTheFocusedClipAndSpacePlaysAndPausesIt) {
  // Ten seconds: the play's position reports come late on a loaded machine,
  // and Space must find the clip still playing.
  Open({CwClip("ten-seconds.mp4", 10), CwClip("b.mp4")});
  TJXViewerPanel* P = W->ViewerPanel();
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->Viewer->GetName(), u"ViewerScreen");
  // Right of the vertical splitter, down to the horizontal one.
  const TRect PB = P->GetBounds();
  EXPECT_EQ(PB.Left, W->GetVSplitter()->GetBounds().Right);
  EXPECT_EQ(PB.Top, 0);
  EXPECT_EQ(P->ClientToAbsolute(0, PB.Bottom - PB.Top).Y, W->GetHSplitter()->ClientToAbsolute(0, 0).Y);
  EXPECT_EQ(P->ClientToAbsolute(0, 0).Y, W->GetTopBar()->ClientToAbsolute(0, W->GetTopBar()->Height).Y);
  // The focused clip opens paused at its start.
  ASSERT_TRUE(PumpUntil([&] {
    TKivEngine* E = P->Viewer->GetEngine();
    return P->IsInited() && P->GetLength() > 0 && E && E->GetDrawn() && E->ReadyPreload();
  }));
  EXPECT_TRUE(P->GetPaused());
  EXPECT_EQ(P->LengthText->GetText(), u"00:10");

  // The picture lies in the viewer's own rectangle under the menu bar: the
  // 16:9 project in the taller viewer leaves bars of one colour above and
  // below it, equally high.
  const TPoint VA = CwWindowPoint(W, P->Viewer->ClientToAbsolute(0, 0));
  const TRect VR{VA.X, VA.Y, VA.X + P->Viewer->Width, VA.Y + P->Viewer->Height};
  int32_t Wd = 0, Ht = 0;
  std::vector<uint32_t> First;
  ASSERT_TRUE(PumpUntil([&] {
    First = Capture(Wd, Ht, "converter-window-preview-panel.ppm");
    const auto [Top, Bottom] = CwPictureRows(First, Wd, VR);
    return Top > VR.Top + 10 && Bottom < VR.Bottom - 10;
  })) << "no picture between bars in the viewer's rectangle " << VR.Top << ".." << VR.Bottom << " rows "
       << CwPictureRows(First, Wd, VR).first << ".." << CwPictureRows(First, Wd, VR).second;
  const auto [Top, Bottom] = CwPictureRows(First, Wd, VR);
  ASSERT_GT(Top, 0);
  EXPECT_NEAR(Top - VR.Top, VR.Bottom - 1 - Bottom, 3) << "picture " << Top << ".." << Bottom << " in " << VR.Top
                                                        << ".." << VR.Bottom;
  const TRect Picture{VR.Left + 20, Top + 4, VR.Right - 20, Bottom - 4};
  EXPECT_GT(CwColourCount(First, Wd, Picture), 20u) << "the clip's frame is not shown";
  const uint64_t Still = CwAreaSum(First, Wd, Picture);

  // Space (its key press) plays; the picture moves on; Space pauses again.
  // Playing, the preview's frame loop runs inside the pump round that
  // started it and handles the window's events itself until it pauses: the
  // script below runs inside that loop.
  W->GetFileListView()->SetFocus();
  bool Played = false;
  uint64_t Moving = Still;
  int32_t At = -1;
  bool Started = false;
  sdltest::TModalScript Script;
  Script.Steps.push_back([&] {
    Started = Started || !P->GetPaused();
    if (P->GetPaused() || P->CurrentPos < 300) return false;
    Played = true;
    int32_t CW = 0, CH = 0;
    Moving = CwAreaSum(Capture(CW, CH, "converter-window-playing.ppm"), CW, Picture);
    PushSpace();
    return true;
  });
  Script.Start();
  PushSpace();
  // Bounded: the clip's end pauses the loop in any case, and a pause without
  // the script's Space is a failure at once.
  ASSERT_TRUE(PumpUntil([&] { return Started && P->GetPaused(); })) << "Space did not play";
  ASSERT_TRUE(Script.Done()) << "the clip played to its end at " << P->CurrentPos << " before Space paused it";
  TSDLApplication::OnSDLEvent = nullptr;
  sdltest::TModalScript::Active = nullptr;
  EXPECT_TRUE(Played);
  EXPECT_NE(Moving, Still) << "the picture did not change while playing";
  At = P->CurrentPos;
  EXPECT_LT(At, P->GetLength()) << "paused by the end, not by Space";
  // The pump comes back while paused, and the position holds.
  sdltest::PumpSDL(10);
  EXPECT_EQ(P->CurrentPos, At);
  EXPECT_EQ(P->PlayButton->BtnIndex, CJXGLYPH_PLAY);

  // Another focused clip replaces the picture's file; removing every file
  // leaves the panel disabled.
  W->GetFileListView()->SetItemIndex(1);
  ASSERT_TRUE(PumpUntil([&] { return P->IsInited() && P->CurrentPos == 0 && P->GetPaused(); }));
  TByteString Project;
  ASSERT_TRUE(P->SampleProject->SaveToValueString(Project));
  EXPECT_NE(Project.View().find("b.mp4"), std::string_view::npos);
  W->GetFileListView()->SelectAll();
  W->DoDeleteSelectedFiles();
  sdltest::PumpSDL(3);
  EXPECT_FALSE(P->GetEnabled());
  EXPECT_FALSE(P->Viewer->GetVisible());
}

// Space pressed while the focused clip's first slides are still on their way
// to the preview: the play loop starts in the round that delivers them, ahead
// of them, and must take them in itself; the clip then plays from its start.
// The new clip's slide loader is held while Space is handled and let go
// before the round performs what was posted, so the order is certain.
TEST_F(ConverterWindowFixture, SpaceBeforeTheClipsFirstSlidesArrivePlaysOnceTheyCome) {
  // The second clip plays: ten seconds, so that late position reports on a
  // loaded machine still find it playing.
  Open({CwClip("a.mp4"), CwClip("ten-seconds.mp4", 10)});
  TJXViewerPanel* P = W->ViewerPanel();
  ASSERT_NE(P, nullptr);
  const auto Engine = [&] { return P->Viewer->GetEngine(); };
  ASSERT_TRUE(PumpUntil([&] {
    TKivEngine* E = Engine();
    return P->IsInited() && P->GetLength() > 0 && E && E->GetDrawn() && E->ReadyPreload();
  }, "the first clip's picture"));
  W->GetFileListView()->SetFocus();
  TKivSlideLoader* const First = Engine()->GetSlideLoader();
  TKivSlideLoader* L = nullptr;
  bool SlidesAwaited = false, BehindSpace = false, Played = false;
  int32_t Boxed = 0;
  struct TLetGo {
    TKivSlideLoader** L;
    ~TLetGo() {
      if (*L) (*L)->Unlock();
    }
  } LetGo{&L};
  sdltest::TModalScript Script;
  // The second clip is focused; its loader is held before it hands over its
  // first slides. Then Space.
  Script.Steps.push_back([&] {
    if (W->GetFileListView()->GetItemIndex() != 1) W->GetFileListView()->SetItemIndex(1);
    TKivSlideLoader* New = Engine()->GetSlideLoader();
    if (!New || New == First) return false;
    New->Lock();
    L = New;
    SlidesAwaited = L->GetCache()->Count == 0 && TSlidesCache::GetCount(Engine()->GetSlides()) == 0;
    Boxed = L->PostBox()->RefCount();
    PushSpace();
    return true;
  });
  // Space is handled (its play waits in the round's posts): the loader goes
  // on, and its slides are posted behind the play.
  Script.Steps.push_back([&] {
    if (P->GetPaused()) return false;
    TKivSlideLoader* Held = std::exchange(L, nullptr);
    Held->Unlock();
    // A message on its way holds the loader's post box.
    const testwait::TDeadline Limit;
    while (Held->PostBox()->RefCount() == Boxed && !Limit.Passed()) SDL_Delay(1);
    BehindSpace = Held->PostBox()->RefCount() > Boxed && TSlidesCache::GetCount(Engine()->GetSlides()) == 0;
    return true;
  });
  // Playing, the clip moves on; Space pauses it (past the hang guard too,
  // so that a preview standing still fails the case instead of hanging it).
  std::optional<testwait::TDeadline> Limit;
  Script.Steps.push_back([&] {
    if (!Limit) Limit.emplace();
    Played = !P->GetPaused() && P->CurrentPos >= 300;
    if (!Played && !Limit->Passed()) return false;
    PushSpace();
    return true;
  });
  Script.Start();
  ASSERT_TRUE(PumpUntil([&] { return Script.Done() && P->GetPaused(); }, "Space played and paused the clip"))
      << "steps done: " << Script.Next;
  TSDLApplication::OnSDLEvent = nullptr;
  sdltest::TModalScript::Active = nullptr;
  EXPECT_TRUE(SlidesAwaited) << "the second clip's slides came before the loader was held";
  EXPECT_TRUE(BehindSpace) << "the second clip's slides were not posted behind Space's play";
  EXPECT_TRUE(Played) << "the preview stood at " << P->CurrentPos << " ms with "
                      << TSlidesCache::GetCount(Engine()->GetSlides()) << " slides";
}

TEST_F(ConverterWindowFixture, FileInfoAndAudioExtractionActOnTheFocusedFile) {
  // The shipped presets: the extraction builds its project with one.
  std::filesystem::copy(std::string(TestDataDir()) + "/../../resources/PresetList", Resources() + "/PresetList",
                        std::filesystem::copy_options::recursive);
  Open({CwClip("a.mp4"), CwSoundClip("tone.mp4")});
  W->GetFileListView()->DeselectAll();
  W->GetFileListView()->SetSelected(1, true);
  W->GetFileListView()->SetItemIndex(1);
  sdltest::PumpSDL(2);
  // The dialog shows the file it describes; it is closed with Escape.
  String Shown;
  const auto InfoShown = [&](SDL_Window* D, TFrameControl* Root) {
    auto* Info = appwindowstest::FindDialogControl<TKivFileInfo>(Root);
    if (!Info) return false;
    Shown = Info->FileName;
    appwindowstest::CaptureDialogWindow(D, "converter-window-file-info.ppm");
    sdltest::PushKey(D, SDL_SCANCODE_ESCAPE);
    return true;
  };
  ASSERT_TRUE(RunAction(actFileInfo, InfoShown)) << "File > Info showed no dialog";
  EXPECT_EQ(Shown, CwStr(CwSoundClip("tone.mp4")));

  // The audio of the focused file: the format question comes; cancelled,
  // nothing is written.
  ASSERT_TRUE(RunAction(actFileExtractAudio, &CwCloseDialogOf<TFrameAudioExport>));
  ASSERT_NE(W->GetAudioExport(), nullptr);
  EXPECT_FALSE(W->GetAudioExport()->IsBusy());

  // A file without sound: the box says there is none to save, and no format
  // question comes.
  W->GetFileListView()->DeselectAll();
  W->GetFileListView()->SetSelected(0, true);
  W->GetFileListView()->SetItemIndex(0);
  sdltest::PumpSDL(2);
  String NoSound;
  ASSERT_TRUE(RunAction(actFileExtractAudio, [&](SDL_Window* D, TFrameControl* Root) {
    auto* Box = appwindowstest::FindDialogControl<TFrameMessageBox>(Root);
    if (!Box) return false;
    for (TFrameCaption* C : Box->Captions) NoSound += C->GetText();
    sdltest::PushKey(D, SDL_SCANCODE_ESCAPE);
    return true;
  })) << "no message for a file without sound";
  EXPECT_EQ(NoSound, u"The file has no sound to save.");
  EXPECT_FALSE(W->GetAudioExport()->IsBusy());

  // The context menu's twin asks about the file it was opened for.
  EXPECT_TRUE(W->DoShowFilePopup(0, nullptr));
  sdltest::PumpSDL(2);
  dynamic_cast<TDrawnMenuServices*>(W->FormServices->GetMenu())->CloseMenus();
  ASSERT_TRUE(RunAction(actPopupInfo, InfoShown));
  EXPECT_EQ(Shown, CwStr(CwClip("a.mp4")));

  // A listed file that is gone: the extraction says so.
  const std::string Gone = Tmp.SysPath() + "/gone.mp4";
  std::filesystem::copy_file(CwClip("a.mp4"), Gone);
  auto L = MakeRef<TStringList>();
  L->Add(CwStr(Gone));
  W->AddNewFilesEx(L.Get());
  std::filesystem::remove(Gone);
  W->GetFileListView()->DeselectAll();
  W->GetFileListView()->SetSelected(2, true);
  W->GetFileListView()->SetItemIndex(2);
  sdltest::PumpSDL(2);
  String Said;
  ASSERT_TRUE(RunAction(actFileExtractAudio, [&](SDL_Window* D, TFrameControl* Root) {
    auto* Box = appwindowstest::FindDialogControl<TFrameMessageBox>(Root);
    if (!Box) return false;
    std::vector<String> Texts;
    CwShownTexts(Box, Texts);
    for (const String& T : Texts) Said += T + u"\n";
    sdltest::PushKey(D, SDL_SCANCODE_ESCAPE);
    return true;
  })) << "no message for a file that is gone";
  EXPECT_NE(Said.find(u"gone.mp4"), String::npos) << CwSys(Said);
  EXPECT_FALSE(W->GetAudioExport()->IsBusy());

  // Two selected: information and extraction are off.
  W->GetFileListView()->SelectAll();
  sdltest::PumpSDL(2);
  EXPECT_FALSE(W->GetActions()->GetAction(actFileInfo)->Update());
  EXPECT_FALSE(W->GetActions()->GetAction(actFileExtractAudio)->Update());
}

TEST_F(ConverterWindowFixture, HelpAboutOpensTheAboutBox) {
  Open();
  EXPECT_TRUE(RunAction(actHelpAbout, &CwCloseDialogOf<TKivAboutFrame>));
}

// The language file the program ships: the window's texts instead of the
// keys and the "?" marks of missing ones.
TEST_F(ConverterWindowFixture, TheShippedEnglishFileCaptionsTheWindowAndItsMenus) {
  ResourcesDirOverride = CwStr(std::string(TestDataDir()) + "/../../resources");
  FreeProg();
  Prog();
  ASSERT_GE(Prog()->Languages->IndexOf(u"English"), 0);
  Open({CwClip("a.mp4"), CwClip("b.mp4")});
  EXPECT_EQ(W->FormServices->GetCaption(), u"KIV Reelmill");
  EXPECT_EQ(W->GetActions()->GetAction(actFile)->GetCaption(), u"File");
  EXPECT_EQ(W->GetActions()->GetAction(actHelp)->GetCaption(), u"Help");
  EXPECT_EQ(W->GetActions()->GetAction(actFileInfo)->GetCaption(), u"File Information...");
  EXPECT_EQ(W->GetTopBar()->ResolutionCaption->GetText(), u"Resolution:");
  EXPECT_EQ(Status(u"Status_SelectCount"), u"File 1 of 2");
  std::vector<String> Texts;
  CwShownTexts(W->FormServices->Root, Texts);
  bool SawFile = false;
  for (const String& T : Texts) {
    EXPECT_TRUE(T.empty() || (T.front() != u'?' && T.back() != u'?')) << CwSys(T);
    EXPECT_EQ(T.find(u"Menu_"), String::npos) << CwSys(T);
    SawFile = SawFile || T == u"File";
  }
  EXPECT_TRUE(SawFile) << "the menu bar shows no \"File\"";
  int32_t Wd = 0, Ht = 0;
  Capture(Wd, Ht, "converter-window-english.ppm");
}

// ---- Convert and task editing ------------------------------------------------------

// The program's stand-in for what the window starts: a script that writes
// its arguments, one a line, next to itself.
std::string CwSelfScript;
String CwSelfExecutable() { return CwStr(CwSelfScript); }

std::string CwArgvFile() { return CwSelfScript + ".argv"; }

// The shipped presets and encoder setting files in the scratch resources.
void CwCopyShippedResources(const std::string& Resources) {
  const std::filesystem::path Shipped = std::filesystem::path(TestDataDir()) / "../../resources";
  std::filesystem::copy(Shipped / "PresetList", Resources + "/PresetList",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  for (const char* F : {"encoder-hd.ini", "encoder-av1.ini"})
    std::filesystem::copy_file(Shipped / F, Resources + "/" + F, std::filesystem::copy_options::overwrite_existing);
}

// The task folders under the data folder's task list.
std::vector<std::string> CwTaskFolders(const std::string& DataFolder) {
  std::vector<std::string> R;
  std::error_code Ec;
  for (const auto& E : std::filesystem::directory_iterator(DataFolder + "/TaksList", Ec))
    if (E.is_directory()) R.push_back(E.path().string());
  return R;
}

struct ConverterConvertFixture : ConverterWindowFixture {
  decltype(SelfExecutable) SavedSelf = nullptr;

  static void SetUpTestSuite() {
    ConverterWindowFixture::SetUpTestSuite();
    // What the first Convert of the process keeps for the process's life
    // (the message boxes' icons, the drop-down and link looks of the
    // encoder options) is made now: a Convert whose options are cancelled.
    TRefObject::Free(GetDlgIcon(dit_Error).Image);
    TRefObject::Free(GetDlgIcon(dit_Information).Image);
    ConverterConvertFixture Warm;
    Warm.SetUp();
    Warm.Open({CwClip("a.mp4")});
    sdltest::TModalScript Script;
    Script.Steps.push_back([&] {
      SDL_Window* D = appwindowstest::NewestDialogWindow(sdltest::FormWindowID(Warm.W->FormServices));
      auto* Dlg = appwindowstest::FindDialogControl<TKivEncoderOptionsFrame>(appwindowstest::DialogRootOf(D));
      if (!Dlg) return false;
      appwindowstest::ClickDialogControl(D, Dlg->BtnCancel);
      return true;
    });
    Warm.ClickConvert(Script);
    Warm.PumpUntil([&] { return Script.Done(); });
    Warm.TearDown();
    // And the message box of a task whose file is gone, over no window yet.
    ConverterConvertFixture WarmEdit;
    WarmEdit.SetUp();
    String Said;
    WarmEdit.OpenTask("{00000000-0000-4000-8000-000000000001}", Said);
    WarmEdit.TearDown();
  }
  void TestBody() override {}

  void SetUp() override {
    ConverterWindowFixture::SetUp();
    // The temporary root is the process's: it stays while tests come and go.
    setenv("XDG_CACHE_HOME", (CwClipFolder() + "/cache").c_str(), 1);
    CwCopyShippedResources(Resources());
    CwSelfScript = Tmp.SysPath() + "/self.sh";
    CwWriteFile(CwSelfScript, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.argv\"\n");
    std::filesystem::permissions(CwSelfScript, std::filesystem::perms::owner_all);
    SavedSelf = SelfExecutable;
    SelfExecutable = &CwSelfExecutable;
  }
  void TearDown() override {
    SelfExecutable = SavedSelf;
    ConverterWindowFixture::TearDown();
  }

  // Writes the task Id (mode 0, the clip a.mp4 and a file that is gone) and
  // opens the window on it, answering the message about the gone file.
  bool OpenTask(const std::string& Id, String& Said, const std::string& Aspect = "Auto") {
    CwWriteFile(DataFolder() + "/TaksList/" + Id + "/TaskData",
                "GUID=" + Id + "\r\nPresetName=Main\r\nPresetMode=0\r\nGlobalAspect=" + Aspect + "\r\nitem1=" +
                    CwClip("a.mp4") + "\r\nitem2=" + Tmp.SysPath() + "/gone.mp4\r\n[file1]\r\n[file2]\r\n");
    sdltest::TModalScript Script;
    Script.Steps.push_back([&] {
      SDL_Window* D = appwindowstest::NewestDialogWindow(0);
      auto* Box = appwindowstest::FindDialogControl<TFrameMessageBox>(appwindowstest::DialogRootOf(D));
      if (!Box || Box->Captions.empty()) return false;
      for (TFrameCaption* C : Box->Captions) Said += C->GetText();
      appwindowstest::ClickDialogControl(D, Box->GetBtn(0));
      return true;
    });
    Script.Start();
    W = ShowConverterWindow(CwStr(Id), nullptr);
    sdltest::PumpSDL(6);
    return W != nullptr && Script.Done();
  }

  // Clicks Convert on the bottom bar with Steps run in the dialogs it opens.
  void ClickConvert(sdltest::TModalScript& Script) {
    TFrameControl* B = W->GetBottomBar()->FindItem(u"BtnConvert");
    ASSERT_NE(B, nullptr);
    ASSERT_TRUE(B->GetEnabled());
    Script.Start();
    const TPoint P = CwCenter(W, B);
    sdltest::PushMotion(CwWindow(W), P.X, P.Y);
    sdltest::PushClick(CwWindow(W), P.X, P.Y);
  }

  // A step that confirms the encoder options dialog with OK.
  std::function<bool()> ConfirmEncoderOptions(bool& Seen) {
    return [this, &Seen] {
      SDL_Window* D = appwindowstest::NewestDialogWindow(sdltest::FormWindowID(W->FormServices));
      auto* Dlg = appwindowstest::FindDialogControl<TKivEncoderOptionsFrame>(appwindowstest::DialogRootOf(D));
      if (!Dlg) return false;
      Seen = true;
      appwindowstest::ClickDialogControl(D, Dlg->BtnOk);
      return true;
    };
  }
};

TEST_F(ConverterConvertFixture, ConvertWritesTheTaskAndStartsTheTaskList) {
  const std::string A = Tmp.SysPath() + "/in1/a.mp4", B = Tmp.SysPath() + "/in2/a.mp4";
  std::filesystem::create_directories(Tmp.SysPath() + "/in1");
  std::filesystem::create_directories(Tmp.SysPath() + "/in2");
  std::filesystem::copy_file(CwClip("a.mp4"), A);
  std::filesystem::copy_file(CwClip("a.mp4"), B);
  // The first name is taken in the output folder: Convert numbers past it.
  CwWriteFile(Tmp.SysPath() + "/in1/a.converted.mp4", "old");
  Open({A, B});
  TMainFrame* Window = W;
  bool DialogSeen = false;
  sdltest::TModalScript Script;
  Script.Steps.push_back(ConfirmEncoderOptions(DialogSeen));
  ClickConvert(Script);
  // The task list is started and the window closes itself half a second later.
  ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(CwArgvFile()) && GetConverterWindow() != Window; }));
  W = nullptr;
  EXPECT_TRUE(DialogSeen);
  EXPECT_EQ(CwReadFile(CwArgvFile()), "-TaskListMode\n");
  const std::vector<std::string> Tasks = CwTaskFolders(DataFolder());
  ASSERT_EQ(Tasks.size(), 1u);
  const std::string Id = std::filesystem::path(Tasks[0]).filename().string();
  EXPECT_EQ(Id.size(), 38u);
  // "src.kiv" went when the dialog closed.
  EXPECT_FALSE(std::filesystem::exists(Tasks[0] + "/src.kiv"));
  const std::string Text = CwReadFile(Tasks[0] + "/TaskData");
  // The file-level keys byte for byte; the encoder string's own fields below.
  const size_t ParamsAt = Text.find("Params=");
  ASSERT_NE(ParamsAt, std::string::npos) << Text;
  const size_t ParamsEnd = Text.find("\r\n", ParamsAt);
  const std::string Params = Text.substr(ParamsAt + 7, ParamsEnd - ParamsAt - 7);
  auto Preset = MakeRef<TIniFile>();
  const std::string Head = "\xEF\xBB\xBFGUID=" + Id + "\r\nPresetName=Main\r\nPresetMode=1\r\nGlobalAspect=Auto\r\nitem1=" + A +
                           "\r\nitem2=" + B + "\r\nParams=" + Params + "\r\noutput1=" + Tmp.SysPath() +
                           "/in1/a.converted2.mp4\r\ntime1=1001\r\noutput2=" + Tmp.SysPath() +
                           "/in1/a.converted3.mp4\r\ntime2=1001\r\n[file1]\r\n";
  EXPECT_EQ(Text.substr(0, Head.size()), Head);
  EXPECT_NE(Text.find("\r\n[file2]\r\n"), std::string::npos);
  // The string: the task's project, the HD type, the output folder.
  std::vector<std::string> Fields;
  std::stringstream PS(Params);
  for (std::string F; std::getline(PS, F, '|');) Fields.push_back(F);
  ASSERT_GE(Fields.size(), 21u) << Params;
  EXPECT_EQ(Fields[0], Tasks[0] + "/src.kiv");
  EXPECT_EQ(Fields[1], "0");
  EXPECT_EQ(Fields[2], Tmp.SysPath() + "/in1/");
  // The dialog's choices were saved for the next time.
  const std::string Settings = CwReadFile(DataFolder() + "/EncoderSettings.ini");
  EXPECT_NE(Settings.find("[EncoderOptions_HD]"), std::string::npos);
}

TEST_F(ConverterConvertFixture, FailedConvertSaysWhyAndTheWindowStays) {
  // The remembered choices cannot be saved where a folder takes their name.
  std::filesystem::create_directories(DataFolder() + "/EncoderSettings.ini");
  Open({CwClip("a.mp4")});
  bool DialogSeen = false;
  String Said;
  sdltest::TModalScript Script;
  Script.Steps.push_back(ConfirmEncoderOptions(DialogSeen));
  Script.Steps.push_back([&] {
    SDL_Window* D = appwindowstest::NewestDialogWindow(sdltest::FormWindowID(W->FormServices));
    auto* Box = appwindowstest::FindDialogControl<TFrameMessageBox>(appwindowstest::DialogRootOf(D));
    if (!Box || Box->Captions.empty()) return false;
    for (TFrameCaption* C : Box->Captions) Said += C->GetText();
    appwindowstest::ClickDialogControl(D, Box->GetBtn(0));
    return true;
  });
  ClickConvert(Script);
  ASSERT_TRUE(PumpUntil([&] { return Script.Done(); }));
  // More than the close delay later the window is still there.
  PumpFor(800);
  EXPECT_TRUE(DialogSeen);
  EXPECT_NE(Said.find(u"EncoderSettings.ini"), String::npos) << WideStringToUTF8(Said);
  EXPECT_EQ(GetConverterWindow(), W);
  EXPECT_FALSE(std::filesystem::exists(CwArgvFile()));
  // Nothing of the attempt is left.
  EXPECT_TRUE(CwTaskFolders(DataFolder()).empty());
}

// What holds an engine from playing, for a case's failure: its pause, its
// slides and whether they are loaded, its music's readiness and clock (what
// the main thread may read of it).
std::string CwEngineState(TKivEngine& E) {
  std::ostringstream S;
  S << (E.GetPaused() ? "paused" : "running") << (E.GetActive() ? " active" : " inactive")
    << (E.ReadyPreload() ? " preloaded" : " loading") << ", slides " << (E.GetSlides() ? E.GetSlides()->GetCount() : -1)
    << ", stop at " << E.GetStopInfo().StopTime;
  if (TKivMusicPlayer* M = E.GetMusicPlayer())
    S << ", music ready " << M->Ready.load() << " enable asked " << M->EnabledRequest << " at " << M->GetCurTime()
      << " barrier " << M->Barrier.load();
  else
    S << ", no music";
  return S.str();
}

// Plays the preview of one clip and clicks Convert once it has played to
// Near ms before the clip's end (or ended); checks that the preview stands
// still where it stopped while the options are asked, also when a new
// preview is built meanwhile, and after Cancel.
void CwConvertWhilePlaying(ConverterConvertFixture& F, int32_t Near) {
  TMainFrame*& W = F.W;
  F.Open({CwClip("a.mp4")});
  TJXViewerPanel* P = W->ViewerPanel();
  ASSERT_NE(P, nullptr);
  // The preview, built in the background, opens paused.
  ASSERT_TRUE(F.PumpUntil([&] { return W->GetPreviewsShown() >= 1; }, "the first preview shown"));
  ASSERT_TRUE(F.PumpUntil([&] { return P->IsInited() && P->GetLength() > 0 && P->GetPaused(); }));
  W->GetFileListView()->SetFocus();
  TFrameControl* Convert = W->GetBottomBar()->FindItem(u"BtnConvert");
  ASSERT_NE(Convert, nullptr);
  bool Played = false, PausedInDialog = false, HeldInDialog = false, RebuiltPaused = false;
  int32_t AtDialog = -1, ShownBefore = 0;
  std::optional<testwait::TDeadline> Rebuilt;
  SDL_Window* DlgWin = nullptr;
  TKivEncoderOptionsFrame* Dlg = nullptr;
  sdltest::TModalScript Script;
  // Space plays; the preview's frame loop runs the steps while it plays.
  // Playing (or ended by the end), Convert is clicked.
  int32_t SeenPos = -1, SeenLength = -1, Rounds = 0;
  bool SeenPaused = false;
  std::string SeenEngine;
  Script.Steps.push_back([&] {
    ++Rounds;
    SeenPos = P->CurrentPos;
    SeenLength = P->GetLength();
    SeenPaused = P->GetPaused();
    if (TKivEngine* E = P->Viewer ? P->Viewer->GetEngine() : nullptr)
      SeenEngine = CwEngineState(*E);
    if (!P->GetPaused()) Played = true;
    if (!Played || (!P->GetPaused() && P->CurrentPos < P->GetLength() - Near)) return false;
    const TPoint C = CwCenter(W, Convert);
    sdltest::PushMotion(CwWindow(W), C.X, C.Y);
    sdltest::PushClick(CwWindow(W), C.X, C.Y);
    return true;
  });
  // The options are asked: the preview stands still. A change asks for a
  // new preview meanwhile.
  Script.Steps.push_back([&] {
    DlgWin = appwindowstest::NewestDialogWindow(sdltest::FormWindowID(W->FormServices));
    Dlg = appwindowstest::FindDialogControl<TKivEncoderOptionsFrame>(appwindowstest::DialogRootOf(DlgWin));
    if (!Dlg) return false;
    PausedInDialog = P->GetPaused();
    AtDialog = P->CurrentPos;
    ShownBefore = W->GetPreviewsShown();
    W->DoAfterChange(W->GetCurrentPreset(), false);
    Rebuilt.emplace();
    return true;
  });
  // The new preview opens paused, still behind the dialog; then Cancel.
  Script.Steps.push_back([&] {
    // Past the hang guard the dialog is closed all the same: the case fails
    // below instead of hanging in the dialog.
    if (W->GetPreviewsShown() == ShownBefore && !Rebuilt->Passed()) return false;
    RebuiltPaused = W->GetPreviewsShown() > ShownBefore && P->GetPaused();
    HeldInDialog = P->GetPaused() && P->CurrentPos == AtDialog;
    appwindowstest::ClickDialogControl(DlgWin, Dlg->BtnCancel);
    return true;
  });
  Script.Start();
  F.PushSpace();
  ASSERT_TRUE(F.PumpUntil([&] { return Script.Done(); }, "the options dialog's steps"))
      << "steps done: " << Script.Next << ", the first step's last look after " << Rounds << " rounds: played "
      << Played << ", paused " << SeenPaused << " at " << SeenPos << " of " << SeenLength << " ms, its engine " << SeenEngine << "; the window "
      << (GetConverterWindow() == W ? "stays" : "went");
  TSDLApplication::OnSDLEvent = nullptr;
  sdltest::TModalScript::Active = nullptr;
  EXPECT_TRUE(Played);
  EXPECT_TRUE(PausedInDialog) << "the preview played on behind the options";
  EXPECT_TRUE(RebuiltPaused) << "the preview built while the options were asked did not come or did not open paused";
  EXPECT_TRUE(HeldInDialog) << "the preview moved from " << AtDialog << " ms to " << P->CurrentPos
                            << " ms behind the options";
  // Cancelled: the window stays, and so does the pause.
  EXPECT_EQ(GetConverterWindow(), W);
  const int32_t After = P->CurrentPos;
  sdltest::PumpSDL(10);
  EXPECT_TRUE(P->GetPaused());
  EXPECT_EQ(P->CurrentPos, After);
}

TEST_F(ConverterConvertFixture, ConvertPausesThePreviewWhileTheOptionsAreAsked) {
  // At once: the click comes while the clip plays.
  CwConvertWhilePlaying(*this, INT32_MAX / 2);
}

TEST_F(ConverterConvertFixture, ConvertAsThePreviewEndsHoldsItWhereItStopped) {
  // Within a few frames of the clip's end, as a slow machine gets there:
  // the end comes about with the click, its report after the dialog shows.
  CwConvertWhilePlaying(*this, 60);
}

TEST_F(ConverterConvertFixture, TaskEditLoadsTheTaskAndItsMode) {
  const std::string Id = "{0F6A3C2E-5B7D-4E8F-9A1B-2C3D4E5F6A7B}";
  String Said;
  ASSERT_TRUE(OpenTask(Id, Said));
  // The missing file is dropped with the message; the mode shows in the box.
  EXPECT_EQ(Said, u"?TaskFilesRemoved?");
  EXPECT_EQ(CwListed(W), (std::vector<std::string>{"a.mp4"}));
  EXPECT_TRUE(W->IsTaskEdit());
  EXPECT_EQ(W->GetBuilderMode(), bmAll2One);
  EXPECT_TRUE(W->GetTopBar()->CheckBoxUnit->GetChecked());
}

// The editor of a task shows the resolution the task's top bar gave (a listed
// size, a custom one, Auto) and Convert writes it back unchanged.
TEST_F(ConverterConvertFixture, TaskEditShowsAndKeepsTheTasksResolution) {
  const struct {
    const char* Aspect;
    bool Custom;
    const char* Width;
    const char* Height;
  } Cases[] = {{"800x600", false, "", ""}, {"640x360", true, "640", "360"}, {"Auto", false, "", ""}};
  bool First = true;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Aspect);
    // Each row in a data folder and an application of its own.
    if (!std::exchange(First, false)) {
      TearDown();
      SetUp();
    }
    const std::string Id = "{0F6A3C2E-5B7D-4E8F-9A1B-2C3D4E5F6A7B}";
    String Said;
    ASSERT_TRUE(OpenTask(Id, Said, C.Aspect));
    EXPECT_EQ(CwSys(W->GetGlobalResolution()), C.Aspect);
    EXPECT_EQ(W->GetGlobalAspectValue() == u"Custom", C.Custom);
    EXPECT_EQ(W->GetTopBar()->GlobalWidth->GetVisible(), C.Custom);
    if (C.Custom) {
      EXPECT_EQ(CwSys(W->GetTopBar()->GlobalWidth->GetText()), C.Width);
      EXPECT_EQ(CwSys(W->GetTopBar()->GlobalHeight->GetText()), C.Height);
    }
    TMainFrame* Window = W;
    bool DialogSeen = false;
    sdltest::TModalScript Script;
    Script.Steps.push_back(ConfirmEncoderOptions(DialogSeen));
    ClickConvert(Script);
    ASSERT_TRUE(PumpUntil([&] { return GetConverterWindow() != Window; }));
    W = nullptr;
    EXPECT_TRUE(DialogSeen);
    const std::string Text = CwReadFile(DataFolder() + "/TaksList/" + Id + "/TaskData");
    EXPECT_NE(Text.find("\r\nGlobalAspect=" + std::string(C.Aspect) + "\r\n"), std::string::npos) << Text;
  }
}

// Starts the program itself with Args in a window of the display, its data
// and cache folders in Tmp and its form dump in Dump; the child's id.
pid_t CwStartProgram(const TTempFolder& Tmp, const std::string& Dump, std::vector<std::string> Args) {
  const auto Env = EnvironmentWith({{"XDG_DATA_HOME", Tmp.SysPath() + "/data"},
                                    {"XDG_CACHE_HOME", Tmp.SysPath() + "/cache"},
                                    {"VC_HEADLESS", "0"},
                                    {"VC_FORM_DUMP", Dump},
                                    {"SDL_VIDEODRIVER", "x11"},
                                    {"LIBGL_ALWAYS_SOFTWARE", "1"}});
  std::vector<std::string> EnvText;
  for (const auto& [K, V] : Env) EnvText.push_back(K + "=" + V);
  std::vector<char*> Envp, Argv;
  for (auto& S : EnvText) Envp.push_back(S.data());
  Envp.push_back(nullptr);
  std::string Prog = VC_PROGRAM;
  Argv.push_back(Prog.data());
  for (auto& A : Args) Argv.push_back(A.data());
  Argv.push_back(nullptr);
  const pid_t Pid = fork();
  if (Pid == 0) {
    execve(Prog.c_str(), Argv.data(), Envp.data());
    _exit(127);
  }
  return Pid;
}

// The program itself under the display: the files named on its command line
// are the window's items, as its dump describes them.
TEST(ConverterWindowProcess, ProgramShowsItsWindowWithTheNamedFiles) {
  TTempFolder Tmp;
  const std::string Dump = Tmp.SysPath() + "/dump";
  std::filesystem::create_directories(Dump);
  const std::string A = Tmp.SysPath() + "/a.mp4", B = Tmp.SysPath() + "/b.mp4";
  std::filesystem::copy_file(CwClip("a.mp4"), A);
  std::filesystem::copy_file(CwClip("b.mp4"), B);
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the window tests run under a display";
  const pid_t Pid = CwStartProgram(Tmp, Dump, {A, B});
  ASSERT_GE(Pid, 0);
  const std::string File = Dump + "/forms-" + std::to_string(Pid) + ".txt";
  std::string Text;
  EXPECT_TRUE(testwait::WaitFor(
      "the program's form dump naming both files",
      [&] {
        Text = CwReadFile(File);
        return Text.find(" \"a.mp4\" ") != std::string::npos && Text.find(" \"b.mp4\" ") != std::string::npos;
      },
      testwait::Nap(100)));
  kill(Pid, SIGTERM);
  int Status = 0;
  waitpid(Pid, &Status, 0);
  EXPECT_EQ(Text.rfind("form ", 0), 0u) << Text;
  // The form's line ends with whether the window has the keyboard focus.
  const std::string FormLine = Text.substr(0, Text.find('\n'));
  EXPECT_TRUE(std::regex_match(FormLine, std::regex(R"(form \d+ ".*" -?\d+,-?\d+,\d+,\d+ active=[01])"))) << FormLine;
  // The thumbnails are named by their paths and captioned with the names.
  EXPECT_NE(Text.find("\"" + A + "\""), std::string::npos) << Text;
  EXPECT_NE(Text.find("\"" + B + "\""), std::string::npos) << Text;
  EXPECT_NE(Text.find(" \"a.mp4\" "), std::string::npos) << Text;
  EXPECT_NE(Text.find(" \"b.mp4\" "), std::string::npos) << Text;
  EXPECT_NE(Text.find("\"BtnAddFile\""), std::string::npos) << Text;
}

// The program itself with "-TaskEdit": the task's file and mode in the
// window, and the task's marker held while the window edits it.
TEST(ConverterWindowProcess, TaskEditShowsTheTaskAndHoldsItsMarker) {
  TTempFolder Tmp;
  const std::string Dump = Tmp.SysPath() + "/dump";
  std::filesystem::create_directories(Dump);
  const std::string A = Tmp.SysPath() + "/a.mp4";
  std::filesystem::copy_file(CwClip("a.mp4"), A);
  const std::string Id = "{6B1E2D3C-4A5F-4B6E-8C7D-9E0F1A2B3C4D}";
  const std::string Task = Tmp.SysPath() + "/data/videoconverter/Versions/1.0/TaksList/" + Id;
  CwWriteFile(Task + "/TaskData", "GUID=" + Id + "\r\nPresetName=Main\r\nPresetMode=0\r\nitem1=" + A + "\r\n[file1]\r\n");
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the window tests run under a display";
  const pid_t Pid = CwStartProgram(Tmp, Dump, {"-TaskEdit", Id});
  ASSERT_GE(Pid, 0);
  const std::string File = Dump + "/forms-" + std::to_string(Pid) + ".txt";
  std::string Text;
  EXPECT_TRUE(testwait::WaitFor(
      "the program's form dump naming the task's file",
      [&] {
        Text = CwReadFile(File);
        return Text.find(" \"a.mp4\" ") != std::string::npos;
      },
      testwait::Nap(100)));
  const bool HeldWhileEditing = IsMarkerHeld(CwStr(Task + "/TaskEdit"));
  kill(Pid, SIGTERM);
  int Status = 0;
  waitpid(Pid, &Status, 0);
  EXPECT_NE(Text.find("\"" + A + "\""), std::string::npos) << Text;
  EXPECT_TRUE(HeldWhileEditing);
  EXPECT_FALSE(IsMarkerHeld(CwStr(Task + "/TaskEdit")));
  // Mode 0: the one-output box is ticked.
  const size_t Box = Text.find("\"CheckBoxUnit\"");
  ASSERT_NE(Box, std::string::npos) << Text;
  const std::string Line = Text.substr(Box, Text.find('\n', Box) - Box);
  EXPECT_NE(Line.find("checked=1"), std::string::npos) << Line;
}

}  // namespace
