// A stand-in for an outside tool that will not end when asked: a shell
// script that ignores SIGTERM, starts a child of its own that holds its
// standard output open (and ignores SIGTERM too), writes "<own pid> <child
// pid>" to a file and then runs until it is killed. A rescue watch kills both
// when what the test waits for has not come back within a generous ceiling,
// so that a test of ending such a tool fails instead of hanging.
#pragma once

#include <signal.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// The script's text (with its "#!/bin/sh" line); PidFile gets the pids.
inline std::string StubbornToolScript(const std::string& PidFile) {
  return "#!/bin/sh\ntrap '' TERM\nsleep 1000 &\necho $$ $! > '" + PidFile +
         ".tmp'\nmv '" + PidFile + ".tmp' '" + PidFile + "'\necho ready\nwhile :; do sleep 1; done\n";
}

// The pids the script wrote; empty while it has not written them.
inline std::vector<pid_t> StubbornToolPids(const std::string& PidFile) {
  std::ifstream F(PidFile);
  pid_t Own = 0, Child = 0;
  if (!(F >> Own >> Child) || Own <= 0 || Child <= 0) return {};
  return {Own, Child};
}

// True while Pid is a live process (a zombie counts as ended).
inline bool StubbornToolAlive(pid_t Pid) {
  std::ifstream F("/proc/" + std::to_string(Pid) + "/stat");
  std::stringstream S;
  S << F.rdbuf();
  const std::string Stat = S.str();
  if (Stat.empty()) return false;
  const size_t Paren = Stat.rfind(')');
  return Paren == std::string::npos || Paren + 2 >= Stat.size() || Stat[Paren + 2] != 'Z';
}

// Waits (a generous hang guard) until none of Pids lives.
inline bool StubbornToolEnded(const std::vector<pid_t>& Pids) {
  for (int I = 0; I < 3000; ++I) {
    bool Any = false;
    for (pid_t P : Pids) Any = Any || StubbornToolAlive(P);
    if (!Any) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Kills the tool of PidFile unless Done() is called within CeilingMs.
class TStubbornToolRescue {
public:
  TStubbornToolRescue(std::string PidFile, int64_t CeilingMs)
      : FPidFile(std::move(PidFile)), FThread([this, CeilingMs] {
          const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(CeilingMs);
          while (!FDone && std::chrono::steady_clock::now() < End)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          if (FDone) return;
          FRescued = true;
          for (pid_t P : StubbornToolPids(FPidFile)) kill(P, SIGKILL);
        }) {}
  ~TStubbornToolRescue() {
    Done();
    FThread.join();
  }
  void Done() { FDone = true; }
  // True when the wait did not come back by itself and the tool was killed.
  bool Rescued() const { return FRescued; }

private:
  std::string FPidFile;
  std::atomic<bool> FDone{false}, FRescued{false};
  std::thread FThread;
};

}  // namespace testsupport
