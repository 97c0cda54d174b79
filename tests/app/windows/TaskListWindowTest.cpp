// The task list window in a real window on the test display, made over a
// scratch data folder and driven by SDL events through the platform's pump:
// the items' texts and the panel's buttons, "TaskSettings.ini", a clip made
// at test time encoded in the process (after a task whose source is gone is
// skipped) in the embedded encoding window, Stop and the window's close
// asking before the encode is given up, the shipped English texts, Remove
// with a link planted in the task folder, Edit and New starting a fake
// program that records its arguments, a stored placement far larger than
// the screen, and a close asked while the encode ends.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "SDLInputSupport.h"
#include "StateWait.h"
#include "StyledWindowTestSupport.h"
#include "DialogWindowFixture.h"
#include "TaskTestTools.h"
#include "TestPaths.h"
#include "app/core/AppFolders.h"
#include "app/core/MarkerFile.h"
#include "app/core/ProgDummy.h"
#include "app/core/ProgramBody.h"
#include "app/core/ProgramData.h"
#include "app/tasks/ConverterCore.h"
#include "app/tasks/TaskData.h"
#include "app/tasks/TaskList.h"
#include "app/windows/JXViewerPanel.h"
#include "app/encoder/EncodingJob.h"
#include "app/encoding/KivFrameEncoder.h"
#include "media/encode/KivEncoder.h"
#include "app/windows/TaskListItem.h"
#include "app/windows/TaskListView.h"
#include "app/windows/TaskListWindow.h"
#include "app/windows/TaskPanel.h"
#include "app/windows/TaskShowHideControl.h"
#include "base/ProcessStart.h"
#include "base/StringList.h"
#include "files/FileStream.h"
#include "platform/linux/LinuxLauncher.h"
#include "files/FolderChangeMonitor.h"
#include "graphics/fonts/FontServices.h"
#include "graphics/formats/ImageUnits.h"
#include "media/clips/ClipObjectsStartup.h"
#include "media/encode/AudioEncoding.h"
#include "media/ffmpeg/FFmpegStartup.h"
#include "media/render/KivVideoTransform.h"
#include "media/render/RenderMonitor.h"
#include "media/sources/FrameSourceStartup.h"
#include "platform/forms/Launcher.h"
#include "platform/formservices/DrawFormServices.h"
#include "platform/formservices/FormPlacement.h"
#include "platform/formservices/FormServices.h"
#include "platform/linux/LinuxFolderMonitor.h"
#include "platform/linux/LinuxProcess.h"
#include "project/convert/KivProjectConverter1.h"
#include "toolkit/controls/FrameButton.h"
#include "toolkit/controls/FrameSmallProgress.h"
#include "toolkit/controls/FrameSpeedButton.h"
#include "toolkit/controls/ToolkitControls.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/lists/ToolkitLists.h"

#if defined(__SANITIZE_ADDRESS__)
// SDL's audio buffers (the viewer's sound of a finished output) live until
// the process's sound device closes.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libSDL2-2.0.so\n";
}
#endif

namespace {

namespace fs = std::filesystem;

std::string TlFakeSelf;
String TlSelf() { return U(TlFakeSelf); }

// A finished, skipped or queued one-file task over a source that need not
// exist.
std::string TlTask(const std::string& Source, int State) {
  return IniText({"PresetMode=0", "PresetName=Main", "item1=" + Source, "[file1]", "State=" + std::to_string(State)});
}

// Queues Source in a task as Convert does (the hosted encoder defaults).
bool TlQueue(const std::string& DataFolder, const std::string& Source, std::string& Id) {
  TRef<TStringList> Files = MakeRef<TStringList>();
  Files->Add(U(Source));
  Id = QueueAsConvert(DataFolder, U(std::string(TestDataDir()) + "/../../resources"), Files.Get());
  return !Id.empty();
}

// A silent 320 x 240 H.264 clip of Seconds at 25 frames a second.
bool MakeSilentClip(const std::string& Path, int Seconds) {
  return std::system(("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=320x240:rate=25:"
                      "duration=" + std::to_string(Seconds) + " -c:v libx264 -pix_fmt yuv420p '" + Path + "'")
                         .c_str()) == 0;
}

struct TaskListWindowFixture : testing::Test {
  TTempFolder Tmp;
  TTaskListWindow* W = nullptr;

