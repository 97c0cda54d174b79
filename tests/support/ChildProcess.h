#pragma once
// Runs a program of the build as a child process for a test: an argument
// array, an environment of its own, standard output and error into files,
// and a bounded wait after which the child is killed by its pid.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

extern char** environ;

// The current environment with Extra set over it.
inline std::map<std::string, std::string> EnvironmentWith(const std::map<std::string, std::string>& Extra) {
  std::map<std::string, std::string> Env;
  for (char** E = environ; *E; ++E) {
    const std::string S = *E;
    const size_t Eq = S.find('=');
    if (Eq != std::string::npos) Env[S.substr(0, Eq)] = S.substr(Eq + 1);
  }
  for (const auto& [K, V] : Extra) Env[K] = V;
  return Env;
}

// Runs Program with Args (argument 0 added) and Env; standard output and
// error go to OutPath and ErrPath ("/dev/null" to drop them). Returns the
// exit code, -1 when it ended by a signal, -2 when it could not start, -4
// when it did not end within TimeoutMs (it is then killed). PeakKb, when
// given, gets the child's peak resident memory in KB.
inline int RunChild(const std::string& Program, const std::vector<std::string>& Args,
                    const std::map<std::string, std::string>& Env, const std::string& OutPath,
                    const std::string& ErrPath, int TimeoutMs = 600000, long* PeakKb = nullptr) {
  std::vector<std::string> EnvText;
  for (const auto& [K, V] : Env) EnvText.push_back(K + "=" + V);
  std::vector<char*> Envp, Argv;
  for (auto& S : EnvText) Envp.push_back(S.data());
  Envp.push_back(nullptr);
  std::vector<std::string> All{Program};
  All.insert(All.end(), Args.begin(), Args.end());
  for (auto& S : All) Argv.push_back(S.data());
  Argv.push_back(nullptr);

  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 1, OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&Actions, 2, ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t Pid = 0;
  const int Rc = posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, Argv.data(), Envp.data());
  posix_spawn_file_actions_destroy(&Actions);
  if (Rc != 0) return -2;
  // The child's pid descriptor becomes readable when it ends.
  const int Fd = int(syscall(SYS_pidfd_open, Pid, 0));
  bool TimedOut = false;
  if (Fd >= 0) {
    pollfd P{Fd, POLLIN, 0};
    int R;
    do {
      R = poll(&P, 1, TimeoutMs);
    } while (R < 0 && errno == EINTR);
    if (R == 0) {
      TimedOut = true;
      kill(Pid, SIGKILL);
    }
    close(Fd);
  }
  int Status = 0;
  rusage Usage{};
  if (wait4(Pid, &Status, 0, &Usage) != Pid) return -3;
  if (PeakKb) *PeakKb = Usage.ru_maxrss;
  if (TimedOut) return -4;
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}
