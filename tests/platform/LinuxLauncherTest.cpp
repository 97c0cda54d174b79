#include "platform/linux/LinuxLauncher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "StateWait.h"
#include "TempFolder.h"
#include "app/core/FileTypes.h"
#include "base/Monitor.h"
#include "base/UTF8.h"

namespace {

using TLauncherArgs = std::vector<std::string>;

// Puts a recording "xdg-open" (and a recording "viewer" application) first on
// PATH: each call leaves one file with the program's name and its arguments,
// each ended by a NUL byte. PATH comes back afterwards.
class TFakeOpenerEnv {
public:
  TFakeOpenerEnv() {
    const char* Old = std::getenv("PATH");
    FOldPath = Old ? Old : "";
    std::filesystem::create_directories(Bin());
    std::filesystem::create_directories(Log());
    const std::string Script =
        "#!/bin/sh\n"
        "out=\"$VC_FAKE_OPENER_LOG/$(date +%s%N)-$$\"\n"
        "printf '%s\\0' \"$(basename \"$0\")\" \"$@\" > \"$out.part\" && mv \"$out.part\" \"$out.call\"\n";
    for (const char* Name : {"xdg-open", "viewer"}) {
      const std::string Path = Bin() + "/" + Name;
      std::ofstream(Path) << Script;
      chmod(Path.c_str(), 0755);
    }
    setenv("PATH", (Bin() + ":" + FOldPath).c_str(), 1);
    setenv("VC_FAKE_OPENER_LOG", Log().c_str(), 1);
  }
  ~TFakeOpenerEnv() {
    setenv("PATH", FOldPath.c_str(), 1);
    unsetenv("VC_FAKE_OPENER_LOG");
  }

  std::string Bin() const { return FTemp.SysPath() + "/bin"; }
  std::string Log() const { return FTemp.SysPath() + "/log"; }
  const TTempFolder& Temp() const { return FTemp; }

