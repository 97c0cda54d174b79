// The task list on the command line as a user sees it: the program started
// with a clip, its console read through a pseudo-terminal and through a
// pipe, and a task list killed while its encoder runs.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "StateWait.h"
#include "ChildProcess.h"
#include "TaskTestTools.h"
#include "TestPaths.h"
#include "app/tasks/TaskConsole.h"

namespace {

// A one-second clip with sound in Folder; its path.
std::string MakeConsoleClip(const std::string& Folder) {
  const std::string Clip = Folder + "/clip.mp4";
  const int Rc = std::system(("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                              "testsrc2=size=320x240:rate=25:duration=1 -f lavfi -i "
                              "sine=frequency=440:sample_rate=44100:duration=1 -c:v libx264 -pix_fmt yuv420p "
                              "-c:a aac -ac 2 -shortest '" +
                              Clip + "'")
                                 .c_str());
  return Rc == 0 ? Clip : std::string();
}

// The program's environment: data and cache in Folder, no windows.
std::vector<std::string> ConsoleEnvironment(const std::string& Folder) {
  std::vector<std::string> Env;
  for (const auto& [K, V] : EnvironmentWith(
           {{"XDG_DATA_HOME", Folder + "/data"}, {"XDG_CACHE_HOME", Folder + "/cache"}, {"VC_HEADLESS", "1"}}))
    Env.push_back(K + "=" + V);
  return Env;
}

struct TConsoleArgs {
  std::vector<std::string> Text;
  std::vector<char*> Argv, Envp;
  TConsoleArgs(const std::vector<std::string>& Args, const std::vector<std::string>& Env) {
    Text.push_back(VC_PROGRAM);
    Text.insert(Text.end(), Args.begin(), Args.end());
    const size_t Count = Text.size();
    Text.insert(Text.end(), Env.begin(), Env.end());
    for (size_t I = 0; I < Text.size(); ++I) (I < Count ? Argv : Envp).push_back(Text[I].data());
    Argv.push_back(nullptr);
    Envp.push_back(nullptr);
  }
};

// Reads Fd until its end or until TimeoutMs pass without an end.
std::string ReadToEnd(int Fd, int TimeoutMs) {
  std::string Out;
  int Left = TimeoutMs;
  while (Left > 0) {
    pollfd P{Fd, POLLIN, 0};
    const int R = poll(&P, 1, 500);
    if (R < 0 && errno == EINTR) continue;
    if (R == 0) {
      Left -= 500;
      continue;
    }
    char Buf[4096];
    const ssize_t N = read(Fd, Buf, sizeof Buf);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;  // the end (EIO on a terminal whose other side closed)
    Out.append(Buf, size_t(N));
  }
  return Out;
}

// Ends the child Pid: waited for when it ended, else killed by its pid.
int EndConsoleChild(pid_t Pid) {
  int Status = 0;
  if (testwait::WaitFor("the child's end", [&] { return waitpid(Pid, &Status, WNOHANG) == Pid; }, testwait::Nap(50)))
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  kill(Pid, SIGKILL);
  waitpid(Pid, &Status, 0);
  return -4;
}

// What stands on the screen: per line, the text after the last carriage
// return, erase-line sequences taken out; empty lines dropped.
std::vector<std::string> ScreenLines(const std::string& Out) {
  std::vector<std::string> Lines;
  std::istringstream In(Out);
  for (std::string L; std::getline(In, L);) {
    for (size_t At; (At = L.find("\x1b[K")) != std::string::npos;) L.erase(At, 3);
    while (!L.empty() && L.back() == '\r') L.pop_back();
    const size_t Cr = L.rfind('\r');
    if (Cr != std::string::npos) L.erase(0, Cr + 1);
    if (!L.empty()) Lines.push_back(L);
  }
  return Lines;
}

// The lines of one converted clip: the task, the file, its result, its log.
void ExpectConsoleLines(const std::vector<std::string>& Lines, const std::string& Folder, const std::string& All) {
  ASSERT_EQ(Lines.size(), 4u) << All;
  EXPECT_EQ(Lines[0].rfind("videoconverter: queued 1 file as task {", 0), 0u) << All;
  EXPECT_EQ(Lines[1], "clip.mp4 -> " + Folder + "/clip.converted.mp4") << All;
  EXPECT_EQ(Lines[2].rfind(Folder + "/clip.converted.mp4: finished (", 0), 0u) << All;
  ASSERT_EQ(Lines[3].rfind("log: ", 0), 0u) << All;
  // The program's diagnostics and the encoder's statistics are in the log only.
  for (const char* Noise : {"LoadLib", "libx264", "kb/s", "Reeltune"})
    EXPECT_EQ(All.find(Noise), std::string::npos) << Noise;
  const std::string Log = ReadText(Lines[3].substr(5));
  EXPECT_NE(Log.find("== "), std::string::npos);
  EXPECT_NE(Log.find("LoadLib"), std::string::npos);
  EXPECT_NE(Log.find("kb/s"), std::string::npos);
  EXPECT_NE(Log.find("encoding finished"), std::string::npos);
}

TEST(TaskConsoleRun, OnATerminalTheProgressLineIsRedrawnInPlace) {
  TTempFolder Tmp;
  const std::string Clip = MakeConsoleClip(Tmp.SysPath());
  ASSERT_FALSE(Clip.empty());
  TConsoleArgs A({Clip}, ConsoleEnvironment(Tmp.SysPath()));
  int Master = -1;
  const pid_t Pid = forkpty(&Master, nullptr, nullptr, nullptr);
  ASSERT_GE(Pid, 0);
  if (Pid == 0) {
    execve(A.Argv[0], A.Argv.data(), A.Envp.data());
    _exit(127);
  }
  const std::string Out = ReadToEnd(Master, 240000);
  close(Master);
  EXPECT_EQ(EndConsoleChild(Pid), 0) << Out;
  ExpectConsoleLines(ScreenLines(Out), Tmp.SysPath(), Out);
  // A progress text is only ever followed by another one or by the result.
  for (size_t At = Out.find(" %, "); At != std::string::npos; At = Out.find(" %, ", At + 1)) {
    const size_t End = Out.find_first_of("\r\n", At);
    ASSERT_NE(End, std::string::npos);
    EXPECT_EQ(Out[End], '\r') << Out;
  }
}

// The program run with Args, its standard output on a pipe (standard
// error dropped) until it ends; its exit code in Rc.
std::string RunOnPipe(const std::vector<std::string>& Args, const std::string& Folder, int& Rc) {
  TConsoleArgs A(Args, ConsoleEnvironment(Folder));
  int Fds[2];
  Rc = -5;
  if (pipe2(Fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Fds[1], 1);
  posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t Pid = 0;
  const int Spawned = posix_spawn(&Pid, A.Argv[0], &Actions, nullptr, A.Argv.data(), A.Envp.data());
  posix_spawn_file_actions_destroy(&Actions);
  close(Fds[1]);
  if (Spawned != 0) {
    close(Fds[0]);
    return {};
  }
  const std::string Out = ReadToEnd(Fds[0], 240000);
  close(Fds[0]);
  Rc = EndConsoleChild(Pid);
  return Out;
}

TEST(TaskConsoleRun, OnAPipeEachStateIsOneLine) {
  TTempFolder Tmp;
  const std::string Clip = MakeConsoleClip(Tmp.SysPath());
  ASSERT_FALSE(Clip.empty());
  int Rc = 0;
  const std::string Out = RunOnPipe({Clip}, Tmp.SysPath(), Rc);
  EXPECT_EQ(Rc, 0) << Out;
  EXPECT_EQ(Out.find('\r'), std::string::npos) << Out;
  EXPECT_EQ(Out.find('\x1b'), std::string::npos) << Out;
  ExpectConsoleLines(ScreenLines(Out), Tmp.SysPath(), Out);
}

// A clip whose index the demuxer extends while the clip's end is sought
// (the index moves in memory as it grows; a crafted 4.8 KB AVI) converts
// without a memory fault, every picture the command-line tool decodes in
// the output.
TEST(TaskConsoleRun, AClipWhoseIndexGrowsAsItIsReadConverts) {
  TTempFolder Tmp;
  const std::string Folder = Tmp.SysPath();
  const std::string Clip = Folder + "/clip.avi";
  std::filesystem::copy_file(std::string(TestDataDir()) + "/../../fuzz/crashes/ffmpeg_stream/index-realloc-avi", Clip);
  int Rc = 0;
  const std::string Out = RunOnPipe({Clip}, Folder, Rc);
  EXPECT_EQ(Rc, 0) << Out;
  const std::vector<std::string> Lines = ScreenLines(Out);
  ASSERT_GE(Lines.size(), 3u) << Out;
  EXPECT_EQ(Lines[1], "clip.avi -> " + Folder + "/clip.converted.mp4") << Out;
  EXPECT_EQ(Lines[2].rfind(Folder + "/clip.converted.mp4: finished (", 0), 0u) << Out;
  auto Probe = [](const std::string& File) {
    std::string Text;
    FILE* P = popen(("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                     "stream=width,height,nb_read_frames -of csv=p=0 '" + File + "'").c_str(), "r");
    if (!P) return Text;
    char Buf[256];
    while (fgets(Buf, sizeof Buf, P)) Text += Buf;
    pclose(P);
    return Text;
  };
  EXPECT_EQ(Probe(Clip), "16,16,2\n");
  const std::string Got = Probe(Folder + "/clip.converted.mp4");
  ASSERT_EQ(Got.rfind("16,16,", 0), 0u) << Got;
  EXPECT_GE(std::atoi(Got.c_str() + 6), 2) << Got;
}

// The children of Pid (from each process's status).
std::vector<pid_t> ChildrenOfConsolePid(pid_t Pid) {
  std::vector<pid_t> Children;
  DIR* D = opendir("/proc");
  if (!D) return Children;
  while (dirent* E = readdir(D)) {
    const pid_t P = pid_t(std::atoi(E->d_name));
    if (P <= 0) continue;
    std::ifstream S("/proc/" + std::string(E->d_name) + "/stat");
    std::string Stat;
    std::getline(S, Stat);
    const size_t Close = Stat.rfind(')');
    if (Close == std::string::npos) continue;
    std::istringstream Fields(Stat.substr(Close + 2));
    char State = 0;
    int Parent = 0;
    Fields >> State >> Parent;
    if (Parent == Pid && State != 'Z') Children.push_back(P);
  }
  closedir(D);
  return Children;
}

// True once Pid has ended (gone, or a zombie left for its new parent).
bool ConsolePidEnded(pid_t Pid) {
  std::ifstream S("/proc/" + std::to_string(Pid) + "/stat");
  std::string Stat;
  if (!std::getline(S, Stat)) return true;
  const size_t Close = Stat.rfind(')');
  return Close != std::string::npos && Close + 2 < Stat.size() && Stat[Close + 2] == 'Z';
}

TEST(TaskConsoleRun, AKilledTaskListTakesItsEncoderAlongAndIsReported) {
  TTempFolder Tmp;
  const std::string Clip = MakeConsoleClip(Tmp.SysPath());
  ASSERT_FALSE(Clip.empty());
  TConsoleArgs A({Clip}, ConsoleEnvironment(Tmp.SysPath()));
  const std::string Err = Tmp.SysPath() + "/stderr.txt";
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 2, Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t Launcher = 0;
  const int Rc = posix_spawn(&Launcher, A.Argv[0], &Actions, nullptr, A.Argv.data(), A.Envp.data());
  posix_spawn_file_actions_destroy(&Actions);
  ASSERT_EQ(Rc, 0);
  // The launcher starts the task list, the task list the encoder.
  pid_t List = 0, Encoder = 0;
  EXPECT_TRUE(testwait::WaitFor(
      "the task list and its encoder started",
      [&] {
        if (List == 0) {
          const std::vector<pid_t> C = ChildrenOfConsolePid(Launcher);
          if (!C.empty()) List = C[0];
        } else {
          const std::vector<pid_t> C = ChildrenOfConsolePid(List);
          if (!C.empty()) Encoder = C[0];
        }
        return Encoder != 0;
      },
      testwait::Nap(50)));
  if (List) kill(List, SIGKILL);
  const bool Ended =
      Encoder && testwait::WaitFor("the encoder's end", [&] { return ConsolePidEnded(Encoder); }, testwait::Nap(50));
  EXPECT_TRUE(Ended) << "the encoder outlived its task list";
  if (Encoder && !Ended) kill(Encoder, SIGKILL);
  EXPECT_EQ(EndConsoleChild(Launcher), 1);
  const std::string Said = ReadText(Err);
  EXPECT_NE(Said.find("videoconverter: the task list was killed by signal 9 (SIGKILL)"), std::string::npos) << Said;
  EXPECT_EQ(Said.find("could not be started"), std::string::npos) << Said;
}

TEST(TaskConsoleRun, AnEncoderWhoseParentHasEndedDoesNotStart) {
  TTempFolder Tmp;
  // Process 1 started nothing here: the encode is nobody's.
  const std::string Out = Tmp.SysPath() + "/out.txt", Err = Tmp.SysPath() + "/err.txt";
  const int Rc = RunChild(VC_PROGRAM,
                          {"-encoder", Tmp.SysPath() + "/p.kiv|0|" + Tmp.SysPath() + "/o.mp4|||||||64|64|aac|libx264|230|"
                                                         "25|1|128|44100|0|64|-crf|-preset ultrafast|[64x64, 23]",
                           "-parent", "1"},
                          EnvironmentWith({{"XDG_DATA_HOME", Tmp.SysPath() + "/data"},
                                           {"XDG_CACHE_HOME", Tmp.SysPath() + "/cache"},
                                           {"VC_HEADLESS", "1"}}),
                          Out, Err, 120000);
  EXPECT_EQ(Rc, 1) << ReadText(Err);
  EXPECT_NE(ReadText(Out).find("encoding failed: the process that started this encode has ended"), std::string::npos)
      << ReadText(Out);
  EXPECT_FALSE(std::filesystem::exists(Tmp.SysPath() + "/o.mp4.partial"));
}

TEST(TaskConsoleText, TheTimeLeftOnlyOnceThreePercentOrThreeSecondsAreDone) {
  const std::pair<std::string, std::string> Cases[] = {
      {S(TaskProgressText(0, 0, 500)), "0 %, elapsed 00:00"},
      {S(TaskProgressText(1, 2.5, 900)), "1 %, 2.5 fps, elapsed 00:00"},
      {S(TaskProgressText(3, 24, 1200)), "3 %, 24 fps, elapsed 00:01, remaining 00:38"},
      {S(TaskProgressText(1, 24, 3000)), "1 %, 24 fps, elapsed 00:03, remaining 04:57"},
      {S(TaskProgressText(50, 0, 3723000)), "50 %, elapsed 1:02:03, remaining 1:02:03"},
      {S(TaskProgressText(100, 30, 9000)), "100 %, 30 fps, elapsed 00:09"}};
  for (const auto& [Got, Want] : Cases) EXPECT_EQ(Got, Want);
}

}  // namespace
