#include "platform/linux/LinuxProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "base/Clock.h"
#include "base/Monitor.h"
#include "base/UTF8.h"

extern char** environ;

const int32_t ProcessEndGraceMs = 3000;
const char16_t* const ChildProgramName = u"videoconverter";
const size_t MaxProcessLineBytes = 64 * 1024;

namespace {

const char16_t* const SelfExecutablePath = u"/proc/self/exe";

// Appends to the file that takes the output of children nobody reads
// (UnreadChildOutput); -1 when there is none or it cannot be opened.
int OpenUnreadOutput() {
  if (UnreadChildOutput.empty()) return -1;
  // Never through a link, as the program log.
  return open(StringToSysPath(UnreadChildOutput).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
              0644);
}

// Starts the child; its pid, or 0 when it could not be started. OutputFd,
// when not negative, becomes the child's standard output, and the child
// then leads a process group of its own. Otherwise, with Unread, the
// child's standard output and error go to UnreadChildOutput when that is
// set: nobody reads what it says there, so it is kept in the log rather
// than written over the user's terminal.
pid_t SpawnChild(const String& Program, const std::vector<String>& Args, int OutputFd = -1, int CloseFd = -1,
                 bool Unread = false) {
  std::vector<std::string> Owned;
  Owned.reserve(Args.size() + 2);
  // The program itself is started through its image, under its own name.
  Owned.push_back(StringToSysPath(Program == SelfExecutablePath ? String(ChildProgramName) : Program));
  for (const String& A : Args) Owned.push_back(StringToSysPath(A));
  std::vector<char*> Argv;
  for (std::string& S : Owned) Argv.push_back(S.data());
  Argv.push_back(nullptr);
  // The program's own children take what this process hands on.
  std::vector<std::string> Extra;
  if (Program == SelfExecutablePath && ChildEnvironment) Extra = ChildEnvironment();
  std::vector<char*> Envp;
  if (!Extra.empty()) {
    for (char** E = environ; E && *E; ++E) {
      const std::string_view Entry(*E);
      const size_t Eq = Entry.find('=');
      bool Replaced = false;
      for (const std::string& X : Extra)
        Replaced = Replaced || (Eq != std::string_view::npos && X.size() > Eq && X.compare(0, Eq + 1, Entry.substr(0, Eq + 1)) == 0);
      if (!Replaced) Envp.push_back(*E);
    }
    for (std::string& X : Extra) Envp.push_back(X.data());
    Envp.push_back(nullptr);
  }

  // The child starts with default signal handling and an empty mask.
  posix_spawnattr_t Attr;
  if (posix_spawnattr_init(&Attr) != 0) return 0;
  sigset_t Default, Empty;
  sigfillset(&Default);
  sigemptyset(&Empty);
  posix_spawnattr_setsigdefault(&Attr, &Default);
  posix_spawnattr_setsigmask(&Attr, &Empty);
  posix_spawn_file_actions_t Actions;
  const bool Redirect = OutputFd >= 0;
  const int UnreadFd = !Redirect && Unread ? OpenUnreadOutput() : -1;
  // A child whose output is read is one the program may end: a group of its
  // own lets the end reach whatever it started too. Other children stay in
  // the caller's group, where a terminal's interrupt reaches them with it.
  posix_spawnattr_setpgroup(&Attr, 0);
  posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                      (Redirect ? POSIX_SPAWN_SETPGROUP : 0));
  if (Redirect) {
    posix_spawn_file_actions_init(&Actions);
    if (CloseFd >= 0) posix_spawn_file_actions_addclose(&Actions, CloseFd);
    posix_spawn_file_actions_adddup2(&Actions, OutputFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&Actions, OutputFd, STDERR_FILENO);
    posix_spawn_file_actions_addclose(&Actions, OutputFd);
  } else if (UnreadFd >= 0) {
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, UnreadFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&Actions, UnreadFd, STDERR_FILENO);
  }
  const bool HasActions = Redirect || UnreadFd >= 0;
  pid_t Pid = 0;
  const std::string Path = StringToSysPath(Program);
  const int Rc = posix_spawn(&Pid, Path.c_str(), HasActions ? &Actions : nullptr, &Attr, Argv.data(),
                               Envp.empty() ? environ : Envp.data());
  if (HasActions) posix_spawn_file_actions_destroy(&Actions);
  if (UnreadFd >= 0) close(UnreadFd);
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

// A pollable descriptor that becomes readable when the child Pid ends; -1
// when the kernel has none (then the waits look in slices).
int OpenPidFd(pid_t Pid) {
#ifdef SYS_pidfd_open
  return int(syscall(SYS_pidfd_open, Pid, 0));
#else
  (void)Pid;
  return -1;
#endif
}

