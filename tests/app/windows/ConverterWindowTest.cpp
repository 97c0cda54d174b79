// The converter window in a real window on the test display, made by its
// mode hook over scratch data folders and driven by SDL events through the
// platform's pump: the layout and the status bar of the files named at
// start, files added through the open dialog and removed with Delete and
// Backspace, files dropped from other programs, the context menu, the
// settings file, the user's shortcuts, a language switch and the custom
// resolution across a resize. A last case starts the program itself and
// reads the windows it describes in its dump file.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "DialogWindowFixture.h"
#include "TestPaths.h"
#include "SDLInputSupport.h"
#include "StyledWindowTestSupport.h"
#include "TempFolder.h"
#include "app/core/AppFolders.h"
#include "app/core/MarkerFile.h"
#include "app/core/ProgramData.h"
#include "app/convert/EncoderOptionsFrame.h"
#include "app/windows/AspectList.h"
#include "app/windows/ConverterWindow.h"
#include "app/windows/JXActions.h"
#include "app/windows/JXBottomToolPanel.h"
#include "app/windows/MainFrame.h"
#include "app/windows/TopToolPanel.h"
#include "base/ProcessStart.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "ini/IniFile.h"
#include "media/ffmpeg/FFmpegStartup.h"
#include "media/sources/FrameSourceStartup.h"
#include "platform/formservices/DrawFormServices.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameCheckBox.h"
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
#include "toolkit/options/FrameOptionsList.h"
#include "toolkit/menus/ActionsSet.h"
#include "toolkit/menus/DrawnMenuServices.h"
#include "toolkit/services/FrameFormOpenDialog.h"
#include "toolkit/toolbars/ToolBarHelper.h"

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

std::string CwClip(const std::string& Name) {
  const std::string Path = CwClipFolder() + "/" + Name;
  if (!std::filesystem::exists(Path)) {
    const std::string Cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                            "testsrc=size=320x240:rate=30000/1001:duration=1 -pix_fmt yuv420p '" +
                            Path + "'";
    EXPECT_EQ(std::system(Cmd.c_str()), 0) << Cmd;
  }
  return Path;
}

// The open dialog's stand-in: confirms with the files the test names.
std::vector<std::string> CwDialogFiles;
int CwDialogRuns = 0;
class TCwOpenDialog : public TFrameFormOpenDialog {
public:
  using TFrameFormOpenDialog::TFrameFormOpenDialog;

protected:
  bool DoExecute(TFrameControl*) override {
    ++CwDialogRuns;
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
    TConverterPlatform P;
    P.ShowsWindows = [] { return true; };
    InstallConverterWindow(P);
    // What lives for the process is made before the first case counts its
    // objects: the probe of a clip, a window with its menus and a context
    // menu (the drawn popups' styles).
    TTempFolder Warm;
    setenv("XDG_DATA_HOME", Warm.SysPath().c_str(), 1);
    FreeProg();
    auto L = MakeRef<TStringList>();
    L->Add(CwStr(CwClip("a.mp4")));
    if (TMainFrame* W = ShowConverterWindow(String(), L.Get())) {
      sdltest::PumpSDL(6);
      W->DoShowFilePopup(0, nullptr);
      sdltest::PumpSDL(6);
      W->FormServices->CloseForm(true);
      sdltest::PumpSDL(4);
    }
    FreeProg();
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
  }

  std::string Data() const { return Tmp.SysPath() + "/data"; }
  std::string DataFolder() const { return Data() + "/videoconverter//Versions/1.0"; }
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

  // Pumps until Done or about two seconds passed.
  template <class F>
  bool PumpUntil(F Done) {
    for (int I = 0; I < 200; ++I) {
      if (Done()) return true;
      sdltest::PumpSDL(1);
    }
    return Done();
  }

  String Status(const char16_t* Id) { return W->GetBottomBar()->GetStatusText(Id); }
};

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

TEST_F(ConverterWindowFixture, OpenDialogAddsAndDeleteAndBackspaceRemove) {
  Open({CwClip("a.mp4")});
  CwDialogFiles = {CwClip("b.mp4"), CwClip("c.mp4")};
  TFrameControl* Add = W->GetBottomBar()->FindItem(u"BtnAddFile");
  const TPoint P = CwCenter(W, Add);
  sdltest::PushClick(CwWindow(W), P.X, P.Y);
  ASSERT_TRUE(PumpUntil([&] { return W->GetFiles()->GetCount() == 3; }));
  EXPECT_EQ(CwDialogRuns, 1);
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

  // A cancelled dialog changes nothing.
  CwDialogFiles.clear();
  sdltest::PushClick(CwWindow(W), P.X, P.Y);
  ASSERT_TRUE(PumpUntil([&] { return CwDialogRuns == 2; }));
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
  CwPushDrop(W, {Text, CwClip("c.mp4"), CwClip("d.mp4")});
  ASSERT_TRUE(PumpUntil([&] { return W->GetFiles()->GetCount() == 4; }));
  EXPECT_EQ(CwListed(W), (std::vector<std::string>{"a.mp4", "c.mp4", "d.mp4", "b.mp4"}));
  EXPECT_EQ(W->GetFileListView()->GetItemIndex(), 2);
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
  bool OpenTask(const std::string& Id, String& Said) {
    CwWriteFile(DataFolder() + "/TaksList/" + Id + "/TaskData",
                "GUID=" + Id + "\r\nPresetName=Main\r\nPresetMode=0\r\nGlobalAspect=Auto\r\nitem1=" +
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
  const uint32_t Start = SDL_GetTicks();
  while (SDL_GetTicks() - Start < 800) sdltest::PumpSDL(1);
  EXPECT_TRUE(DialogSeen);
  EXPECT_NE(Said.find(u"EncoderSettings.ini"), String::npos) << WideStringToUTF8(Said);
  EXPECT_EQ(GetConverterWindow(), W);
  EXPECT_FALSE(std::filesystem::exists(CwArgvFile()));
  // Nothing of the attempt is left.
  EXPECT_TRUE(CwTaskFolders(DataFolder()).empty());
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
  for (int I = 0; I < 600; ++I) {  // up to 60 s under the sanitizers on busy cores
    Text = CwReadFile(File);
    if (Text.find(" \"a\" ") != std::string::npos && Text.find(" \"b\" ") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(Pid, SIGTERM);
  int Status = 0;
  waitpid(Pid, &Status, 0);
  EXPECT_EQ(Text.rfind("form ", 0), 0u) << Text;
  // The thumbnails are named by their paths and captioned with the names.
  EXPECT_NE(Text.find("\"" + A + "\""), std::string::npos) << Text;
  EXPECT_NE(Text.find("\"" + B + "\""), std::string::npos) << Text;
  EXPECT_NE(Text.find(" \"a\" "), std::string::npos) << Text;
  EXPECT_NE(Text.find(" \"b\" "), std::string::npos) << Text;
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
  for (int I = 0; I < 600; ++I) {  // up to 60 s under the sanitizers on busy cores
    Text = CwReadFile(File);
    if (Text.find(" \"a\" ") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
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
