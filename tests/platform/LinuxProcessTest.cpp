#include "platform/linux/LinuxProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "StateWait.h"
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