  static void SetUpTestSuite() {
    InstallImageUnits();
    InstallFontServices();
    InstallToolkitControls();
    sdltest::PrepareFormServicesWindowSuite();
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
    InstallToolkitLists();
    ASSERT_TRUE(StartFFmpeg(FFLibrariesWithFilters));
    InstallFFmpegMedia();
    InstallFFmpegFrameSource();
    InstallKivConverter1();
    InstallSyncFunctions();
    InstallClipObjects();
    InstallProjectRenderer();
    InstallRenderThread();
    InstallAudioEncoding();
    if (!StartProcess) StartProcess = &SpawnProcessReaped;
    ALLOCFOLDERCHANGEMONITOR = &AllocLinuxFolderMonitor;
    InstallTaskListWindow([] { return true; });
    // The message boxes' icon container stays open for the process once read.
    TRefObject::Free(GetDlgIcon(dit_Information).Image);
    // What lives for the process is made before the first case counts its
    // objects: a window with an item and its panel.
    TTempFolder Warm;
    setenv("XDG_DATA_HOME", Warm.SysPath().c_str(), 1);
    FreeProg();
    // A clip queued as Convert does and encoded in the window, whose
    // viewer then opens the output.
    const std::string Clip = Warm.SysPath() + "/w.mp4";
    ASSERT_EQ(std::system(("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                           "testsrc2=size=64x48:rate=25:duration=1 -f lavfi -i sine=duration=1 -c:v libx264 "
                           "-pix_fmt yuv420p -c:a aac -shortest '" + Clip + "'")
                              .c_str()),
              0);
    // Before it a task whose source is gone, skipped.
    const std::string Gone = Warm.SysPath() + "/gone.mp4";
    std::filesystem::copy_file(Clip, Gone);
    std::string Id;
    ASSERT_TRUE(TlQueue(S(Prog()->DataFolder), Gone, Id));
    std::filesystem::remove(Gone);
    const auto Base = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(S(Prog()->TaskFolder()) + "/" + Id + "/TaskData", Base);
    ASSERT_TRUE(TlQueue(S(Prog()->DataFolder), Clip, Id));
    if (TTaskListWindow* W = ShowTaskListWindow()) {
      EXPECT_TRUE(testwait::WaitFor(
          "the warm-up task under way",
          [&] {
            return !W->TaskList->FindItem(U(Id)) ||
                   W->TaskList->FindItem(U(Id))->Entry->Task->GetTotalTaskState() != tsQueue;
          },
          [] { sdltest::PumpSDL(1); }));
      sdltest::PumpSDL(6);
      W->FormServices->CloseForm(true);
      sdltest::PumpSDL(4);
    }
    FreeProg();
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
  }

  std::string DataFolder() const { return Tmp.SysPath() + "/data/videoconverter/Versions/1.0"; }
  std::string TaskFolder() const { return DataFolder() + "/TaksList"; }
  void WriteTask(const std::string& Id, const std::string& Text, int Age) const {
    WriteText(TaskFolder() + "/" + Id + "/TaskData", Text);
    const auto Base = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(TaskFolder() + "/" + Id + "/TaskData", Base + std::chrono::seconds(Age));
  }
  void WriteSettings(const std::string& Text) const { WriteText(DataFolder() + "/TaskSettings.ini", Text); }

