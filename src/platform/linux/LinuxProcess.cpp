#include "platform/linux/LinuxProcess.h"

#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "base/UTF8.h"

extern char** environ;

namespace {

// Starts the child; its pid, or 0 when it could not be started.
pid_t SpawnChild(const String& Program, const std::vector<String>& Args) {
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
  pid_t Pid = 0;
  const int Rc = posix_spawn(&Pid, Owned[0].c_str(), nullptr, &Attr, Argv.data(), environ);
  posix_spawnattr_destroy(&Attr);
  return Rc == 0 ? Pid : 0;
}

}  // namespace

bool SpawnProcess(const String& Program, const std::vector<String>& Args) { return SpawnChild(Program, Args) != 0; }

int32_t SpawnProcessAndWait(const String& Program, const std::vector<String>& Args) {
  const pid_t Pid = SpawnChild(Program, Args);
  if (Pid == 0) return -1;
  int Status = 0;
  pid_t R;
  do {
    R = waitpid(Pid, &Status, 0);
  } while (R < 0 && errno == EINTR);
  if (R != Pid || !WIFEXITED(Status)) return -1;
  return WEXITSTATUS(Status);
}

String LinuxSelfExecutable() { return u"/proc/self/exe"; }
