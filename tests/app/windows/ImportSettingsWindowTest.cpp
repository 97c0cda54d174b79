// The settings import's dialog under the test display: older version folders
// beside a new one are offered in version order, the choice starts on the
// newest, and OK or Cancel are clicked with X input (xdotool) on the real
// window; OK copies the chosen folder without the left-out entries, Cancel
// copies nothing, and either way the completion handler runs once.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "AppTestTools.h"
#include "DialogWindowFixture.h"
#include "app/core/KivProgram.h"
#include "app/core/KivImportSettings.h"
#include "app/core/KivUtils.h"
#include "app/windows/KivImportSettingsFrame.h"
#include "base/Localization.h"
#include "base/StringList.h"
#include "files/FileUtils.h"
#include "ini/IniFile.h"
#include "TempFolder.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/services/FrameMessageBox.h"
#include "toolkit/options/ComboProp.h"

namespace {

namespace fs = std::filesystem;
using appwindowstest::DialogRootOf;
using appwindowstest::FindDialogControl;
using appwindowstest::NewestDialogWindow;

void PutImportFile(const fs::path& P, const std::string& Text) {
  fs::create_directories(P.parent_path());
  std::ofstream(P, std::ios::binary) << Text;
}

struct TImportDone : TRefObject {
  int32_t Count = 0;
  void OnDone(TRefObject*) { ++Count; }
};

// The shipped English texts as the program's language.
TIniFile* ImportEnglish = nullptr;
String ImportTranslate(const String& Section, const String& Id, const String& Default) {
  return ImportEnglish->ReadString(Section, Id, Default);
}

struct ImportSettingsWindowTest : appwindowstest::DialogWindowFixture {
  static void SetUpTestSuite() {
    PrepareDialogSuite();
    ImportEnglish = new TIniFile;
    EXPECT_TRUE(ImportEnglish->LoadFromFile(
        UTF8ToWideString(std::string(TestDataDir()) + "/../../resources/English.ini")));
  }
  static void TearDownTestSuite() {
    FinishDialogSuite();
    TRefObject::Free(ImportEnglish);
    ImportEnglish = nullptr;
  }
  void SetUp() override {
    DialogWindowFixture::SetUp();
    SavedTranslate = Translate;
    Translate = &ImportTranslate;
    Versions = fs::path(Tmp.SysPath()) / "Versions";
    setenv("XDG_DOCUMENTS_DIR", (fs::path(Tmp.SysPath()) / "docs").c_str(), 1);
    fs::create_directories(Versions / "12.0");
    for (const char* N : {"11.0", "Developer", "10.0", "11.0 Beta 2"})
      PutImportFile(Versions / N / "apr.ini", std::string("[Main]\nFrom=") + N + "\n");
    PutImportFile(Versions / "11.0" / "ConvertedImages" / "a.jpg", "x");
    PutImportFile(Versions / "11.0" / "keep.ini", "k");
  }
  void TearDown() override {
    unsetenv("XDG_DOCUMENTS_DIR");
    Translate = SavedTranslate;
    DialogWindowFixture::TearDown();
  }

  // Pumps until Test holds, at most a generous ceiling of rounds.
  template <class F>
  bool PumpUntil(F Test) {
    for (int32_t I = 0; I < 3000 && !Test(); ++I) sdltest::PumpSDL(1);
    return Test();
  }

  // Clicks button B of the dialog in window W with the X pointer.
  static void XClick(SDL_Window* W, TFrameButton* B) {
    TFormServices* S = FindFormServices(B);
    const TPoint P = sdltest::FormPoint(S, B, B->Width / 2, B->Height / 2);
    int WX = 0, WY = 0;
    SDL_GetWindowPosition(W, &WX, &WY);
    const std::string Cmd = "xdotool mousemove --sync " + std::to_string(WX + P.X) + " " + std::to_string(WY + P.Y) +
                            " sleep 0.1 click 1";
    EXPECT_EQ(std::system(Cmd.c_str()), 0) << Cmd;
  }

  // Starts the import, waits for the dialog, checks it and clicks Button
  // (true: OK) with the X pointer; the completion count comes back.
  int32_t RunDialog(bool Ok) {
    auto Done = MakeRef<TImportDone>();
    RunSettingsImport(&ShowImportSettingsWindow, SysPathToString((Versions / "12.0").string()), u"12.0", u"",
                      MakeMethod<&TImportDone::OnDone>(Done.Get()));
    EXPECT_EQ(Done->Count, 0);
    SDL_Window* W = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return (W = NewestDialogWindow(OwnerID)) != nullptr; }));
    if (!W) return -1;
    sdltest::PumpSDL(10);
    auto* Dlg = FindDialogControl<TKivImportSettingsFrame>(DialogRootOf(W));
    EXPECT_NE(Dlg, nullptr);
    if (!Dlg) return -1;
    EXPECT_STREQ(SDL_GetWindowTitle(W), "Import settings");
    std::vector<String> Names;
    for (int32_t I = 0; I < Dlg->Folders->GetCount(); ++I) Names.push_back(ExtractFileName(Dlg->Folders->GetString(I)));
    EXPECT_EQ(Names, (std::vector<String>{u"Developer", u"10.0", u"11.0 Beta 2", u"11.0"}));
    EXPECT_EQ(Dlg->Choice->GetValue(), u"3");
    EXPECT_EQ(Dlg->Choice->Button->GetCaption()->GetText(), u"11.0");
    EXPECT_EQ(Dlg->OkBtn->GetCaption()->GetText(), u"OK");
    EXPECT_EQ(Dlg->CancelBtn->GetCaption()->GetText(), u"Cancel");
    appwindowstest::CaptureDialogWindow(W, "import_settings.ppm");

    XClick(W, Ok ? Dlg->OkBtn : Dlg->CancelBtn);
    EXPECT_TRUE(PumpUntil([&] { return Done->Count > 0; }));
    sdltest::PumpSDL(5);
    return Done->Count;
  }

  TTempFolder Tmp;
  fs::path Versions;
  TTranslateProc SavedTranslate = nullptr;
};