  void SetUp() override {
    setenv("XDG_DATA_HOME", (Tmp.SysPath() + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (Tmp.SysPath() + "/cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Tmp.SysPath() + "/config").c_str(), 1);
    ResourcesDirOverride = U(std::string(TestDataDir()) + "/../../resources");
    FreeProg();
    Prog();
    fs::create_directories(TaskFolder());
  }

  void TearDown() override {
    Close();
    // The engine's program data, made by an encode.
    FreeProgDummy();
    FreeProg();
    ResourcesDirOverride.clear();
    // Closing the main window ends the application; the next case starts one.
    ASSERT_NE(sdltest::OpenSDLApplication(), nullptr);
  }

  void Open() {
    W = ShowTaskListWindow();
    ASSERT_NE(W, nullptr);
    sdltest::PumpSDL(8);
  }

  void Close() {
    if (!W) return;
    if (W->FormServices) W->FormServices->CloseForm(true);
    sdltest::PumpSDL(4);
    W = nullptr;
  }

  template <class F>
  testing::AssertionResult PumpUntil(F Done, const std::string& State = "the state asked for") {
    return testwait::WaitFor(State, Done, [] { sdltest::PumpSDL(1); });
  }

  SDL_Window* Window() { return SDL_GetWindowFromID(sdltest::FormWindowID(W->FormServices)); }
  void Click(TFrameControl* C) {
    const TRect B = W->FormServices->GetBoundsRect();
    const TPoint P = C->ClientToAbsolute(C->Width / 2, C->Height / 2);
    sdltest::PushClick(Window(), P.X - B.Left, P.Y - B.Top);
    sdltest::PumpSDL(4);
  }

  TFrameTaskListItem* Item(const std::string& Id) { return W->TaskList->FindItem(U(Id)); }
  std::string StateText(const std::string& Id) {
    TFrameTaskListItem* I = Item(Id);
    return I && I->Progress ? S(I->Progress->AltText) : std::string("<none>");
  }
  std::vector<std::string> Order() {
    std::vector<std::string> R;
    for (int32_t I = 0; I < W->TaskList->Count(); ++I) R.push_back(S(W->TaskList->Item(I)->TaskId()));
    return R;
  }
};

TEST_F(TaskListWindowFixture, ItemsShowTheirStatesAndTheSettingsAreKept) {
  // A three-file task in one output per file, a finished and a skipped one;
  // paused, so nothing starts.
  WriteTask("{A}",
            IniText({"PresetMode=1", "PresetName=Main", "item1=/gone/a1.mp4", "item2=/gone/a2.mp4",
                     "item3=/gone/a3.mp4"}),
            10);
  // {B} finished, two files joined into one output, gone since.
  WriteTask("{B}",
            IniText({"PresetMode=0", "PresetName=Main", "item1=/gone/b.mp4", "item2=/gone/b2.mp4",
                     "output1=/gone/b.converted.mp4", "[file1]", "State=1"}),
            20);
  WriteTask("{C}", TlTask("/gone/c.mp4", 2), 30);
  // {D} finished with its output there.
  const std::string Output = Tmp.SysPath() + "/d.converted.mp4";
  ASSERT_TRUE(MakeSilentClip(Output, 1));
  WriteTask("{D}",
            IniText({"PresetMode=0", "PresetName=Main", "item1=/gone/d.mp4", "output1=" + Output, "[file1]",
                     "State=1"}),
            40);
  // All seen before: none counts as new, so the pause stays.
  WriteSettings(IniText({"[Main]", "Paused=1", "ShowTasks=1", "Extra=kept", "[TaskList]", "item1={B}", "item2={A}",
                         "item3={C}", "item4={D}"}));
  Open();
  // Skipped, then queued, then finished.
  EXPECT_EQ(Order(), (std::vector<std::string>{"{C}", "{A}", "{B}", "{D}"}));
  EXPECT_EQ(StateText("{A}"), "Paused");
  EXPECT_EQ(StateText("{B}"), "Finished");
  EXPECT_EQ(StateText("{C}"), "Skipped");
  EXPECT_EQ(Item("{B}")->Progress->Rate, 100);
  ASSERT_NE(Item("{A}")->FilesCaption, nullptr);
  EXPECT_EQ(S(Item("{A}")->FilesCaption->GetText()), "and 2 files");
  EXPECT_TRUE(Item("{A}")->FilesCaption->GetVisible());
  EXPECT_EQ(S(Item("{B}")->Title->GetText()), "b.mp4");
  ASSERT_NE(Item("{B}")->FilesCaption, nullptr);
  EXPECT_EQ(S(Item("{B}")->FilesCaption->GetText()), "and 1 file");
  EXPECT_EQ(Item("{C}")->FilesCaption, nullptr);
  EXPECT_TRUE(W->TaskList->ShowHide->State == stsShow);
  EXPECT_TRUE(Item("{B}")->GetVisible());

  TFrameTaskPanel* P = W->TaskPanel;
  EXPECT_EQ(S(P->PauseButton->GetCaption()->GetText()), "Resume");
  // A finished task whose output is there previews it; selecting {B} after
  // it shows no preview: its own output is gone.
  Click(Item("{D}"));
  ASSERT_EQ(W->TaskList->GetActiveItem(), Item("{D}"));
  EXPECT_TRUE(P->Viewer->GetVisible());
  EXPECT_TRUE(P->Viewer->IsInited());
  // The finished task: Play and Show in Folder, Start offered.
  Click(Item("{B}"));
  EXPECT_FALSE(P->Viewer->GetVisible());
  EXPECT_EQ(S(P->Caption->GetText()), "/gone/b.converted.mp4");
  ASSERT_EQ(W->TaskList->GetActiveItem(), Item("{B}"));
  EXPECT_TRUE(P->PlayButton->GetVisible());
  EXPECT_TRUE(P->ShowButton->GetVisible());
  EXPECT_FALSE(P->StopButton->GetVisible());
  EXPECT_TRUE(P->StartButton->GetEnabled());
  // Play with the output gone: the error box, nothing opened.
  std::vector<std::string> Errors;
  P->OnError = [&](const String& Caption, const String& Text) { Errors.push_back(S(Caption) + "|" + S(Text)); };
  Click(P->PlayButton);
  Click(P->ShowButton);
  // The box names the missing file on a line of its own.
  const std::string Named = "The file does not exist.\r/gone/b.converted.mp4";
  EXPECT_EQ(Errors, (std::vector<std::string>{"Cannot play the file|" + Named,
                                              "Cannot show the file in its folder|" + Named}));
  // Hidden while shown, the finished task leaves nothing in the panel; shown
  // again, it comes back.
  Click(W->TaskList->ShowHide->Caption);
  ASSERT_TRUE(W->TaskList->ShowHide->State == stsHide);
  EXPECT_EQ(P->Task.Get(), nullptr);
  EXPECT_FALSE(P->PlayButton->GetVisible());
  EXPECT_FALSE(P->ShowButton->GetVisible());
  EXPECT_FALSE(P->Viewer->GetVisible());
  EXPECT_FALSE(P->Caption->GetVisible());
  Click(W->TaskList->ShowHide->Caption);
  ASSERT_TRUE(W->TaskList->ShowHide->State == stsShow);
  ASSERT_NE(P->Task.Get(), nullptr);
  EXPECT_EQ(S(P->Task->TaskId), "{B}");
  EXPECT_TRUE(P->PlayButton->GetVisible());
  // The queued task while paused is made the active one without a start.
  Click(Item("{A}"));
  EXPECT_EQ(S(P->ActiveTaskId), "{A}");
  EXPECT_FALSE(P->IsEncoding());
  EXPECT_TRUE(P->PauseButton->GetVisible());
  EXPECT_TRUE(P->StartButton->GetEnabled());
  EXPECT_FALSE(P->PlayButton->GetVisible());

  // Hiding the finished tasks hides {B} only.
  Click(W->TaskList->ShowHide->Caption);
  EXPECT_TRUE(W->TaskList->ShowHide->State == stsHide);
  EXPECT_FALSE(Item("{B}")->GetVisible());
  EXPECT_TRUE(Item("{C}")->GetVisible());
  Close();
  const std::string Saved = ReadText(DataFolder() + "/TaskSettings.ini");
  EXPECT_NE(Saved.find("ShowTasks=0\r\n"), std::string::npos) << Saved;
  EXPECT_NE(Saved.find("Paused=1\r\n"), std::string::npos) << Saved;
  EXPECT_NE(Saved.find("Extra=kept\r\n"), std::string::npos) << Saved;
  EXPECT_NE(Saved.find("ActiveTask={A}\r\n"), std::string::npos) << Saved;
  EXPECT_NE(Saved.find("TaskListWidth="), std::string::npos) << Saved;
  EXPECT_NE(Saved.find("MainFormSizePos="), std::string::npos) << Saved;
  EXPECT_NE(Saved.find("[TaskList]\r\nitem1={C}\r\nitem2={A}\r\nitem3={B}\r\n"), std::string::npos) << Saved;
}

TEST_F(TaskListWindowFixture, AClipEncodesInThePanelAfterAGoneSourceIsSkipped) {
  const std::string Clip = Tmp.SysPath() + "/clip.mp4", Gone = Tmp.SysPath() + "/gone.mp4";
  ASSERT_EQ(std::system(("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                         "testsrc2=size=320x240:rate=25:duration=2 -f lavfi -i "
                         "sine=frequency=440:sample_rate=44100:duration=2 -c:v libx264 -pix_fmt yuv420p "
                         "-c:a aac -ac 2 -shortest '" + Clip + "' && cp '" + Clip + "' '" + Gone + "'")
                            .c_str()),
            0);
  std::vector<std::string> Ids(2);
  ASSERT_TRUE(TlQueue(DataFolder(), Gone, Ids[0]));
  ASSERT_TRUE(TlQueue(DataFolder(), Clip, Ids[1]));
  // The gone source's task is the older one: it comes first.
  const auto Base = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(TaskFolder() + "/" + Ids[0] + "/TaskData", Base);
  fs::last_write_time(TaskFolder() + "/" + Ids[1] + "/TaskData", Base + std::chrono::seconds(10));
  fs::remove(Gone);

  Open();
  float Lowest = 101, Highest = -1;
  bool Tried = false;
  const testing::AssertionResult Done = PumpUntil(
      [&] {
        if (TKivFrameEncoder* E = W->TaskPanel->Encoder) {
          Lowest = std::min(Lowest, E->TotalBar->Rate);
          Highest = std::max(Highest, E->TotalBar->Rate);
          if (!Tried) {
            // While the clip encodes, the skipped task shown offers no
            // Start: it would abandon the running encode.
            Tried = true;
            Click(Item(Ids[0]));
            EXPECT_EQ(W->TaskPanel->Task.Get(), Item(Ids[0])->Entry->Task.Get());
            EXPECT_FALSE(W->TaskPanel->StartButton->GetEnabled());
            // Its panel tells why the file was skipped: the runner's line.
            const std::vector<String> Lines = W->TaskPanel->RunnerLines(U(Ids[0]));
            EXPECT_EQ(Lines.size(), 1u);
            TFrameCaption* Line = nullptr;
            for (int32_t I = 0; I < W->TaskPanel->Children.Count(); ++I)
              if (auto* C = dynamic_cast<TFrameCaption*>(W->TaskPanel->Children.GetControl(I));
                  C && C->GetName() == u"RunnerLine1")
                Line = C;
            EXPECT_TRUE(Line && Line->GetVisible() && !Lines.empty() && Line->GetText() == Lines[0]);
            if (!Lines.empty()) {
              EXPECT_EQ(S(Lines[0]).rfind(Tmp.SysPath() + "/gone.converted.mp4: skipped: ", 0), 0u) << S(Lines[0]);
            }
            Click(W->TaskPanel->StartButton);
            EXPECT_EQ(W->TaskPanel->Encoder, E);
            EXPECT_EQ(StateText(Ids[0]), "Skipped");
            Click(Item(Ids[1]));
          }
        }
        return StateText(Ids[1]) == "Finished";
      },
      "the second task \"Finished\"");
  ASSERT_TRUE(Done) << StateText(Ids[0]) << " " << StateText(Ids[1]);
  EXPECT_TRUE(Tried);
  EXPECT_EQ(StateText(Ids[0]), "Skipped");
  // The bars moved while the clip encoded.
  EXPECT_LT(Lowest, 50);
  EXPECT_GT(Highest, Lowest);
  const std::string Task = ReadText(TaskFolder() + "/" + Ids[1] + "/TaskData");
  EXPECT_NE(Task.find("State=1"), std::string::npos) << Task;
  EXPECT_NE(ReadText(TaskFolder() + "/" + Ids[0] + "/TaskData").find("State=2"), std::string::npos);
  const std::string Output = Tmp.SysPath() + "/clip.converted.mp4";
  EXPECT_TRUE(fs::exists(Output));
  // The finished task is shown: its output in the viewer, time and speed.
  TFrameTaskPanel* P = W->TaskPanel;
  EXPECT_TRUE(P->ActiveTaskId.empty());
  ASSERT_EQ(W->TaskList->GetActiveItem(), Item(Ids[1]));
  // It finished in view: the finished tasks are shown, the panel usable.
  EXPECT_TRUE(Item(Ids[1])->GetVisible());
  EXPECT_TRUE(W->TaskList->ShowHide->State == stsShow);
  EXPECT_TRUE(P->GetEnabled());
  EXPECT_TRUE(P->Viewer->GetVisible());
  EXPECT_TRUE(P->Viewer->IsInited());
  EXPECT_EQ(S(P->Caption->GetText()), Output);
  // The runner's line of the finished file stands above it.
  const std::vector<String> Lines = P->RunnerLines(U(Ids[1]));
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(S(Lines[0]).rfind(Output + ": finished (", 0), 0u) << S(Lines[0]);
  EXPECT_EQ(S(P->TimeLabel->GetText()).rfind("Time elapsed: 00:0", 0), 0u) << S(P->TimeLabel->GetText());
  EXPECT_NE(S(P->FPSLabel->GetText()), "Unknown");
  EXPECT_TRUE(P->PlayButton->GetVisible());
  appwindowstest::CaptureDialogWindow(Window(), "task-list-finished.ppm");
  // Play and Show in Folder hand the output to the desktop as it is.
  static std::vector<std::string> Opened;
  Opened.clear();
  const auto SavedOpen = OpenFileWithSystem;
  const auto SavedReveal = RevealFileInFolder;
  OpenFileWithSystem = [](const String& Path, const TProcessEndReport&) {
    Opened.push_back("open " + S(Path));
    return true;
  };
  RevealFileInFolder = [](const String& Path, const TProcessEndReport&) {
    Opened.push_back("reveal " + S(Path));
    return true;
  };
  Click(P->PlayButton);
  Click(P->ShowButton);
  EXPECT_EQ(Opened, (std::vector<std::string>{"open " + Output, "reveal " + Output}));
  // Through the program's own hooks, an opener that starts and then fails
  // (xdg-open finding no application for the file) is said once it has
  // ended, naming the output.
  const char* OldPath = std::getenv("PATH");
  const std::string SavedPath = OldPath ? OldPath : "";
  const std::string Bin = Tmp.SysPath() + "/bin";
  WriteText(Bin + "/xdg-open", "#!/bin/sh\nexit 3\n");
  fs::permissions(Bin + "/xdg-open", fs::perms::owner_all);
  setenv("PATH", (Bin + ":" + SavedPath).c_str(), 1);
  OpenFileWithSystem = &LinuxOpenFile;
  RevealFileInFolder = &ShellExplore;
  std::vector<std::string> Errors;
  P->OnError = [&](const String& Caption, const String& Text) { Errors.push_back(S(Caption) + "|" + S(Text)); };
  Click(P->PlayButton);
  EXPECT_TRUE(PumpUntil([&] { return !Errors.empty(); }, "the failed opener said"));
  Click(P->ShowButton);
  EXPECT_TRUE(PumpUntil([&] { return Errors.size() >= 2; }, "the failed opener said"));
  setenv("PATH", SavedPath.c_str(), 1);
  OpenFileWithSystem = SavedOpen;
  RevealFileInFolder = SavedReveal;
  EXPECT_EQ(Errors, (std::vector<std::string>{
                        "Cannot play the file|No program could be started to open the file.\r" + Output,
                        "Cannot show the file in its folder|No program could be started to show the folder of the file.\r" +
                            Output}));
  sdltest::PumpSDL(20);
}

TEST_F(TaskListWindowFixture, RemoveDeletesTheTaskFolderWithoutFollowingALink) {
  WriteTask("{R}", TlTask("/gone/r.mp4", 1), 10);
  WriteTask("{S}", TlTask("/gone/s.mp4", 1), 20);
  const std::string Keep = Tmp.SysPath() + "/keep";
  WriteText(Keep + "/precious.txt", "keep me");
  fs::create_directory_symlink(Keep, TaskFolder() + "/{S}/link");
  fs::create_symlink(Keep + "/precious.txt", TaskFolder() + "/{S}/file-link");
  WriteSettings(IniText({"[Main]", "ShowTasks=1", "ActiveTask={S}"}));
  Open();
  ASSERT_EQ(Order(), (std::vector<std::string>{"{R}", "{S}"}));
  ASSERT_EQ(W->TaskList->GetActiveItem(), Item("{S}"));
  Click(Item("{S}")->DeleteButton);
  EXPECT_FALSE(fs::exists(TaskFolder() + "/{S}"));
  EXPECT_EQ(ReadText(Keep + "/precious.txt"), "keep me");
  // The last item went: the one above it is selected; the item goes when the
  // folder monitor reports.
  EXPECT_EQ(W->TaskList->GetActiveItem(), Item("{R}"));
  EXPECT_TRUE(PumpUntil([&] { return Item("{S}") == nullptr; }));
  EXPECT_EQ(Order(), (std::vector<std::string>{"{R}"}));
}

TEST_F(TaskListWindowFixture, EditAndNewStartTheProgramWithArgumentArrays) {
  TlFakeSelf = Tmp.SysPath() + "/fake-self";
  const std::string Record = Tmp.SysPath() + "/argv.txt";
  WriteText(TlFakeSelf, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\" >> '" + Record + "'; done\necho \"#$#\" >> '" +
                            Record + "'\n");
  fs::permissions(TlFakeSelf, fs::perms::owner_all);
  String (*Saved)() = SelfExecutable;
  SelfExecutable = &TlSelf;
  WriteTask("{E} x", TlTask("/gone/e.mp4", 1), 10);
  WriteSettings(IniText({"[Main]", "ShowTasks=1"}));
  Open();
  Click(Item("{E} x")->EditButton);
  EXPECT_TRUE(PumpUntil([&] { return ReadText(Record).find('#') != std::string::npos; }));
  EXPECT_EQ(ReadText(Record), "[-TaskEdit][{E} x]#2\n");
  fs::remove(Record);
  Click(W->TaskList->NewButton);
  EXPECT_TRUE(PumpUntil([&] { return ReadText(Record).find('#') != std::string::npos; }));
  EXPECT_EQ(ReadText(Record), "#0\n");
  SelfExecutable = Saved;
}

TEST_F(TaskListWindowFixture, StartOnAFinishedTaskAsksBeforeItsOutputIsOverwritten) {
  const std::string Output = Tmp.SysPath() + "/f.converted.mp4";
  WriteText(Output, "an earlier encode");
  WriteTask("{F}",
            IniText({"PresetMode=0", "PresetName=Main", "item1=/gone/f.mp4", "output1=" + Output, "[file1]", "State=1"}),
            10);
  WriteSettings(IniText({"[Main]", "ShowTasks=1", "[TaskList]", "item1={F}"}));
  Open();
  TFrameTaskPanel* P = W->TaskPanel;
  Click(Item("{F}"));
  std::vector<std::string> Asked;
  bool Answer = false;
  P->OnAskOverwrite = [&](const String& Text) {
    Asked.push_back(S(Text));
    return Answer;
  };
  Click(P->StartButton);
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0], "Output video file already exists. Do you want to overwrite this file(-s)?\r\n\r\n"
                      "f.converted.mp4");
  // Cancelled: nothing changes.
  EXPECT_EQ(StateText("{F}"), "Finished");
  EXPECT_NE(ReadText(TaskFolder() + "/{F}/TaskData").find("State=1"), std::string::npos);
  // Confirmed: the task is queued again and run; its source is gone, so the
  // file ends skipped, the output untouched.
  Answer = true;
  Click(P->StartButton);
  EXPECT_TRUE(PumpUntil([&] { return StateText("{F}") == "Skipped"; }));
  EXPECT_NE(ReadText(TaskFolder() + "/{F}/TaskData").find("State=2"), std::string::npos);
  EXPECT_EQ(ReadText(Output), "an earlier encode");
  EXPECT_TRUE(P->ActiveTaskId.empty());
}

TEST_F(TaskListWindowFixture, ANewTaskWrittenWhilePausedLiftsThePause) {
  WriteTask("{K}", TlTask("/gone/k.mp4", 2), 10);
  WriteSettings(IniText({"[Main]", "Paused=1", "[TaskList]", "item1={K}"}));
  Open();
  EXPECT_TRUE(W->TaskPanel->GetPaused());
  // A converter writes a task: the folder monitor reports it, the pause is
  // lifted and the task runs (its source is gone: it ends skipped).
  WriteText(TaskFolder() + "/{N}/TaskData", TlTask("/gone/n.mp4", 0));
  EXPECT_TRUE(PumpUntil([&] { return StateText("{N}") == "Skipped"; }));
  EXPECT_FALSE(W->TaskPanel->GetPaused());
  EXPECT_EQ(S(W->TaskPanel->PauseButton->GetCaption()->GetText()), "Pause");
  Close();
  const std::string Saved = ReadText(DataFolder() + "/TaskSettings.ini");
  EXPECT_NE(Saved.find("Paused=0\r\n"), std::string::npos) << Saved;
  EXPECT_NE(Saved.find("{N}"), std::string::npos) << Saved;
}

// A queued task whose editor is open ("-TaskEdit" holds its marker) says
// that it waits for it and is passed over; once the editor lets it go, the
// list runs it (its source is gone: it ends skipped).
TEST_F(TaskListWindowFixture, AQueuedTaskWhoseEditorIsOpenWaitsForIt) {
  WriteTask("{E}", TlTask("/gone/e.mp4", 0), 10);
  WriteSettings(IniText({"[Main]", "Paused=0", "[TaskList]", "item1={E}"}));
  const String Marker = U(TaskFolder() + "/{E}/TaskEdit");
  TFileStream* Editor = TakeMarkerFile(Marker);
  Open();
  EXPECT_EQ(StateText("{E}"), "Waiting for its editor");
  sdltest::PumpSDL(8);
  EXPECT_FALSE(W->TaskPanel->IsEncoding());
  EXPECT_EQ(StateText("{E}"), "Waiting for its editor");
  // The editor ends as the program does: the marker's name goes, then its lock.
  std::filesystem::remove(S(Marker));
  Editor->CloseFile();
  TRefObject::Free(Editor);
  EXPECT_TRUE(PumpUntil([&] { return StateText("{E}") == "Skipped"; }, "the released task run"));
}

// Every caption under C, shown or not (a hidden one shows in some state).
void TlCaptions(TFrameControl* C, std::vector<String>& Texts) {
  if (!C) return;
  if (auto* Cap = dynamic_cast<TFrameCaption*>(C)) Texts.push_back(Cap->GetText());
  for (TFrameControl* Child : C->Children.Items) TlCaptions(Child, Texts);
}

// Answers the message box the next modal run shows with its button Text.
void TlAnswer(sdltest::TModalScript& Script, uint32_t Main, const String& Text, bool& Seen) {
  Script.Steps.push_back([Main, Text, &Seen] {
    SDL_Window* D = appwindowstest::NewestDialogWindow(Main);
    TFrameControl* Root = appwindowstest::DialogRootOf(D);
    for (TFrameButton* B = nullptr; Root;) {
      std::vector<TFrameControl*> Stack{Root};
      while (!Stack.empty() && !B) {
        TFrameControl* C = Stack.back();
        Stack.pop_back();
        if (auto* Btn = dynamic_cast<TFrameButton*>(C); Btn && Btn->GetCaption()->GetText() == Text) B = Btn;
        for (TFrameControl* Child : C->Children.Items) Stack.push_back(Child);
      }
      if (!B) return false;
      Seen = true;
      appwindowstest::ClickDialogControl(D, B);
      return true;
    }
    return false;
  });
  Script.Start();
}

TEST_F(TaskListWindowFixture, StopAsksAndTerminateSkipsTheFileWhileTheWindowShowsItsEnglishTexts) {
  const std::string Clip = Tmp.SysPath() + "/stop.mp4";
  ASSERT_TRUE(MakeSilentClip(Clip, 8));
  std::string Id;
  ASSERT_TRUE(TlQueue(DataFolder(), Clip, Id));
  Open();
  TFrameTaskPanel* P = W->TaskPanel;
  ASSERT_TRUE(PumpUntil([&] { return P->Encoder && P->Encoder->FileBar->Rate > 0; }, "the encode under way"));
  // Held still while the window is looked at and asked.
  Click(P->PauseButton);
  ASSERT_TRUE(P->GetPaused());
  TKivFrameEncoder* E = P->Encoder;
  ASSERT_NE(E, nullptr);
  EXPECT_TRUE(E->Job()->GetEncoder()->GetPaused());
  // The progress relay goes on while paused; the item keeps saying "Paused".
  int Relayed = 0;
  const auto Relay = P->OnProgress;
  P->OnProgress = [&](TFrameTaskPanel* Sender) {
    ++Relayed;
    Relay(Sender);
  };
  ASSERT_TRUE(PumpUntil([&] { return Relayed >= 2; }, "two progress relays while paused"));
  P->OnProgress = Relay;
  EXPECT_EQ(StateText(Id), "Paused");
  EXPECT_TRUE(E->GetButtonsHidden());
  EXPECT_TRUE(P->StopButton->GetVisible());
  EXPECT_FALSE(P->StartButton->GetEnabled());
  // The shipped English file captions the list, the panel and the embedded
  // encoding window: no key's "?" marks.
  std::vector<String> Texts;
  TlCaptions(W->FormServices->Root, Texts);
  bool SawEncoding = false;
  for (const String& T : Texts) {
    EXPECT_TRUE(T.empty() || (T.front() != u'?' && T.back() != u'?')) << S(T);
    SawEncoding = SawEncoding || T == u"Encoding:";
  }
  EXPECT_TRUE(SawEncoding);
  EXPECT_EQ(S(P->StopButton->GetCaption()->GetText()), "Stop");
  EXPECT_EQ(S(W->TaskList->NewButton->GetCaption()->GetText()), "New Task");
  EXPECT_EQ(S(E->TimeElapsedLabel->GetText()).rfind("Time elapsed: ", 0), 0u) << S(E->TimeElapsedLabel->GetText());
  appwindowstest::CaptureDialogWindow(Window(), "task-list-encoding.ppm");

  // Stop asks; Continue keeps the encode.
  const uint32_t Main = sdltest::FormWindowID(W->FormServices);
  sdltest::TModalScript Script;
  bool Seen = false;
  TlAnswer(Script, Main, u"Continue", Seen);
  Click(P->StopButton);
  EXPECT_TRUE(Seen);
  sdltest::PumpSDL(10);
  EXPECT_EQ(P->Encoder, E);
  EXPECT_FALSE(E->GetCancelled());
  EXPECT_NE(StateText(Id), "Skipped");
  // Terminate, the encode running again, gives the file up: skipped and
  // marked as stopped by the user ("Stopped"), the encoding window gone.
  Click(P->PauseButton);
  EXPECT_FALSE(E->Job()->GetEncoder()->GetPaused());
  EXPECT_NE(StateText(Id), "Paused");
  Seen = false;
  TlAnswer(Script, Main, u"Terminate", Seen);
  Click(P->StopButton);
  EXPECT_TRUE(Seen);
  TSDLApplication::OnSDLEvent = nullptr;
  EXPECT_TRUE(PumpUntil([&] { return StateText(Id) == "Stopped"; }, "the item saying \"Stopped\"")) << StateText(Id);
  EXPECT_EQ(P->Encoder, nullptr);
  EXPECT_TRUE(P->ActiveTaskId.empty());
  EXPECT_NE(ReadText(TaskFolder() + "/" + Id + "/TaskData").find("State=2\r\nStopped=1"), std::string::npos);
  // A skipped task is not picked again by itself.
  sdltest::PumpSDL(20);
  EXPECT_EQ(P->Encoder, nullptr);
}

// Closing the window while a file is encoded asks; No keeps it, Yes stops
// the encode and the window goes once the output file is closed, the file
// left queued for the next run.
TEST_F(TaskListWindowFixture, ClosingWhileEncodingAsksAndLeavesTheFileQueued) {
  const std::string Clip = Tmp.SysPath() + "/close.mp4";
  ASSERT_TRUE(MakeSilentClip(Clip, 8));
  std::string Id;
  ASSERT_TRUE(TlQueue(DataFolder(), Clip, Id));
  Open();
  TFrameTaskPanel* P = W->TaskPanel;
  ASSERT_TRUE(PumpUntil([&] { return P->Encoder != nullptr; }, "the encoder started"));
  const uint32_t Main = sdltest::FormWindowID(W->FormServices);
  sdltest::TModalScript Script;
  bool Seen = false;
  TlAnswer(Script, Main, u"No", Seen);
  W->FormServices->CloseForm(true);
  EXPECT_TRUE(Seen);
  sdltest::PumpSDL(6);
  ASSERT_NE(SDL_GetWindowFromID(Main), nullptr);
  ASSERT_TRUE(W->FormServices->GetVisible());
  ASSERT_NE(P->Encoder, nullptr);
  Seen = false;
  TlAnswer(Script, Main, u"Yes", Seen);
  W->FormServices->CloseForm(true);
  EXPECT_TRUE(Seen);
  TSDLApplication::OnSDLEvent = nullptr;
  W = nullptr;  // freed with its window
  EXPECT_TRUE(PumpUntil([&] { return SDL_GetWindowFromID(Main) == nullptr; }, "the main window gone"));
  const std::string Task = ReadText(TaskFolder() + "/" + Id + "/TaskData");
  EXPECT_EQ(Task.find("State=1"), std::string::npos) << Task;
  EXPECT_EQ(Task.find("State=2"), std::string::npos) << Task;
}

// A stored placement far larger than the screen gives a window that is
// shown, wholly on the work area, and saved back as it is then.
TEST_F(TaskListWindowFixture, AHugeStoredPlacementGivesAVisibleWindowOnTheWorkArea) {
  WriteSettings(IniText({"[Main]", "Paused=1", "MainFormSizePos=0,0,100000,100000,0"}));
  Open();
  const uint32_t Main = sdltest::FormWindowID(W->FormServices);
  SDL_Window* Win = SDL_GetWindowFromID(Main);
  ASSERT_NE(Win, nullptr);
  EXPECT_TRUE(W->FormServices->GetVisible());
  EXPECT_TRUE(SDL_GetWindowFlags(Win) & SDL_WINDOW_SHOWN);
  const TRect WA = MainWorkArea();
  ASSERT_FALSE(IsRectEmpty(WA));
  const TRect B = W->FormServices->GetBoundsRect();
  EXPECT_GE(B.Left, WA.Left);
  EXPECT_GE(B.Top, WA.Top);
  EXPECT_LE(B.Right, WA.Right);
  EXPECT_LE(B.Bottom, WA.Bottom);
  int SW = 0, SH = 0;
  SDL_GetWindowSize(Win, &SW, &SH);
  EXPECT_GT(SW, 0);
  EXPECT_LE(SW, RectWidth(WA));
  EXPECT_LE(SH, RectHeight(WA));
  appwindowstest::CaptureDialogWindow(Win, "task-list-huge-placement.ppm");
  Close();
  const std::string Saved = ReadText(DataFolder() + "/TaskSettings.ini");
  EXPECT_EQ(Saved.find("100000"), std::string::npos) << Saved;
}

// The window's close asked while the encode runs (as Ctrl+Q asks) holds the
// encode as Stop's question does: while the question is open the encode
// stands still and its window stays; Yes then stops it and closes the
// window once the output is closed, the file not recorded as finished.
TEST_F(TaskListWindowFixture, ACloseAskedWhileTheEncodeRunsHoldsItUntilAnswered) {
  const std::string Clip = Tmp.SysPath() + "/short.mp4";
  ASSERT_TRUE(MakeSilentClip(Clip, 1));
  std::string Id;
  ASSERT_TRUE(TlQueue(DataFolder(), Clip, Id));
  Open();
  TFrameTaskPanel* P = W->TaskPanel;
  ASSERT_TRUE(PumpUntil([&] { return P->Encoder != nullptr; }, "the task's encode started"));
  const uint32_t Main = sdltest::FormWindowID(W->FormServices);
  sdltest::TModalScript Script;
  bool Held = false;
  Script.Steps.push_back([&] {
    TKivEncoder* E = P->Encoder && P->Encoder->Job() ? P->Encoder->Job()->GetEncoder() : nullptr;
    Held = E && E->GetPaused() && !P->Encoder->GetFinished();
    return true;
  });
  bool Seen = false;
  TlAnswer(Script, Main, u"Yes", Seen);
  W->FormServices->CloseForm(true);
  EXPECT_TRUE(Held) << "the encode ran on while the question was open";
  EXPECT_TRUE(Seen);
  TSDLApplication::OnSDLEvent = nullptr;
  W = nullptr;  // freed with its window
  EXPECT_TRUE(PumpUntil([&] { return SDL_GetWindowFromID(Main) == nullptr; }, "the window closed")) << "the close was lost";
  const std::string Task = ReadText(TaskFolder() + "/" + Id + "/TaskData");
  EXPECT_EQ(Task.find("State=1"), std::string::npos) << "recorded as finished: " << Task;
}

}  // namespace
