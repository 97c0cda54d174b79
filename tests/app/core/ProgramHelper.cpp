// The program body with test windows: each mode's window reports what it
// sees and ends the application at once, or misbehaves on request.
//
// Environment:
//   VC_TEST_RESOURCES   the resources folder
//   VC_TEST_WATCHDOG_MS the watchdog's timeout
//   VC_TEST_LOG         file (or fifo) that gets one report line per window
//   VC_TEST_ACTION      "quit" (default), "hang" (shutdown never finishes),
//                       "settled-hang" (the run settles on exit code 0, then
//                       its shutdown never finishes), "busy" (the shutdown
//                       works for VC_TEST_BUSY_MS of processor time, then
//                       finishes),
//                       "throw" (the window raises), "restart" (the first
//                       process asks for a restart; VC_TEST_FLAG names the
//                       file that marks it done)
//   VC_TEST_OPEN_FILES  files handed over at launch, separated by ':'
#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/core/AppFolders.h"
#include "app/core/CommandLine.h"
#include "app/core/ProgramBody.h"
#include "app/core/ProgramData.h"
#include "base/Application.h"
#include "base/Exception.h"
#include "base/RefObject.h"
#include "base/StringList.h"
#include "base/UTF8.h"
#include "files/FileUtils.h"
#include "gpu/textures/ColorGradeTables.h"
#include "gpu/textures/TileLayout.h"
#include "platform/linux/LinuxPlatform.h"

namespace {

std::string Env(const char* Name) {
  const char* V = std::getenv(Name);
  return V ? V : "";
}

bool DarkSeen = false, DarkSet = false;
bool PerforationSet = false, Perforation = true;

std::string MarkerState(const String& Path) {
  if (Path.empty() || !FileExists(Path)) return "none";
  std::string Content;
  const int Fd = open(StringToSysPath(Path).c_str(), O_RDONLY | O_CLOEXEC);
  char Buf[64];
  ssize_t N;
  while (Fd >= 0 && (N = read(Fd, Buf, sizeof Buf)) > 0) Content.append(Buf, size_t(N));
  if (Fd >= 0) close(Fd);
  return "'" + Content + "'";
}

void Report(const std::string& Mode, const String& TaskID, const String& Marker, int32_t Files) {
  std::string Line = "mode=" + Mode + " task=" + StringToSysPath(TaskID) + " marker=" + MarkerState(Marker) +
                     " dark=" + (DarkSet ? (DarkSeen ? "1" : "0") : "unset") +
                     " perforation=" + (PerforationSet ? (Perforation ? "1" : "0") : "unset") +
                     " files=" + std::to_string(Files) + " returndelay=" + std::to_string(MINRETURNDELAY) +
                     " edge=" + std::to_string(EDGE) + "\n";
  const std::string Log = Env("VC_TEST_LOG");
  if (Log.empty()) return;
  const int Fd = open(Log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (Fd < 0) return;
  (void)!write(Fd, Line.data(), Line.size());
  close(Fd);
}

void Act() {
  const std::string Action = Env("VC_TEST_ACTION");
  if (Action == "throw") throw TCommonException(u"window creation failed on purpose");
  if (Action == "hang" || Action == "settled-hang") {
    static int Holder;
    App->LockExit(&Holder);  // never released: the shutdown waits for it
    if (Action == "settled-hang") SettleRunExitCode(0);
  }
  if (Action == "busy") {
    // A shutdown that is slow, not stuck: a worker at work holds the exit
    // until it is done.
    static int Holder;
    App->LockExit(&Holder);
    const int64_t Ms = std::atoll(Env("VC_TEST_BUSY_MS").c_str());
    std::thread([Ms] {
      timespec T{};
      auto CpuMs = [&T] {
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
        return int64_t(T.tv_sec) * 1000 + T.tv_nsec / 1000000;
      };
      for (volatile uint64_t Spin = 0; CpuMs() < Ms;) Spin = Spin + 1;
      App->UnLockExit(&Holder);
    }).detach();
  }
  if (Action == "restart") {
    const int Fd = open(Env("VC_TEST_FLAG").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (Fd >= 0) {
      close(Fd);
      Prog()->RestartFlag = true;
    }
  }
  App->Terminate();
}

}  // namespace

int main(int argc, char** argv) {
  DisableShowLeaks = true;
  InstallLinuxPlatform();
  InitCommandLine(argc, argv);
  ResourcesDirOverride = SysPathToString(Env("VC_TEST_RESOURCES"));
  // Files "handed over at launch", separated by ':'.
  if (const std::string Open = Env("VC_TEST_OPEN_FILES"); !Open.empty()) {
    OpenFiles = new TStringList;
    size_t Start = 0;
    for (size_t End; (End = Open.find(':', Start)) != std::string::npos; Start = End + 1)
      OpenFiles->Add(SysPathToString(Open.substr(Start, End - Start)));
    OpenFiles->Add(SysPathToString(Open.substr(Start)));
  }
  TProgramOptions Options;
  if (!Env("VC_TEST_WATCHDOG_MS").empty()) Options.WatchdogTimeoutMs = std::atoi(Env("VC_TEST_WATCHDOG_MS").c_str());

  StartupSettings.SetMinReturnDelay = SetMinReturnDelay;
  StartupSettings.SetEdge = SetColorGradeEdge;
  StartupSettings.SetDarkMode = [](bool Dark) {
    DarkSet = true;
    DarkSeen = Dark;
  };
  StartupSettings.SetDrawPerforation = [](bool Draw) {
    PerforationSet = true;
    Perforation = Draw;
  };
  CreateTaskListWindow = [] {
    Report("tasklist", String(), AddPathDelimiter(Prog()->DataFolder) + u"task.run", 0);
    Act();
  };
  CreateEncoderProgress = [](const String& ParamStr) {
    Report("encoder", ParamStr, String(), 0);
    Act();
  };
  CreateConverterWindow = [](const String& TaskID, TStringList* Files) {
    const String Marker = TaskID.empty() ? String() : Prog()->TaskFolder() + TaskID + u"/TaskEdit";
    Report(Params->GetString(1) == u"-TaskEdit" ? "taskedit" : "converter", TaskID, Marker,
           Files ? Files->GetCount() : -1);
    Act();
  };
  return RunProgram(Options);
}
