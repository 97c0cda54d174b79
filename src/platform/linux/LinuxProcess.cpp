#include "platform/linux/LinuxProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>

#include "base/UTF8.h"

extern char** environ;

bool SpawnProcess(const String& Program, const std::vector<String>& Args) {
  std::vector<std::string> Owned;
  Owned.reserve(Args.size() + 1);
  Owned.push_back(StringToSysPath(Program));
  for (const String& A : Args) Owned.push_back(StringToSysPath(A));
  std::vector<char*> Argv;
  for (std::string& S : Owned) Argv.push_back(S.data());
  Argv.push_back(nullptr);

  // The child starts with default signal handling and an empty mask.
  posix_spawnattr_t Attr;
  if (posix_spawnattr_init(&Attr) != 0) return false;
  sigset_t Default, Empty;
  sigfillset(&Default);
  sigemptyset(&Empty);
  posix_spawnattr_setsigdefault(&Attr, &Default);
  posix_spawnattr_setsigmask(&Attr, &Empty);
  posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t Pid = 0;
  const int Rc = posix_spawn(&Pid, Owned[0].c_str(), nullptr, &Attr, Argv.data(), environ);
  posix_spawnattr_destroy(&Attr);
  return Rc == 0;
}

String LinuxSelfExecutable() { return u"/proc/self/exe"; }