// Reaps Pid when it has ended; true then, with End filled.
bool TryReapChild(pid_t Pid, TProcessEnd& End) {
  int Status = 0;
  pid_t R;
  do {
    R = waitpid(Pid, &Status, WNOHANG);
  } while (R < 0 && errno == EINTR);
  if (R == 0) return false;
  End.Started = true;
  if (R == Pid) {
    if (WIFEXITED(Status)) End.ExitCode = WEXITSTATUS(Status);
    if (WIFSIGNALED(Status)) End.Signal = WTERMSIG(Status);
  }
  return true;
}

// Waits at most Ms for Pid to end (through PidFd when there is one); true
// once it was reaped, with End filled.
bool WaitChildFor(pid_t Pid, int PidFd, int64_t Ms, TProcessEnd& End) {
  const int64_t Deadline = TimeGetTimeEx() + std::max<int64_t>(Ms, 0);
  for (;;) {
    if (TryReapChild(Pid, End)) return true;
    const int64_t Left = Deadline - TimeGetTimeEx();
    if (Left <= 0) return false;
    if (PidFd >= 0) {
      struct pollfd P = {PidFd, POLLIN, 0};
      (void)poll(&P, 1, int(Left));
    } else {
      struct pollfd None = {-1, 0, 0};
      (void)poll(&None, 1, int(std::min<int64_t>(Left, 20)));
    }
  }
}

class TLinuxProcessOutput : public TProcessOutput {
public:
  TLinuxProcessOutput(pid_t Pid, int Fd) : FPid(Pid), FFd(Fd), FPidFd(OpenPidFd(Pid)) {
    // The pipe is drained without blocking once the child has ended.
    fcntl(FFd, F_SETFL, fcntl(FFd, F_GETFL) | O_NONBLOCK);
  }