  // The oldest recorded call, taken away: program name first, then the
  // arguments. Empty when none came before the hang guard.
  TLauncherArgs NextCall() {
    const testwait::TDeadline Deadline;
    while (!Deadline.Passed()) {
      std::vector<std::string> Calls;
      for (const auto& E : std::filesystem::directory_iterator(Log()))
        if (E.path().extension() == ".call") Calls.push_back(E.path().string());
      if (!Calls.empty()) {
        std::sort(Calls.begin(), Calls.end());
        std::stringstream Bytes;
        Bytes << std::ifstream(Calls.front(), std::ios::binary).rdbuf();
        std::filesystem::remove(Calls.front());
        TLauncherArgs Args;
        std::string Item;
        for (char C : Bytes.str())
          if (C == 0)
            Args.push_back(std::exchange(Item, std::string()));
          else
            Item.push_back(C);
        return Args;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
  }

private:
  TTempFolder FTemp;
  std::string FOldPath;
};

struct TSplitCase {
  const char16_t* Line;
  std::vector<String> Words;
};

TEST(LinuxLauncher, CommandLinesSplitIntoWords) {
  const TSplitCase Cases[] = {
      {u"", {}},
      {u" \t \r\n ", {}},
      {u"prog a b", {u"prog", u"a", u"b"}},
      {u"  prog   a  ", {u"prog", u"a"}},
      {u"\"/opt/my app/run\" -x \"two words\"", {u"/opt/my app/run", u"-x", u"two words"}},
      // An unclosed quote runs to the end.
      {u"prog \"rest of it", {u"prog", u"rest of it"}},
      // Quotes count only at the start of a word; a word ends at a space alone.
      {u"a\"b c", {u"a\"b", u"c"}},
      {u"a\tb c", {u"a\tb", u"c"}},
      // Scanning goes on right after a closing quote.
      {u"\"a\"b", {u"a", u"b"}},
      {u"\"\" x", {u"", u"x"}},
      {u"x \"\"", {u"x", u""}},
      {u"\u00e9t\u00e9 \"caf\u00e9 cr\u00e8me\"", {u"\u00e9t\u00e9", u"caf\u00e9 cr\u00e8me"}},
  };
  for (const auto& C : Cases) EXPECT_EQ(SplitCommandLine(C.Line), C.Words) << StringToSysPath(C.Line);
}

TEST(LinuxLauncher, OuterQuotesAreDroppedOnEachSide) {
  const std::pair<const char16_t*, const char16_t*> Cases[] = {
      {u"\"/a b/c\"", u"/a b/c"}, {u"\"/a", u"/a"}, {u"/a\"", u"/a"},   {u"\"", u""},
      {u"\"\"", u""},             {u"", u""},       {u"a\"b", u"a\"b"}, {u"\"\"x\"\"", u"\"x\""},
  };
  for (const auto& [In, Out] : Cases) EXPECT_EQ(RemoveOuterQuotes(In), Out) << StringToSysPath(In);
}

TEST(LinuxLauncher, VideoFilesAreKnownByTheirExtension) {
  // The launcher's list is the program's list of video files.
  EXPECT_EQ(String(LaunchVideoExtensions), String(VideoExtList));
  const std::pair<const char16_t*, bool> Cases[] = {
      {u"film.mp4", true},       {u"/v/FILM.MKV", true},  {u"a.b.mxf", true},  {u"clip.ts", true},
      {u"x.M2TS", true},         {u"x.3gp", true},        {u"song.mp3", false}, {u"x.mp", false},
      {u"noext", false},         {u"dot.", false},        {u"/dir.mp4/file", false},
      {u".mp4", true},           {u"x.m2", false},        {u"x.tsx", false},
  };
  for (const auto& [Name, Video] : Cases) EXPECT_EQ(IsLaunchVideoFile(Name), Video) << StringToSysPath(Name);
}

TEST(LinuxLauncher, CommandLinesBecomeProgramAndArguments) {
  struct {
    const char16_t* Line;
    bool Made;
    const char16_t* Program;
    std::vector<String> Args;
  } Cases[] = {
      {u"\"/usr/bin/my tool\" a \"b c\" ;rm", true, u"/usr/bin/my tool", {u"a", u"b c", u";rm"}},
      {u"/bin/true", true, u"/bin/true", {}},
      // A video file is opened, alone: the opener passes nothing on to the application.
      {u"\"/v/my film.MP4\" --fullscreen", true, u"xdg-open", {u"/v/my film.MP4"}},
      {u"-clip.mkv", true, u"xdg-open", {u"./-clip.mkv"}},
      {u"   ", false, u"", {}},
      {u"", false, u"", {}},
  };
  for (const auto& C : Cases) {
    TLaunchCommand Command;
    ASSERT_EQ(PrepareProcess(C.Line, Command), C.Made) << StringToSysPath(C.Line);
    if (!C.Made) continue;
    EXPECT_EQ(Command.Program, C.Program);
    EXPECT_EQ(Command.Args, C.Args);
  }
}

TEST(LinuxLauncher, ProgramsAreFoundOnPathOnly) {
  TFakeOpenerEnv Env;
  EXPECT_EQ(DesktopOpener(), SysPathToString(Env.Bin() + "/xdg-open"));
  EXPECT_EQ(FindProgramInPath(u"/some/where/tool"), u"/some/where/tool");
  EXPECT_EQ(FindProgramInPath(u"no-such-program-here"), u"");
  EXPECT_EQ(FindProgramInPath(u""), u"");
  // A file that cannot be run, and an empty PATH entry (the current folder), are passed over.
  const std::string Plain = Env.Bin() + "/plain";
  std::ofstream(Plain) << "data";
  EXPECT_EQ(FindProgramInPath(u"plain"), u"");
  const std::string Cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(Env.Bin());
  setenv("PATH", ":/nonexistent", 1);
  EXPECT_EQ(FindProgramInPath(u"viewer"), u"");
  std::filesystem::current_path(Cwd);
}

// Whatever a name holds reaches the opener as one argument; nothing of it is
// read by a shell.
TEST(LinuxLauncher, NamesReachTheOpenerAsOneArgumentEach) {
  TFakeOpenerEnv Env;
  const String Dir = Env.Temp() / u"out put";
  const String Names[] = {
      Dir + u"/my clip.mp4",
      Dir + u"/say \"hi\" 'there'.mp4",
      Dir + u"/line\nbreak.mp4",
      Dir + u"/$(touch pwned); `id` & | > x.mp4",
  };
  for (const String& Name : Names) {
    ASSERT_TRUE(ShellOpen(Name, u"", false));
    EXPECT_EQ(Env.NextCall(), (TLauncherArgs{"xdg-open", StringToSysPath(Name)}));
  }
  // Outer quotes go; a leading '-' cannot turn into an option.
  ASSERT_TRUE(ShellOpen(u"\"-rf clip.mkv\"", u"", false));
  EXPECT_EQ(Env.NextCall(), (TLauncherArgs{"xdg-open", "./-rf clip.mkv"}));
  // Revealing opens the folder that holds the file.
  ASSERT_TRUE(ShellExplore(u"\"" + Dir + u"/a b.mp4\""));
  EXPECT_EQ(Env.NextCall(), (TLauncherArgs{"xdg-open", StringToSysPath(Dir)}));
  ASSERT_TRUE(ShellExplore(u"-x/f.mp4"));
  EXPECT_EQ(Env.NextCall(), (TLauncherArgs{"xdg-open", "./-x"}));
  ASSERT_TRUE(ShellExplore(u"/f.mp4"));
  EXPECT_EQ(Env.NextCall(), (TLauncherArgs{"xdg-open", "/"}));
  ASSERT_TRUE(ShellExplore(u"f.mp4"));
  EXPECT_EQ(Env.NextCall(), (TLauncherArgs{"xdg-open", "."}));
  // A named application gets the file as its one argument.
  ASSERT_TRUE(ShellOpen(Names[1], u"\"viewer\"", false));
  EXPECT_EQ(Env.NextCall(), (TLauncherArgs{"viewer", StringToSysPath(Names[1])}));
  // A video named as a command line's program is opened, not run.
  ASSERT_TRUE(RunAppForm(u"\"" + Dir + u"/my film.mp4\" --extra", u""));
  EXPECT_EQ(Env.NextCall(), (TLauncherArgs{"xdg-open", StringToSysPath(Dir) + "/my film.mp4"}));
  int32_t Code = -5;
  ASSERT_TRUE(RunAppWait(u"x.webm", Code));
  EXPECT_EQ(Code, 0);
  EXPECT_EQ(Env.NextCall(), (TLauncherArgs{"xdg-open", "x.webm"}));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "pwned"));
}

// Only http and https addresses go to the browser; each refusal starts
// nothing, which the next recorded call (an accepted one) shows.
TEST(LinuxLauncher, OnlyWebAddressesOpenAsWebPages) {
  TFakeOpenerEnv Env;
  const char16_t* Refused[] = {
      u"ftp://example.com/file",
      u"file:///etc/passwd",
      u"javascript:alert(1)",
      u"example.com",
      u"http://",
      u"https://a b.example/",
      u"http://example.com/\nx",
      u"-http://example.com",
      u"",
      u"/usr/bin/xterm",
  };
  for (const char16_t* URL : Refused) EXPECT_FALSE(LinuxOpenWebPage(URL)) << StringToSysPath(URL);
  const char16_t* Accepted[] = {
      u"https://example.com/a?q=\"x\"&y='1';$(id)",
      u"HTTP://Example.com/",
  };
  for (const char16_t* URL : Accepted) {
    ASSERT_TRUE(LinuxOpenWebPage(URL));
    EXPECT_EQ(Env.NextCall(), (TLauncherArgs{"xdg-open", StringToSysPath(URL)}));
  }
}

// With the refusal on, a file that would run as a program is not opened.
TEST(LinuxLauncher, ProgramFilesAreRefusedWhenAsked) {
  TFakeOpenerEnv Env;
  const std::string Tool = Env.Temp().SysPath() + "/tool.mp4";
  std::ofstream(Tool) << "#!/bin/sh\n";
  chmod(Tool.c_str(), 0744);
  const std::string Launcher = Env.Temp().SysPath() + "/start.DESKTOP";
  std::ofstream(Launcher) << "[Desktop Entry]\nExec=xterm\n";
  const std::string Clip = Env.Temp().SysPath() + "/clip.mp4";
  std::ofstream(Clip) << "data";
  EXPECT_FALSE(ShellOpen(SysPathToString(Tool), u"", true));
  EXPECT_FALSE(ShellOpen(SysPathToString(Launcher), u"", true));
  EXPECT_FALSE(ShellOpen(u"", u"", false));
  ASSERT_TRUE(ShellOpen(SysPathToString(Clip), u"", true));
  EXPECT_EQ(Env.NextCall(), (TLauncherArgs{"xdg-open", Clip}));
  // The program's hook for opening outputs refuses them too.
  EXPECT_FALSE(LinuxOpenFile(SysPathToString(Tool)));
  ASSERT_TRUE(LinuxOpenFile(SysPathToString(Clip)));
  EXPECT_EQ(Env.NextCall(), (TLauncherArgs{"xdg-open", Clip}));
  // Without the refusal the opener decides (it gets the file, it does not run it).
  ASSERT_TRUE(ShellOpen(SysPathToString(Tool), u"", false));
  EXPECT_EQ(Env.NextCall(), (TLauncherArgs{"xdg-open", Tool}));
  ShellPrint(SysPathToString(Clip));
}

TEST(LinuxLauncher, ProgramsRunWithTheirArgumentsAndExitCodes) {
  TTempFolder T;
  int32_t Code = -5;
  EXPECT_TRUE(RunAppWait(u"/bin/sh -c \"exit $#\" sh \"a b\" c;d", Code));
  EXPECT_EQ(Code, 2);
  EXPECT_TRUE(RunAppWait(u"\"/bin/sh\" -c \"kill -9 $$\"", Code));
  EXPECT_EQ(Code, -1);
  Code = -5;
  EXPECT_FALSE(RunAppWait(u"  \t ", Code));
  EXPECT_FALSE(RunAppWait(u"/nonexistent/program a", Code));
  EXPECT_FALSE(RunAppWait(u"no-such-program-here", Code));
  EXPECT_EQ(Code, -5);
  EXPECT_FALSE(RunAppForm(u"", u""));
  EXPECT_FALSE(RunAppForm(u"/nonexistent/program", u""));

  // A child that is not waited for is reaped once it ends: no zombie stays.
  const std::string PidFile = T.SysPath() + "/pid";
  ASSERT_TRUE(RunAppForm(u"/bin/sh -c \"echo $$ > $0.part && mv $0.part $0\" " + SysPathToString(PidFile), u""));
  pid_t Pid = 0;
  ASSERT_TRUE(testwait::WaitFor(
      "the child's pid file",
      [&] {
        std::ifstream(PidFile) >> Pid;
        return Pid > 0;
      },
      testwait::Nap(5)));
  const std::string Proc = "/proc/" + std::to_string(Pid);
  EXPECT_TRUE(testwait::WaitFor("the ended child reaped", [&] { return !std::filesystem::exists(Proc); },
                                testwait::Nap(5)))
      << "the child stays as a zombie";
}

// A box that records what reaches it, on whichever thread posts.
class TRecordingBox : public TPostBox {
public:
  std::mutex Lock;
  std::vector<std::pair<int32_t, TProcessEnd>> Ends;
  size_t Count() {
    std::lock_guard G(Lock);
    return Ends.size();
  }
  bool SendMessage(int32_t, TRefObject* Data) override {
    TRefObject::Free(Data);
    return false;
  }

protected:
  bool PostMessageInt(int32_t EventID, TRefObject* Data) override {
    if (auto* D = dynamic_cast<TProcessEndData*>(Data)) {
      std::lock_guard G(Lock);
      Ends.emplace_back(EventID, D->End);
    }
    TRefObject::Free(Data);
    return true;
  }
};

// The opener is not waited for; its end reaches the report's box from the
// thread that reaps it: the exit code of one that fails (xdg-open with no
// application for the file), 0 for one that succeeds. A box closed before
// the end takes nothing, and every box is let go once its opener has ended.
TEST(LinuxLauncher, TheOpenersEndReachesTheReportsBox) {
  TFakeOpenerEnv Env;
  const std::string Opener = Env.Bin() + "/xdg-open";
  const std::string Go = Env.Temp().SysPath() + "/go";
  std::ofstream(Opener) << "#!/bin/sh\nwhile [ ! -e '" << Go << "' ]; do sleep 0.01; done\nexit \"$VC_FAKE_EXIT\"\n";
  const auto Box = TRef<TRecordingBox>::Adopt(new TRecordingBox);
  const auto Closed = TRef<TRecordingBox>::Adopt(new TRecordingBox);
  setenv("VC_FAKE_EXIT", "3", 1);
  ASSERT_TRUE(ShellOpen(u"/videos/clip.mp4", u"", true, TProcessEndReport{Box.Get(), 7}));
  ASSERT_TRUE(ShellExplore(u"/videos/clip.mp4", TProcessEndReport{Closed.Get(), 8}));
  setenv("VC_FAKE_EXIT", "0", 1);
  ASSERT_TRUE(LinuxOpenFile(u"/videos/clip.mp4", TProcessEndReport{Box.Get(), 9}));
  unsetenv("VC_FAKE_EXIT");
  // Running: nothing has come, and each box is held for its opener.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Box->Count(), 0u);
  EXPECT_EQ(Box->RefCount(), 3);
  Closed->Close();
  std::ofstream(Go).put('1');
  ASSERT_TRUE(testwait::WaitFor("both openers' ends", [&] { return Box->Count() == 2; }, testwait::Nap(5)));
  ASSERT_TRUE(testwait::WaitFor("the boxes let go",
                                [&] { return Box->RefCount() == 1 && Closed->RefCount() == 1; }, testwait::Nap(5)));
  std::lock_guard G(Box->Lock);
  std::sort(Box->Ends.begin(), Box->Ends.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  EXPECT_EQ(Box->Ends[0].first, 7);
  EXPECT_TRUE(Box->Ends[0].second.Started);
  EXPECT_EQ(Box->Ends[0].second.ExitCode, 3);
  EXPECT_EQ(Box->Ends[1].first, 9);
  EXPECT_EQ(Box->Ends[1].second.ExitCode, 0);
  EXPECT_EQ(Closed->Count(), 0u);
}

}  // namespace
