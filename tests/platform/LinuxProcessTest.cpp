#include "platform/linux/LinuxProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/prctl.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <signal.h>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "StateWait.h"
#include "StubbornTool.h"
#include "TempFolder.h"
#include "base/UTF8.h"

namespace {

// The arguments reach the program as they are: a name with quotes, blanks
// and a semicolon is one file name to cp, not shell text.
TEST(LinuxProcessTest, ArgumentsPassUnchanged) {
  TTempFolder T;
  const std::string Source = T.SysPath() + "/a \"b\" c; touch x";
  std::ofstream(Source, std::ios::binary) << "payload";
  const std::string Fifo = T.SysPath() + "/out";
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
  const int Fd = open(Fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(Fd, 0);
  ASSERT_TRUE(SpawnProcess(u"/bin/cp", {SysPathToString(Source), SysPathToString(Fifo)}));
  std::string Got;
  for (;;) {
    pollfd P{Fd, POLLIN, 0};
    ASSERT_GT(poll(&P, 1, 60000), 0) << "cp did not write";
    char Buf[64];
    const ssize_t N = read(Fd, Buf, sizeof Buf);
    if (N > 0) Got.append(Buf, size_t(N));
    if (N <= 0) break;  // the writer closed
  }
  close(Fd);
  EXPECT_EQ(Got, "payload");
  EXPECT_FALSE(std::ifstream(T.SysPath() + "/x").good());
}

TEST(LinuxProcessTest, MissingProgramFails) {
  EXPECT_FALSE(SpawnProcess(u"/nonexistent/program", {}));
  EXPECT_EQ(LinuxSelfExecutable(), u"/proc/self/exe");
}

// Reads a whole small file ("" when it is missing).
std::string ProcessTestRead(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

// The process group of Pid (0 when unknown).
pid_t ProcessTestGroup(pid_t Pid) {
  const std::string Stat = ProcessTestRead("/proc/" + std::to_string(Pid) + "/stat");
  const size_t Paren = Stat.rfind(')');
  if (Paren == std::string::npos) return 0;
  std::istringstream In(Stat.substr(Paren + 2));
  char State = 0;
  pid_t Parent = 0, Group = 0;
  In >> State >> Parent >> Group;
  return Group;
}

// Ending a child that ignores SIGTERM and whose own child holds its pipe:
// releasing it and Terminate both come back within the grace period, and
// nothing of its group is left.
TEST(LinuxProcessTest, EndingAStubbornChildReachesItsGroupWithinTheGracePeriod) {
  TTempFolder T;
  for (const bool ByTerminate : {false, true}) {
    SCOPED_TRACE(ByTerminate ? "Terminate" : "release");
    const std::string PidFile = T.SysPath() + (ByTerminate ? "/t.pids" : "/r.pids");
    const std::string Script = PidFile + ".sh";
    std::ofstream(Script) << testsupport::StubbornToolScript(PidFile);
    TProcessOutput* P = SpawnProcessWithOutput(u"/bin/sh", {SysPathToString(Script)});
    ASSERT_NE(P, nullptr);
    std::vector<String> Ready;
    for (int I = 0; I < 600 && Ready.empty(); ++I) P->ReadLines(100, Ready);
    const std::vector<pid_t> Pids = testsupport::StubbornToolPids(PidFile);
    ASSERT_EQ(Pids.size(), 2u);
    EXPECT_EQ(ProcessTestGroup(Pids[0]), Pids[0]) << "the child leads a group of its own";
    std::promise<void> Done;
    std::future<void> Ended = Done.get_future();
    int32_t Signal = 0;
    std::thread Closer([&] {
      if (ByTerminate) {
        P->Terminate();
        std::vector<String> Lines;
        while (P->ReadLines(100, Lines)) {
        }
        Signal = P->TermSignal();
      }
      P->Free();
      Done.set_value();
    });
    // A hang guard well past the grace period: a close that waits for the
    // stand-in never comes back by itself.
    const bool InTime = Ended.wait_for(std::chrono::milliseconds(ProcessEndGraceMs * 10)) == std::future_status::ready;
    if (!InTime) {
      for (pid_t Pid : Pids) kill(Pid, SIGKILL);
    }
    Closer.join();
    EXPECT_TRUE(InTime) << "the close waited for the stand-in";
    if (ByTerminate) {
      EXPECT_EQ(Signal, SIGKILL);
    }
    EXPECT_TRUE(testsupport::StubbornToolEnded(Pids));
  }
}

// A child that has ended ends its output even while a process it started
// still holds the pipe open.
TEST(LinuxProcessTest, AnEndedChildEndsItsOutputWhileItsOwnChildHoldsThePipe) {
  TTempFolder T;
  const std::string PidFile = T.SysPath() + "/pid";
  TRef<TProcessOutput> P = TRef<TProcessOutput>::Adopt(SpawnProcessWithOutput(
      u"/bin/sh", {u"-c", u"sleep 1000 & echo $! > \"$0\"; echo done; exit 5", SysPathToString(PidFile)}));
  ASSERT_TRUE(P);
  std::vector<String> Lines;
  bool Running = true;
  for (int I = 0; I < 600 && Running; ++I) Running = P->ReadLines(100, Lines);
  const pid_t Holder = atoi(ProcessTestRead(PidFile).c_str());
  if (Holder > 0) kill(Holder, SIGKILL);
  EXPECT_FALSE(Running) << "the output waited for the pipe's last holder";
  EXPECT_EQ(Lines, std::vector<String>{u"done"});
  EXPECT_EQ(P->ExitCode(), 5);
}

// A line longer than the limit is cut there, at a character's start; the
// rest of it is dropped and the next line comes as it is. A last line
// without a line end is cut the same way.
TEST(LinuxProcessTest, LongLinesAreCut) {
  TRef<TProcessOutput> P = TRef<TProcessOutput>::Adopt(SpawnProcessWithOutput(
      u"/bin/sh", {u"-c",
                   u"printf a; yes \u00e9 | tr -d '\\n' | head -c 300000; echo; echo next; "
                   u"head -c 200000 /dev/zero | tr '\\0' x"}));
  ASSERT_TRUE(P);
  std::vector<String> Lines;
  for (int I = 0; I < 600 && P->ReadLines(100, Lines); ++I) {
  }
  ASSERT_EQ(Lines.size(), 3u);
  EXPECT_EQ(WideStringToUTF8(Lines[0]).size(), MaxProcessLineBytes - 1);
  EXPECT_EQ(Lines[0], u"a" + String((MaxProcessLineBytes - 2) / 2, u'\u00e9'));
  EXPECT_EQ(Lines[1], u"next");
  EXPECT_EQ(Lines[2], String(MaxProcessLineBytes, u'x'));
  EXPECT_EQ(P->ExitCode(), 0);
}

// Run only as the child of the next test: prints its argument 0 and, after
// naming itself, its process name.
TEST(LinuxProcessChild, DISABLED_PrintsItsNames) {
  const std::string CmdLine = ProcessTestRead("/proc/self/cmdline");
  std::printf("argv0=%s\n", CmdLine.c_str());
  LinuxNameProcess();
  char Name[32] = {};
  prctl(PR_GET_NAME, Name);
  std::printf("comm=%s\n", Name);
}

// The program started again through its own image has its own name, not
// "/proc/self/exe" or "exe".
// The lines of this test program run again through its own image for the
// one disabled case Name of LinuxProcessChild.
std::vector<String> RunChildCase(const char16_t* Name) {
  // The child runs its one case whatever shard of the suite this is.
  std::vector<std::pair<std::string, std::string>> Saved;
  for (const char* Shard : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS"})
    if (const char* V = std::getenv(Shard)) {
      Saved.emplace_back(Shard, V);
      unsetenv(Shard);
    }
  TRef<TProcessOutput> P = TRef<TProcessOutput>::Adopt(SpawnProcessWithOutput(
      LinuxSelfExecutable(),
      {String(u"--gtest_filter=LinuxProcessChild.") + Name, u"--gtest_also_run_disabled_tests"}));
  std::vector<String> Lines;
  for (int I = 0; P && I < 1200 && P->ReadLines(100, Lines); ++I) {
  }
  for (const auto& [Shard, Value] : Saved) setenv(Shard.c_str(), Value.c_str(), 1);
  if (!P) ADD_FAILURE() << "the child could not be started";
  return Lines;
}

TEST(LinuxProcessTest, TheProgramsOwnChildrenCarryItsName) {
  const std::vector<String> Lines = RunChildCase(u"DISABLED_PrintsItsNames");
  std::vector<String> Names;
  for (const String& L : Lines)
    if (L.rfind(u"argv0=", 0) == 0 || L.rfind(u"comm=", 0) == 0) Names.push_back(L);
  EXPECT_EQ(Names, (std::vector<String>{u"argv0=videoconverter", u"comm=videoconverter"}));
}

// Run only as the child of the next test: prints the variables handed on.
TEST(LinuxProcessChild, DISABLED_PrintsItsHandedEnvironment) {
  for (const char* Name : {"VC_TEST_HANDED", "VC_TEST_KEPT"})
    std::printf("%s=%s\n", Name, std::getenv(Name) ? std::getenv(Name) : "(none)");
}

// The program's own children get what the process hands on, in place of a
// variable of the same name; the rest of the environment stays.
TEST(LinuxProcessTest, TheProgramsOwnChildrenTakeTheHandedEnvironment) {
  setenv("VC_TEST_HANDED", "old", 1);
  setenv("VC_TEST_KEPT", "kept", 1);
  auto* const Before = ChildEnvironment;
  ChildEnvironment = [] { return std::vector<std::string>{"VC_TEST_HANDED=new value"}; };
  const std::vector<String> Lines = RunChildCase(u"DISABLED_PrintsItsHandedEnvironment");
  ChildEnvironment = Before;
  unsetenv("VC_TEST_HANDED");
  unsetenv("VC_TEST_KEPT");
  std::vector<String> Seen;
  for (const String& L : Lines)
    if (L.rfind(u"VC_TEST_", 0) == 0) Seen.push_back(L);
  EXPECT_EQ(Seen, (std::vector<String>{u"VC_TEST_HANDED=new value", u"VC_TEST_KEPT=kept"}));
}

// A child nobody reads (the desktop's opener, the task list the converter
// starts) writes its output into UnreadChildOutput when that is set,
// appended, not over this process's terminal; a child that is waited for
// keeps the terminal.
TEST(LinuxProcessTest, UnreadChildrenWriteIntoTheNamedFile) {
  TTempFolder T;
  const std::string Log = T.SysPath() + "/program.log", Done = T.SysPath() + "/done";
  std::ofstream(Log) << "earlier\n";
  UnreadChildOutput = SysPathToString(Log);
  ASSERT_TRUE(SpawnProcessReaped(u"/bin/sh", {u"-c", u"echo out; echo err >&2; : > \"$0\"", SysPathToString(Done)}));
  ASSERT_TRUE(testwait::WaitFor("the child ended", [&] { return std::ifstream(Done).good(); }, testwait::Nap()));
  testing::internal::CaptureStdout();
  EXPECT_EQ(SpawnProcessAndWait(u"/bin/sh", {u"-c", u"echo waited"}), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "waited\n");
  UnreadChildOutput.clear();
  std::ifstream In(Log);
  const std::string Text((std::istreambuf_iterator<char>(In)), {});
  EXPECT_EQ(Text, "earlier\nout\nerr\n");
}

// Waiting gives the child's exit code, its arguments unchanged; a child
// that cannot start or ends by a signal gives -1.
TEST(LinuxProcessTest, WaitingGivesTheExitCode) {
  EXPECT_EQ(SpawnProcessAndWait(u"/bin/sh", {u"-c", u"exit $#", u"sh", u"a b", u"c;d"}), 2);
  EXPECT_EQ(SpawnProcessAndWait(u"/bin/sh", {u"-c", u"exit 0"}), 0);
  EXPECT_EQ(SpawnProcessAndWait(u"/bin/sh", {u"-c", u"kill -9 $$"}), -1);
  EXPECT_EQ(SpawnProcessAndWait(u"/nonexistent/program", {}), -1);
}

// The output of a running child comes line by line as it is written; the
// end gives the last unterminated line and the exit code.
TEST(LinuxProcessTest, OutputIsReadWhileTheChildRuns) {
  TTempFolder T;
  const std::string Gate = T.SysPath() + "/gate";
  TRef<TProcessOutput> P = TRef<TProcessOutput>::Adopt(SpawnProcessWithOutput(
      u"/bin/sh", {u"-c", u"echo 'first \u00e9'; printf 'second\\r\\n'; while [ ! -e \"$0\" ]; do sleep 0.02; done; "
                          u"printf tail; exit 4",
                   SysPathToString(Gate)}));
  ASSERT_TRUE(P);
  std::vector<String> Lines;
  EXPECT_TRUE(testwait::WaitFor("the child's first two lines", [&] { return Lines.size() >= 2; },
                                [&] { EXPECT_TRUE(P->ReadLines(100, Lines)); }));
  EXPECT_EQ(Lines, (std::vector<String>{u"first \u00e9", u"second"}));
  // Nothing more while the child waits: the read returns at its timeout.
  EXPECT_TRUE(P->ReadLines(50, Lines));
  EXPECT_EQ(Lines.size(), 2u);
  std::ofstream(Gate) << "";
  const testwait::TDeadline Ends;
  while (P->ReadLines(100, Lines) && !Ends.Passed()) {
  }
  EXPECT_EQ(Lines.back(), u"tail");
  EXPECT_EQ(P->ExitCode(), 4);
  EXPECT_FALSE(P->ReadLines(10, Lines));
  // A child that cannot start gives no process output... or ends at once.
  TRef<TProcessOutput> Missing =
      TRef<TProcessOutput>::Adopt(SpawnProcessWithOutput(u"/nonexistent/program", {}));
  if (Missing) {
    while (Missing->ReadLines(100, Lines)) {
    }
    EXPECT_NE(Missing->ExitCode(), 0);
  }
  // Standard error comes through the same pipe; a killed child names its signal.
  TRef<TProcessOutput> Killed = TRef<TProcessOutput>::Adopt(
      SpawnProcessWithOutput(u"/bin/sh", {u"-c", u"echo to-error >&2; kill -9 $$"}));
  ASSERT_TRUE(Killed);
  std::vector<String> ErrorLines;
  const testwait::TDeadline Killing;
  while (Killed->ReadLines(100, ErrorLines) && !Killing.Passed()) {
  }
  EXPECT_EQ(ErrorLines, std::vector<String>{u"to-error"});
  EXPECT_EQ(Killed->ExitCode(), -1);
  EXPECT_EQ(Killed->TermSignal(), 9);
  const TProcessEnd End = SpawnProcessToEnd(u"/bin/sh", {u"-c", u"kill -15 $$"});
  EXPECT_EQ(ProcessEndText(End), u"was killed by signal 15 (SIGTERM)");
  EXPECT_EQ(ProcessEndText(SpawnProcessToEnd(u"/bin/sh", {u"-c", u"exit 3"})), u"ended with exit code 3");
  EXPECT_EQ(ProcessEndText(TProcessEnd()), u"could not be started");
  // Releasing a child that still runs ends it.
  TRef<TProcessOutput> Long = TRef<TProcessOutput>::Adopt(SpawnProcessWithOutput(u"/bin/sleep", {u"30"}));
  ASSERT_TRUE(Long);
  Long.Reset();
}

}  // namespace
