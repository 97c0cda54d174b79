#include "app/core/ProgramBody.h"

#include "app/core/MarkerFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <ostream>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "AppTestTools.h"
#include "ChildProcess.h"
#include "TempFolder.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"

namespace {

std::string ReadText(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), {});
}

// A scratch data tree and a way to run the program (or the helper) in it.
class ProgramRun : public testing::Test {
protected:
  std::string Data() const { return Tmp.SysPath() + "/data"; }
  std::string Log() const { return Tmp.SysPath() + "/log.txt"; }
  std::string Err() const { return Tmp.SysPath() + "/stderr.txt"; }
  // The data folder as the program names it.
  std::string DataFolder() const { return Data() + "/videoconverter/Versions/1.0"; }

  // Runs Program with Args and the scratch environment plus Extra; returns
  // the exit code (-1 when it did not exit normally).
  int Run(const std::string& Program, const std::vector<std::string>& Args,
          const std::map<std::string, std::string>& Extra = {}) {
    std::map<std::string, std::string> Env{{"XDG_DATA_HOME", Data()},
                                           {"XDG_CACHE_HOME", Tmp.SysPath() + "/cache"},
                                           {"VC_TEST_RESOURCES", StringToSysPath(AppFixtureDir("lang"))},
                                           {"VC_TEST_LOG", Log()},
                                           // The window-less road: a display must not open a window.
                                           {"VC_HEADLESS", "1"}};
    for (const auto& [K, V] : Extra) Env[K] = V;
    return RunChild(Program, Args, EnvironmentWith(Env), "/dev/null", Err());
  }
  int RunHelper(const std::vector<std::string>& Args, const std::map<std::string, std::string>& Extra = {}) {
    return Run(VC_PROGRAM_HELPER, Args, Extra);
  }

  TTempFolder Tmp;
};

// A run without windows asked for a window prints the usage and ends with
// exit code 2: no file named, or a task to edit (said why first); without a
// display as with VC_HEADLESS=1.
TEST_F(ProgramRun, WindowModesWithoutWindowsPrintTheUsageAndAFailedEncodeEndsWithOne) {
  const std::vector<std::vector<std::string>> Modes = {
      {}, {"-TaskEdit", "{00000000-0000-0000-0000-000000000000}"}};
  const std::vector<std::map<std::string, std::string>> Roads = {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}, {"VC_HEADLESS", ""}},
                                                                 {{"VC_HEADLESS", "1"}}};
  for (const auto& Road : Roads)
    for (const auto& Args : Modes) {
      const std::string Name = (Args.empty() ? "(none)" : Args[0]) + (Road.count("DISPLAY") ? " no display" : " headless");
      EXPECT_EQ(Run(VC_PROGRAM, Args, Road), ExitUsage) << Name;
      const std::string Text = ReadText(Err());
      // A task to edit is said first: why it cannot be edited here.
      const size_t Usage = Text.find("usage: videoconverter <video file>...\n");
      EXPECT_EQ(Usage, Args.empty() ? 0u : Text.find("\nusage: ") + 1) << Name << Text;
      if (!Args.empty()) {
        EXPECT_NE(Text.find("-TaskEdit edits a task in the converter window, and this process shows no window"),
                  std::string::npos)
            << Name << Text;
      }
      for (const char* Part : {"-TaskListMode", "-encoder", "-TaskEdit", "VC_HEADLESS=1"})
        EXPECT_NE(Text.find(Part), std::string::npos) << Name << Part;
      EXPECT_EQ(Text.find("not built"), std::string::npos) << Name << Text;
    }
  // The encoding mode runs headless: a job whose output cannot be made ends
  // the program with exit code 1.
  EXPECT_EQ(Run(VC_PROGRAM, {"-encoder", "a|b"}), 1);
  EXPECT_EQ(ReadText(Err()).find("is not built yet"), std::string::npos) << ReadText(Err());
  // The folders exist and no marker is left behind.
  EXPECT_TRUE(FolderExists(SysPathToString(DataFolder())));
  EXPECT_FALSE(FileExists(SysPathToString(DataFolder() + "/task.run")));
}

struct TModeCase {
  std::vector<std::string> Args;
  const char* Report;
};

void PrintTo(const TModeCase& C, std::ostream* OS) {
  if (C.Args.empty()) *OS << "(none)";
  for (size_t I = 0; I < C.Args.size(); ++I) *OS << (I ? " " : "") << C.Args[I];
}

class ModeChoiceTest : public ProgramRun, public testing::WithParamInterface<TModeCase> {};