TEST_F(ImportSettingsWindowTest, OkCopiesTheNewestOlderVersion) {
  EXPECT_EQ(RunDialog(true), 1);
  EXPECT_TRUE(fs::exists(Versions / "12.0" / "apr.ini"));
  EXPECT_TRUE(fs::exists(Versions / "12.0" / "keep.ini"));
  EXPECT_FALSE(fs::exists(Versions / "12.0" / "ConvertedImages"));
  EXPECT_EQ(NewestDialogWindow(OwnerID), nullptr);
}

TEST_F(ImportSettingsWindowTest, CancelCopiesNothing) {
  EXPECT_EQ(RunDialog(false), 1);
  EXPECT_FALSE(fs::exists(Versions / "12.0" / "apr.ini"));
  EXPECT_EQ(NewestDialogWindow(OwnerID), nullptr);
}

// The engine settings made on a fresh data folder that holds older version
// folders: the installed import shows the dialog, OK copies, and the
// settings finish with the copied values.
TEST_F(ImportSettingsWindowTest, EngineSettingsImportThroughTheDialog) {
  TAppScratch App;
  const fs::path Old = fs::path(App.Tmp.SysPath()) / "data" / "videoconverter" / "Versions";
  PutImportFile(Old / "11.0" / "apr.ini", "[Main]\nFrom=11.0\n");
  PutImportFile(Old / "11.0" / "VideoTestCache" / "c", "x");
  const TImportSettingsProc SavedImport = ImportOlderSettings;
  InstallSettingsImport();
  static int32_t Resumed;
  Resumed = 0;
  struct TResume : TRefObject {
    void Run() { ++Resumed; }
  };
  auto R = MakeRef<TResume>();
  TKivProgram* P = Prog(MakeMethod<&TResume::Run>(R.Get()));
  EXPECT_FALSE(P->Finished);
  SDL_Window* W = nullptr;
  EXPECT_TRUE(PumpUntil([&] { return (W = NewestDialogWindow(OwnerID)) != nullptr; }));
  auto* Dlg = W ? FindDialogControl<TKivImportSettingsFrame>(DialogRootOf(W)) : nullptr;
  ASSERT_NE(Dlg, nullptr);
  sdltest::PumpSDL(10);
  XClick(W, Dlg->OkBtn);
  EXPECT_TRUE(PumpUntil([&] { return Resumed > 0; }));
  EXPECT_EQ(Resumed, 1);
  EXPECT_TRUE(P->Finished);
  EXPECT_TRUE(fs::exists(Old / "12.0" / "apr.ini"));
  EXPECT_FALSE(fs::exists(Old / "12.0" / "VideoTestCache"));
  FreeKivProgram();
  ImportOlderSettings = SavedImport;
  Translate = SavedTranslate;
}

// The error report the import promises (KivErrMessage, filled at start-up):
// in a process with windows a message box with the caption and the text,
// answered here by a click on its button; in every process a line on
// standard error.
TEST_F(ImportSettingsWindowTest, ErrorReportsShowAMessageBox) {
  const TKivErrMessageProc SavedMessage = KivErrMessage;
  const TImportSettingsProc SavedImport = ImportOlderSettings;
  static bool Windows;
  Windows = true;
  InstallSettingsImport([] { return Windows; });
  std::string Title;
  String Text;
  sdltest::TModalScript Script;
  Script.Steps.push_back([&] {
    SDL_Window* W = NewestDialogWindow(OwnerID);
    if (!W) return false;
    auto* Box = FindDialogControl<TFrameMessageBox>(DialogRootOf(W));
    if (!Box || Box->ButtonList.empty()) return false;
    Title = SDL_GetWindowTitle(W);
    for (TFrameCaption* C : Box->Captions) Text += C->GetText();
    XClick(W, Box->ButtonList[0]);
    return true;
  });
  Script.Start();
  testing::internal::CaptureStderr();
  KivErrMessage(u"Import settings", u"The settings of \"/old\" could not be copied completely.");
  std::string Told = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Script.Done());
  EXPECT_EQ(Title, "Import settings");
  EXPECT_NE(Text.find(u"could not be copied completely"), String::npos) << WideStringToUTF8(Text);
  EXPECT_EQ(Told, "Import settings: The settings of \"/old\" could not be copied completely.\n");
  EXPECT_EQ(NewestDialogWindow(OwnerID), nullptr);
  // Without windows only the line.
  Windows = false;
  testing::internal::CaptureStderr();
  KivErrMessage(u"Error", u"Error");
  Told = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Told, "Error\n");
  KivErrMessage = SavedMessage;
  ImportOlderSettings = SavedImport;
}

}  // namespace
