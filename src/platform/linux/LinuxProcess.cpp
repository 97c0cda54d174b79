#include "platform/linux/LinuxProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <utility>

#include "base/Clock.h"
#include "base/UTF8.h"

extern char** environ;

namespace {

// Starts the child; its pid, or 0 when it could not be started.
// OutputFd, when not negative, becomes the child's standard output.
pid_t SpawnChild(const String& Program, const std::vector<String>& Args, int OutputFd = -1, int CloseFd = -1) {
  std::vector<std::string> Owned;
  Owned.reserve(Args.size() + 1);
  Owned.push_back(StringToSysPath(Program));
  for (const String& A : Args) Owned.push_back(StringToSysPath(A));
  std::vector<char*> Argv;
  for (std::string& S : Owned) Argv.push_back(S.data());
  Argv.push_back(nullptr);

  // The child starts with default signal handling and an empty mask.
  posix_spawnattr_t Attr;
  if (posix_spawnattr_init(&Attr) != 0) return 0;
  sigset_t Default, Empty;
  sigfillset(&Default);
  sigemptyset(&Empty);
  posix_spawnattr_setsigdefault(&Attr, &Default);
  posix_spawnattr_setsigmask(&Attr, &Empty);
  posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawn_file_actions_t Actions;
  const bool Redirect = OutputFd >= 0;
  if (Redirect) {
    posix_spawn_file_actions_init(&Actions);
    if (CloseFd >= 0) posix_spawn_file_actions_addclose(&Actions, CloseFd);
    posix_spawn_file_actions_adddup2(&Actions, OutputFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&Actions, OutputFd, STDERR_FILENO);
    posix_spawn_file_actions_addclose(&Actions, OutputFd);
  }
  pid_t Pid = 0;
  const int Rc = posix_spawn(&Pid, Owned[0].c_str(), Redirect ? &Actions : nullptr, &Attr, Argv.data(), environ);
  if (Redirect) posix_spawn_file_actions_destroy(&Actions);
  posix_spawnattr_destroy(&Attr);
  return Rc == 0 ? Pid : 0;
}

TProcessEnd WaitChildEnd(pid_t Pid) {
  TProcessEnd End;
  End.Started = true;
  int Status = 0;
  pid_t R;
  do {
    R = waitpid(Pid, &Status, 0);
  } while (R < 0 && errno == EINTR);
  if (R != Pid) return End;
  if (WIFEXITED(Status)) End.ExitCode = WEXITSTATUS(Status);
  if (WIFSIGNALED(Status)) End.Signal = WTERMSIG(Status);
  return End;
}

int32_t WaitChild(pid_t Pid) { return WaitChildEnd(Pid).ExitCode; }

class TLinuxProcessOutput : public TProcessOutput {
public:
  TLinuxProcessOutput(pid_t Pid, int Fd) : FPid(Pid), FFd(Fd) {}

  bool ReadLines(int32_t TimeoutMs, std::vector<String>& Lines) override {
    if (FFd < 0) return false;
    const int64_t Deadline = TimeGetTimeEx() + std::max<int32_t>(TimeoutMs, 0);
    for (;;) {
      struct pollfd P = {FFd, POLLIN, 0};
      const int64_t Left = std::max<int64_t>(Deadline - TimeGetTimeEx(), 0);
      const int R = poll(&P, 1, int(Left));
      if (R < 0 && errno == EINTR) continue;
      if (R <= 0) return true;  // nothing more within the time
      char Buf[4096];
      const ssize_t N = read(FFd, Buf, sizeof Buf);
      if (N < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (N <= 0) {
        // The write end is closed: the process has ended (or closed it).
        if (!FPending.empty()) Lines.push_back(UTF8ToWideString(std::exchange(FPending, std::string())));
        close(std::exchange(FFd, -1));
        const TProcessEnd End = WaitChildEnd(std::exchange(FPid, 0));
        FExitCode = End.ExitCode;
        FSignal = End.Signal;
        return false;
      }
      FPending.append(Buf, size_t(N));
      bool Any = false;
      for (size_t End; (End = FPending.find('\n')) != std::string::npos;) {
        std::string Line = FPending.substr(0, End);
        if (!Line.empty() && Line.back() == '\r') Line.pop_back();
        Lines.push_back(UTF8ToWideString(Line));
        FPending.erase(0, End + 1);
        Any = true;
      }
      if (Any) return true;
    }
  }

  int32_t ExitCode() const override { return FExitCode; }
  int32_t TermSignal() const override { return FSignal; }

  void Terminate() override {
    if (FPid > 0) kill(FPid, SIGTERM);
  }

protected:
  void Dispose() override {
    if (FFd >= 0) close(std::exchange(FFd, -1));
    if (FPid > 0) {
      kill(FPid, SIGTERM);
      (void)WaitChild(std::exchange(FPid, 0));
    }
    TProcessOutput::Dispose();
  }

private:
  pid_t FPid;
  int FFd;
  int32_t FExitCode = -1;
  int32_t FSignal = 0;
  std::string FPending;
};

}  // namespace

bool SpawnProcess(const String& Program, const std::vector<String>& Args) { return SpawnChild(Program, Args) != 0; }

bool SpawnProcessReaped(const String& Program, const std::vector<String>& Args) {
  const pid_t Pid = SpawnChild(Program, Args);
  if (Pid == 0) return false;
  // Nobody waits for this child: a thread of its own reaps it when it ends,
  // so no finished child stays behind as a zombie.
  std::thread([Pid] { (void)WaitChild(Pid); }).detach();
  return true;
}

int32_t SpawnProcessAndWait(const String& Program, const std::vector<String>& Args) {
  const pid_t Pid = SpawnChild(Program, Args);
  if (Pid == 0) return -1;
  return WaitChild(Pid);
}

TProcessEnd SpawnProcessToEnd(const String& Program, const std::vector<String>& Args) {
  const pid_t Pid = SpawnChild(Program, Args);
  if (Pid == 0) return TProcessEnd();
  return WaitChildEnd(Pid);
}

int64_t LinuxProcessId() { return int64_t(getpid()); }

bool LinuxEndWithParent(int64_t ParentId) {
  // The signal comes when the thread that started this process ends; the
  // program starts its children from the main thread, which lives as long
  // as the process.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return false;
  // A parent that ended before the call has handed this process on to
  // another (init or a subreaper): then no signal will come.
  return int64_t(getppid()) == ParentId;
}

TProcessOutput* SpawnProcessWithOutput(const String& Program, const std::vector<String>& Args) {
  int Fds[2];
  if (pipe2(Fds, O_CLOEXEC) != 0) return nullptr;
  const pid_t Pid = SpawnChild(Program, Args, Fds[1], Fds[0]);
  close(Fds[1]);
  if (Pid == 0) {
    close(Fds[0]);
    return nullptr;
  }
  return new TLinuxProcessOutput(Pid, Fds[0]);
}

String LinuxSelfExecutable() { return u"/proc/self/exe"; }