TEST_P(ModeChoiceTest, FirstArgumentChoosesMode) {
  EXPECT_EQ(RunHelper(GetParam().Args), 0) << ReadText(Err());
  EXPECT_EQ(ReadText(Log()), std::string(GetParam().Report) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ModeChoiceTest,
    testing::Values(
        TModeCase{{}, "mode=converter task= marker=none dark=1 perforation=0 files=-1 returndelay=3 edge=64"},
        // The comparison is exact.
        TModeCase{{"-tasklistmode"}, "mode=converter task= marker=none dark=1 perforation=0 files=-1 returndelay=3 edge=64"},
        TModeCase{{"-TaskListMode"}, "mode=tasklist task= marker='test' dark=1 perforation=0 files=0 returndelay=3 edge=64"},
        // The parameter string is one argument, quotes and blanks included.
        TModeCase{{"-encoder", "/a \"b\".kiv|mp4"}, "mode=encoder task=/a \"b\".kiv|mp4 marker=none dark=1 perforation=unset files=0 returndelay=3 edge=64"},
        TModeCase{{"-encoder"}, "mode=encoder task= marker=none dark=1 perforation=unset files=0 returndelay=3 edge=64"},
        // No task folder, no task.
        TModeCase{{"-TaskEdit", "{12345678-ABCD-ef01-2345-6789ABCDEF01}"},
                  "mode=taskedit task= marker=none dark=1 perforation=0 files=-1 returndelay=3 edge=64"},
        TModeCase{{"-TaskEdit"}, "mode=taskedit task= marker=none dark=1 perforation=0 files=-1 returndelay=3 edge=64"}));

TEST_F(ProgramRun, DarkModeComesFromAprIni) {
  ASSERT_TRUE(ForceCreateFolder(SysPathToString(DataFolder())));
  std::ofstream(DataFolder() + "/apr.ini", std::ios::binary) << "\xEF\xBB\xBF[Main]\r\nDarkMode=0\r\n";
  EXPECT_EQ(RunHelper({}), 0);
  EXPECT_NE(ReadText(Log()).find("dark=0"), std::string::npos) << ReadText(Log());
  // Reading does not rewrite it.
  EXPECT_EQ(ReadText(DataFolder() + "/apr.ini"), "\xEF\xBB\xBF[Main]\r\nDarkMode=0\r\n");
}

// The settings are read before the program's log is open: a damaged apr.ini
// (objects nested 300 levels) still says so in the log, after the start
// line, and the run goes on with the defaults.
TEST_F(ProgramRun, DamagedAprIniIsSaidInTheLog) {
  ASSERT_TRUE(ForceCreateFolder(SysPathToString(DataFolder())));
  std::string Nested = "[Options]\r\n";
  for (int I = 0; I < 300; ++I) Nested += "object o:T\r\n";
  for (int I = 0; I < 300; ++I) Nested += "end\r\n";
  std::ofstream(DataFolder() + "/apr.ini", std::ios::binary) << Nested << "[Main]\r\nDarkMode=0\r\n";
  EXPECT_EQ(RunHelper({}), 0) << ReadText(Err());
  EXPECT_NE(ReadText(Log()).find("dark=1"), std::string::npos) << ReadText(Log());
  const std::string Text = ReadText(DataFolder() + "/videoconverter.log");
  const size_t Start = Text.find("] start: ");
  const size_t Damaged =
      Text.find("] " + DataFolder() + "/apr.ini: the file is damaged: its objects nest deeper than 256 levels\n");
  ASSERT_NE(Damaged, std::string::npos) << Text;
  EXPECT_LT(Start, Damaged) << Text;
}

// Files that are no video are left out; a named file left out ends the run
// failed, whatever else converts.
TEST_F(ProgramRun, HandedOverFilesAreFiltered) {
  EXPECT_EQ(RunHelper({}, {{"VC_TEST_OPEN_FILES", "/v/a.mp4:/v/c.MKV"}}), 0);
  EXPECT_NE(ReadText(Log()).find("files=2 returndelay=3 edge=64"), std::string::npos) << ReadText(Log());
  std::remove(Log().c_str());
  EXPECT_EQ(RunHelper({}, {{"VC_TEST_OPEN_FILES", "/v/a.mp4:/v/b.jpg:/v/c.MKV"}}), 1);
  EXPECT_NE(ReadText(Log()).find("files=2 returndelay=3 edge=64"), std::string::npos) << ReadText(Log());
  std::remove(Log().c_str());
  // Nothing usable handed over: the converter opens empty, the run ends
  // failed.
  EXPECT_EQ(RunHelper({}, {{"VC_TEST_OPEN_FILES", "/v/b.jpg"}}), 1);
  EXPECT_NE(ReadText(Log()).find("files=-1 returndelay=3 edge=64"), std::string::npos) << ReadText(Log());
}

TEST_F(ProgramRun, TaskListMarkerIsRemovedAtShutdown) {
  EXPECT_EQ(RunHelper({"-TaskListMode"}), 0);
  EXPECT_NE(ReadText(Log()).find("marker='test'"), std::string::npos);
  EXPECT_FALSE(FileExists(SysPathToString(DataFolder() + "/task.run")));
}

TEST_F(ProgramRun, SecondTaskListEndsAtOnceAndLeavesTheFirstMarker) {
  ASSERT_TRUE(ForceCreateFolder(SysPathToString(DataFolder())));
  const String Marker = SysPathToString(DataFolder() + "/task.run");
  auto Held = MakeRef<TFileStream>(Marker, am_ReadWrite, dm_DenyReadWrite, om_CreateAlways);
  Held->WriteAnsiString("test");
  EXPECT_EQ(RunHelper({"-TaskListMode"}), 0);
  // No window was made, and the running process's marker is untouched.
  EXPECT_EQ(ReadText(Log()), "");
  EXPECT_EQ(ReadText(StringToSysPath(Marker)), "test");
  EXPECT_TRUE(Held->IsLocked());
}

TEST_F(ProgramRun, TaskEditMarkerInTheTaskFolder) {
  const std::string ID = "{12345678-ABCD-EF01-2345-6789ABCDEF01}";
  const std::string Folder = DataFolder() + "/TaksList/" + ID;
  ASSERT_TRUE(ForceCreateFolder(SysPathToString(Folder)));
  EXPECT_EQ(RunHelper({"-TaskEdit", ID}), 0);
  EXPECT_EQ(ReadText(Log()), "mode=taskedit task=" + ID + " marker='test' dark=1 perforation=0 files=-1 returndelay=3 edge=64\n");
  EXPECT_FALSE(FileExists(SysPathToString(Folder + "/TaskEdit")));
}

// A task identifier becomes part of a path: anything but a GUID in braces
// is no task, and no file is made anywhere.
TEST_F(ProgramRun, TaskEditTakesOnlyGUIDs) {
  ASSERT_TRUE(ForceCreateFolder(SysPathToString(DataFolder() + "/TaksList/plain")));
  ASSERT_TRUE(ForceCreateFolder(SysPathToString(DataFolder() + "/escape")));
  for (const char* ID : {"plain", "../escape", "../../../../..", "{12345678-ABCD-EF01-2345-6789ABCDEF0}/.."}) {
    std::remove(Log().c_str());
    EXPECT_EQ(RunHelper({"-TaskEdit", ID}), 0);
    EXPECT_EQ(ReadText(Log()), "mode=taskedit task= marker=none dark=1 perforation=0 files=-1 returndelay=3 edge=64\n") << ID;
  }
  EXPECT_FALSE(FileExists(SysPathToString(DataFolder() + "/TaksList/plain/TaskEdit")));
  EXPECT_FALSE(FileExists(SysPathToString(DataFolder() + "/escape/TaskEdit")));
  EXPECT_FALSE(FileExists(SysPathToString(DataFolder() + "/TaksList/TaskEdit")));
}

// The watchdog: a stuck shutdown ends with 1, or with the exit code the run
// had settled on (an encode whose output is complete); one that is slow but
// at work is given the time it needs and said slow in the log.
TEST_F(ProgramRun, TheWatchdogEndsAStuckShutdownAndWaitsForABusyOne) {
  struct TCase {
    const char* Action;
    int Code;
    const char* Said;  // on standard error and in the log; empty: nothing
    const char* Logged;
  };
  const TCase Cases[] = {
      {"hang", 1, "videoconverter: shutdown did not finish within 500 ms\n",
       "] shutdown did not finish within 500 ms\n"},
      {"settled-hang", 0,
       "videoconverter: shutdown did not finish within 500 ms (the run had finished; its exit code 0 stands)\n",
       "] shutdown did not finish within 500 ms (the run had finished; its exit code 0 stands)\n"},
      // Four rounds' worth of work: a fixed bound would have ended it.
      {"busy", 0, "", "] the shutdown was slow: "},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Action);
    std::remove((DataFolder() + "/videoconverter.log").c_str());
    EXPECT_EQ(RunHelper({"-encoder", "x"}, {{"VC_TEST_ACTION", C.Action},
                                           {"VC_TEST_WATCHDOG_MS", "500"},
                                           {"VC_TEST_BUSY_MS", "2000"}}),
              C.Code);
    const std::string Said = ReadText(Err()), Logged = ReadText(DataFolder() + "/videoconverter.log");
    if (*C.Said)
      EXPECT_NE(Said.find(C.Said), std::string::npos) << Said;
    else
      EXPECT_EQ(Said.find("did not finish"), std::string::npos) << Said;
    EXPECT_NE(Logged.find(C.Logged), std::string::npos) << Logged;
    EXPECT_NE(Logged.find("] end: exit code " + std::to_string(C.Code) + "\n"), std::string::npos) << Logged;
  }
}