  bool ReadLines(int32_t TimeoutMs, std::vector<String>& Lines) override {
    if (FFd < 0) return false;
    const int64_t Deadline = TimeGetTimeEx() + std::max<int32_t>(TimeoutMs, 0);
    for (;;) {
      // A child asked to end that is still there after the grace period is
      // killed, with its group.
      if (FKillAt != 0 && FPid > 0 && TimeGetTimeEx() >= FKillAt) {
        kill(-FPid, SIGKILL);
        FKillAt = 0;
      }
      TProcessEnd End;
      if (FPid > 0 && TryReapChild(FPid, End)) {
        // The child has ended: what it wrote is read, and a pipe that
        // something it started still holds is not waited for.
        FPid = 0;
        DrainPipe(Lines);
        Finish(End, Lines);
        return false;
      }
      const int64_t Now = TimeGetTimeEx();
      int64_t Left = std::max<int64_t>(Deadline - Now, 0);
      if (FKillAt != 0) Left = std::min<int64_t>(Left, std::max<int64_t>(FKillAt - Now, 0));
      // Without a descriptor for the child's end, the pipe is polled in
      // slices so that an ended child is noticed.
      if (FPidFd < 0) Left = std::min<int64_t>(Left, 50);
      struct pollfd P[2] = {{FFd, POLLIN, 0}, {FPidFd, POLLIN, 0}};
      const int R = poll(P, FPidFd >= 0 ? 2 : 1, int(Left));
      if (R < 0 && errno == EINTR) continue;
      if (R < 0) return true;
      if (R == 0) {
        if (TimeGetTimeEx() >= Deadline) return true;  // nothing more within the time
        continue;
      }
      if (P[0].revents == 0) continue;  // the child ended: reaped above
      char Buf[4096];
      const ssize_t N = read(FFd, Buf, sizeof Buf);
      if (N < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (N <= 0) {
        // The write end is closed: the process has ended (or closed it).
        close(std::exchange(FFd, -1));
        TProcessEnd Ended;
        if (FPid > 0) Ended = WaitChildEnd(std::exchange(FPid, 0));
        Finish(Ended, Lines);
        return false;
      }
      if (Append(Buf, size_t(N), Lines)) return true;
    }
  }

  int32_t ExitCode() const override { return FExitCode; }
  int32_t TermSignal() const override { return FSignal; }

  void Terminate() override {
    if (FPid <= 0 || FKillAt != 0) return;
    kill(-FPid, SIGTERM);
    FKillAt = TimeGetTimeEx() + ProcessEndGraceMs;
  }

protected:
  void Dispose() override {
    if (FFd >= 0) close(std::exchange(FFd, -1));
    if (FPid > 0) {
      const pid_t Pid = std::exchange(FPid, 0);
      kill(-Pid, SIGTERM);
      TProcessEnd End;
      const int64_t Grace = FKillAt != 0 ? std::max<int64_t>(FKillAt - TimeGetTimeEx(), 0) : ProcessEndGraceMs;
      if (!WaitChildFor(Pid, FPidFd, Grace, End)) {
        kill(-Pid, SIGKILL);
        (void)WaitChildEnd(Pid);
      }
    }
    if (FPidFd >= 0) close(std::exchange(FPidFd, -1));
    TProcessOutput::Dispose();
  }

private:
  pid_t FPid;
  int FFd;
  int FPidFd;
  int64_t FKillAt = 0;
  int32_t FExitCode = -1;
  int32_t FSignal = 0;
  std::string FPending;
  // The rest of a line that was cut is being skipped.
  bool FSkipping = false;

  void Finish(const TProcessEnd& End, std::vector<String>& Lines) {
    if (!FPending.empty() && !FSkipping) Lines.push_back(UTF8ToWideString(std::exchange(FPending, std::string())));
    FPending.clear();
    if (FFd >= 0) close(std::exchange(FFd, -1));
    if (FPidFd >= 0) close(std::exchange(FPidFd, -1));
    FExitCode = End.ExitCode;
    FSignal = End.Signal;
  }

  // Reads what the pipe holds now, without waiting.
  void DrainPipe(std::vector<String>& Lines) {
    char Buf[4096];
    // Bounded: something the child started may still be writing.
    for (int32_t Reads = 0; Reads < 256; ++Reads) {
      const ssize_t N = read(FFd, Buf, sizeof Buf);
      if (N < 0 && errno == EINTR) continue;
      if (N <= 0) return;
      (void)Append(Buf, size_t(N), Lines);
    }
  }

  // Adds output; true when a line was completed. A line longer than
  // MaxProcessLineBytes is cut there (at a character's start) and the rest
  // of it up to its line feed dropped.
  bool Append(const char* Data, size_t Size, std::vector<String>& Lines) {
    bool Any = false;
    for (size_t I = 0; I < Size;) {
      const char* Lf = static_cast<const char*>(std::memchr(Data + I, '\n', Size - I));
      const size_t Stop = Lf ? size_t(Lf - Data) : Size;
      if (!FSkipping) {
        // A few bytes past the limit show where the last character starts.
        const size_t Room = MaxProcessLineBytes + 4 - FPending.size();
        FPending.append(Data + I, std::min(Stop - I, Room));
        if (FPending.size() > MaxProcessLineBytes) {
          size_t Cut = MaxProcessLineBytes;
          while (Cut > 0 && (uint8_t(FPending[Cut]) & 0xC0) == 0x80) --Cut;
          FPending.resize(Cut);
          Lines.push_back(UTF8ToWideString(std::exchange(FPending, std::string())));
          FSkipping = true;
          Any = true;
        }
      }
      if (!Lf) break;
      if (!FSkipping) {
        if (!FPending.empty() && FPending.back() == '\r') FPending.pop_back();
        Lines.push_back(UTF8ToWideString(std::exchange(FPending, std::string())));
        Any = true;
      }
      FSkipping = false;
      I = Stop + 1;
    }
    return Any;
  }
};

}  // namespace

bool SpawnProcess(const String& Program, const std::vector<String>& Args) {
  return SpawnChild(Program, Args, -1, -1, true) != 0;
}

bool SpawnProcessReaped(const String& Program, const std::vector<String>& Args) {
  return SpawnProcessReaped(Program, Args, TProcessEndReport{});
}

bool SpawnProcessReaped(const String& Program, const std::vector<String>& Args, const TProcessEndReport& Report) {
  const pid_t Pid = SpawnChild(Program, Args, -1, -1, true);
  if (Pid == 0) return false;
  // Nobody waits for this child: a thread of its own reaps it when it ends,
  // so no finished child stays behind as a zombie, and tells the report's
  // box how it ended. The box is held until then.
  TPostBox* Box = Report.Box;
  TRefObject::AddRef(Box);
  std::thread([Pid, Box, Id = Report.MessageID] {
    const TProcessEnd End = WaitChildEnd(Pid);
    if (!Box) return;
    Box->PostMessage(Id, new TProcessEndData(End));
    Box->Free();
  }).detach();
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
  // SIGTERM, so that the child can remove what it leaves half-written.
  if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) return false;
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

String LinuxSelfExecutable() { return SelfExecutablePath; }

void LinuxNameProcess() {
  char Name[32] = {};
  if (prctl(PR_GET_NAME, Name) != 0 || std::strcmp(Name, "exe") != 0) return;
  const std::string Own = StringToSysPath(ChildProgramName);
  (void)prctl(PR_SET_NAME, Own.c_str());
}