TEST_F(ProgramRun, EscapingExceptionEndsWith217) {
  EXPECT_EQ(RunHelper({"-encoder", "x"}, {{"VC_TEST_ACTION", "throw"}}), 217);
  EXPECT_NE(ReadText(Err()).find("window creation failed on purpose"), std::string::npos) << ReadText(Err());
}

// A mode whose window cannot be made (a refused preset archive, say) says
// why on standard error and ends with exit code 1.
TEST_F(ProgramRun, FailedWindowInGuardedModeIsSaidWithExitCode1) {
  const std::string Said = "videoconverter: nothing was started: window creation failed on purpose\n";
  EXPECT_EQ(RunHelper({"-TaskListMode"}, {{"VC_TEST_ACTION", "throw"}}), 1);
  EXPECT_NE(ReadText(Err()).find(Said), std::string::npos) << ReadText(Err());
  // The marker made before the failure is removed.
  EXPECT_FALSE(FileExists(SysPathToString(DataFolder() + "/task.run")));
  EXPECT_EQ(RunHelper({}, {{"VC_TEST_ACTION", "throw"}}), 1);
  EXPECT_NE(ReadText(Err()).find(Said), std::string::npos) << ReadText(Err());
}

TEST_F(ProgramRun, RestartStartsTheProgramAgainWithTheFirstArgument) {
  const std::string Fifo = Tmp.SysPath() + "/reports";
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
  // The read end is open before any writer comes.
  const int Fd = open(Fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(Fd, 0);
  const int Keep = open(Fifo.c_str(), O_WRONLY | O_CLOEXEC);  // no end-of-file between the two writers
  EXPECT_EQ(RunHelper({"-tasklistmode"}, {{"VC_TEST_ACTION", "restart"}, {"VC_TEST_LOG", Fifo},
                                          {"VC_TEST_FLAG", Tmp.SysPath() + "/restarted"}}),
            0);
  std::string Got;
  while (std::count(Got.begin(), Got.end(), '\n') < 2) {
    pollfd P{Fd, POLLIN, 0};
    ASSERT_GT(poll(&P, 1, 60000), 0) << "the second instance did not report: " << Got;
    char Buf[256];
    const ssize_t N = read(Fd, Buf, sizeof Buf);
    if (N > 0) Got.append(Buf, size_t(N));
  }
  close(Keep);
  close(Fd);
  const std::string Line = "mode=converter task= marker=none dark=1 perforation=0 files=-1 returndelay=3 edge=64\n";
  EXPECT_EQ(Got, Line + Line);
}

TEST(TaskIDTest, BracedGUIDsOnly) {
  EXPECT_TRUE(IsTaskID(u"{12345678-ABCD-ef01-2345-6789ABCDEF01}"));
  for (const char16_t* S : {u"", u"12345678-ABCD-EF01-2345-6789ABCDEF01", u"{12345678-ABCD-EF01-2345-6789ABCDEF0G}",
                            u"{12345678-ABCD-EF01-2345-6789ABCDEF012}", u"{12345678/ABCD-EF01-2345-6789ABCDEF01}",
                            u"{12345678-ABCD-EF01-2345-6789ABCDEF01", u"../x"})
    EXPECT_FALSE(IsTaskID(S)) << StringToSysPath(S);
}

// The third process of the marker race: it makes the marker anew after the
// holder deleted it and holds it.
TFileStream* MarkerRaceThird = nullptr;

void MarkerRaceReplace(const String& Path) {
  AfterMarkerLocked = nullptr;
  ASSERT_EQ(unlink(StringToSysPath(Path).c_str()), 0);
  MarkerRaceThird = new TFileStream(Path, am_ReadWrite, dm_DenyReadWrite, om_OpenAlways);
}

TEST(MarkerFile, ALockOnAFileThatLostItsNameIsNoMarker) {
  TTempFolder T;
  const String Path = T / u"task.run";
  // The lock lands on the file its holder is deleting while a third process
  // makes and holds the new one: the marker is not taken.
  AfterMarkerLocked = &MarkerRaceReplace;
  EXPECT_THROW(TRefObject::Free(TakeMarkerFile(Path)), EFileOpenError);
  AfterMarkerLocked = nullptr;
  ASSERT_NE(MarkerRaceThird, nullptr);
  EXPECT_TRUE(IsMarkerHeld(Path));
  TRefObject::Free(std::exchange(MarkerRaceThird, nullptr));
  EXPECT_FALSE(IsMarkerHeld(Path));
  // Free again: taken, and held while the stream lives.
  TFileStream* Mine = TakeMarkerFile(Path);
  EXPECT_TRUE(IsMarkerHeld(Path));
  TRefObject::Free(Mine);
  EXPECT_FALSE(IsMarkerHeld(T / u"none.run"));
}

}  // namespace
