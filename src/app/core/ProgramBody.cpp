#include "app/core/ProgramBody.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/core/AppFolders.h"
#include "app/core/CommandLine.h"
#include "app/core/FileTypes.h"
#include "app/core/MarkerFile.h"
#include "base/ProcessStart.h"
#include "app/core/ProgramData.h"
#include "base/Application.h"
#include "base/Clock.h"
#include "base/Exception.h"
#include "base/RefObject.h"
#include "base/StringList.h"
#include "base/Threads.h"
#include "base/TraceMark.h"
#include "base/UTF8.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"
#include "files/Log.h"
#include "files/SharedLogLine.h"
#include "files/SystemFolders.h"
#include "ini/IniFile.h"

TStartupSettings StartupSettings;
void (*CreateTaskListWindow)() = nullptr;
void (*CreateEncoderProgress)(const String& ParamStr) = nullptr;
void (*CreateConverterWindow)(const String& TaskID, TStringList* HandedOverFiles) = nullptr;
std::vector<String> RefusedNamedFiles;
String TaskEditRefusal;
std::atomic<int32_t> RunExitCode{ExitOK};

namespace {

// What EndProgramNow needs, as plain paths it can use from any thread: the
// program's log file and the marker files this process holds. Never freed:
// the watchdog may need them while the exit handlers run.
struct TEndPaths {
  std::mutex Lock;
  std::string LogFile;
  std::vector<std::string> Markers;
};

TEndPaths& EndPaths() {
  static auto* Paths = new TEndPaths;
  return *Paths;
}

void HoldMarkerForEnd(const String& Path) {
  std::lock_guard G(EndPaths().Lock);
  EndPaths().Markers.push_back(StringToSysPath(Path));
}

void DropMarkersForEnd() {
  std::lock_guard G(EndPaths().Lock);
  EndPaths().Markers.clear();
}

// Set once the run's result is known for good (SettleRunExitCode).
std::atomic<bool> RunExitSettled{false};
// When the shutdown began (the watchdog armed), TimeGetTimeEx ms; 0 before.
std::atomic<int64_t> ShutdownStartMs{0};

int64_t ProcessCpuMs() {
  timespec T{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return int64_t(T.tv_sec) * 1000 + T.tv_nsec / 1000000;
}

// Said on standard error and kept in the program's log.
void ErrLine(const std::string& Text) {
  std::fprintf(stderr, "videoconverter: %s\n", Text.c_str());
  if (StdDebugToLog && Log) Log->Str(UTF8ToWideString(Text));
}

// The program installs a maker for every mode; a process without one for the
// mode asked for ends failed.
bool HasMaker(bool Installed, const char* What) {
  if (Installed) return true;
  ErrLine(std::string("this program has no ") + What);
  RunExitCode = ExitUnhandled;
  return false;
}

void CloseMarker(TFileStream*& Marker) {
  if (!Marker) return;
  Marker->CloseFile();
  TRefObject::Free(std::exchange(Marker, nullptr));
}

String ParamAt(int32_t Index) { return Params ? Params->GetString(Index) : String(); }

// A word of the command line as a message shows it: control characters as
// '?', at most 64 characters.
std::string ShownWord(String Word) {
  if (Word.size() > 64) Word = Word.substr(0, 64) + u"...";
  for (char16_t& C : Word)
    if (C < 32 || C == 127) C = u'?';
  return WideStringToUTF8(Word);
}

bool IsHex(char16_t C) { return (C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F'); }

// Process state of one run of the body.
struct TRunState {
  TFileStream* TaskListMarker = nullptr;
  TFileStream* TaskEditMarker = nullptr;
  String MarkerPath;
  bool Started = false;
  TTerminateHelper* Watchdog = nullptr;
};

void SetDrawPerforation(bool Draw) {
  if (StartupSettings.SetDrawPerforation) StartupSettings.SetDrawPerforation(Draw);
}

// Runs a mode's window creation; an exception there (a preset archive
// refused, a marker that cannot be made) is said on standard error and the
// process goes to shutdown with exit code 1.
template <class F>
void Guarded(TRunState& St, F&& Fn) {
  auto Refused = [&](const std::string& Why) {
    St.Started = false;
    ErrLine("nothing was started: " + Why);
    RunExitCode = 1;
  };
  try {
    Fn();
  } catch (const Exception& E) {
    Refused(WideStringToUTF8(E.Message()));
  } catch (const std::exception& E) {
    Refused(E.what());
  } catch (...) {
    Refused("an unknown error");
  }
}

void RunTaskListMode(TRunState& St) {
  SetDrawPerforation(false);
  Guarded(St, [&] {
    St.MarkerPath = AddPathDelimiter(Prog()->DataFolder) + u"task.run";
    try {
      St.TaskListMarker = TakeMarkerFile(St.MarkerPath);
      HoldMarkerForEnd(St.MarkerPath);
    } catch (const EFileOpenError&) {
      // Another list runs: this one ends at once (exit code 0).
      if (!IsMarkerHeld(St.MarkerPath)) throw;
      ErrLine("a task list is running already");
      return;
    }
    if (!HasMaker(CreateTaskListWindow != nullptr, "the task list")) return;
    CreateTaskListWindow();
    St.Started = true;
  });
}

void RunEncoderMode(TRunState& St) {
  if (!HasMaker(CreateEncoderProgress != nullptr, "the encoding window")) return;
  CreateEncoderProgress(ParamAt(2));
  St.Started = true;
}

void RunTaskEditMode(TRunState& St) {
  SetDrawPerforation(false);
  Guarded(St, [&] {
    // The identifier becomes part of a path: only a task identifier may.
    const String TaskID = ParamAt(2);
    String Path = Prog()->TaskFolder() + AddPathDelimiter(TaskID);
    if (IsTaskID(TaskID) && FolderExists(Path)) {
      St.MarkerPath = Path + u"TaskEdit";
      St.TaskEditMarker = TakeMarkerFile(St.MarkerPath);
      HoldMarkerForEnd(St.MarkerPath);
    } else {
      // The user learns why: on standard error, and in a box where the
      // converter hook can show one.
      const std::string Why = TaskID.empty() ? std::string("-TaskEdit needs the identifier of a queued task")
                              : IsTaskID(TaskID)
                                  ? "-TaskEdit: there is no queued task " + WideStringToUTF8(TaskID)
                                  : "-TaskEdit: \"" + ShownWord(TaskID) + "\" is no task identifier (like " +
                                        "{0A1B2C3D-0000-0000-0000-000000000000})";
      ErrLine(Why);
      TaskEditRefusal = UTF8ToWideString(Why);
      if (Params && Params->GetCount() > 2) Params->SetString(2, String());
    }
    if (!HasMaker(CreateConverterWindow != nullptr, "the converter window")) return;
    CreateConverterWindow(ParamAt(2), nullptr);
    St.Started = true;
  });
}

void RunConverterMode(TRunState& St) {
  SetDrawPerforation(false);
  Guarded(St, [&] {
    TRef<TStringList> Files;
    if (OpenFiles && OpenFiles->GetCount() > 0) {
      // A named file that is no video is said with its reason; when none is
      // left the converter opens without files and the run ends failed.
      Files = MakeRef<TStringList>();
      // Said one a line up to a screenful; the rest are counted (the log
      // and the converter's window name each).
      constexpr size_t NamedFilesSaid = 10;
      size_t LeftOut = 0;
      for (int32_t I = 0; I < OpenFiles->GetCount(); ++I) {
        const String F = OpenFiles->GetString(I);
        const String Reason = NotAVideoReason(F);
        if (Reason.empty()) {
          Files->Add(F);
          continue;
        }
        // A named file left out fails the run, whatever else converts.
        RunExitCode = 1;
        if (LeftOut++ < NamedFilesSaid) ErrLine(StringToSysPath(LogFileLineText(F + u": " + Reason)));
        if (LeftOut > NamedFilesSaid || !StdDebugToLog) LogOut(F + u": " + Reason);
        RefusedNamedFiles.push_back(F + u": " + Reason);
      }
      if (LeftOut > NamedFilesSaid)
        ErrLine("... and " + std::to_string(LeftOut - NamedFilesSaid) +
                " more named files left out; the program log names each: " +
                StringToSysPath(LogFileLineText(ProgramLogFile())));
      OpenFiles->Clear();
      if (Files->GetCount() == 0) {
        Files.Reset();
        RunExitCode = 1;
      }
    }
    if (!HasMaker(CreateConverterWindow != nullptr, "the converter window")) return;
    CreateConverterWindow(String(), Files.Get());
    St.Started = true;
  });
}

// Lines logged before the program's log is open: the log lives in the data
// folder, which the program data name, and making them reads the settings
// and the language file (a damaged one says so in the log).
std::vector<String> EarlyLines;

void KeepEarlyLines() {
  auto* L = new TExclLog;
  L->OutProc = [](const String& Line) { EarlyLines.push_back(Line); };
  SetLog(L);
}

// Every process of the program appends to one log in the data folder: its
// command line first, then what was logged before the log was open, then its
// diagnostics (StdDebugOut, which the console shows only when asked for) and
// what its parts log.
void OpenProgramLog() {
  auto* L = new TSharedFileLog(ProgramLogFile());
  SetLog(L);
  {
    std::lock_guard G(EndPaths().Lock);
    EndPaths().LogFile = StringToSysPath(ProgramLogFile());
  }
  StdDebugToLog = true;
  // A console that keeps quiet keeps quiet of what this process starts and
  // nobody reads (the task list of the converter window, the desktop's
  // openers) too: the log takes it.
  if (StdDebugQuiet) UnreadChildOutput = ProgramLogFile();
  L->Str(u"start: " + CommandLine);
  for (const String& Line : std::exchange(EarlyLines, {})) L->Str(Line);
}

void StartUp(TRunState& St, const TProgramOptions& Options) {
  KeepEarlyLines();
  DisableShowLeaks = true;
  DisableAllFPUExceptions();
  if (CreateQzApplication) CreateQzApplication();
  if (StartupSettings.SetMinReturnDelay) StartupSettings.SetMinReturnDelay(3);
  TProgramData* P = Prog();
  OpenProgramLog();
  const bool Dark = P->Settings->ReadBool(u"Main", u"DarkMode", true);
  if (StartupSettings.SetDarkMode) StartupSettings.SetDarkMode(Dark);
  // The colour dialog's recent colours live in the settings file.
  if (StartupSettings.BindColorCache) StartupSettings.BindColorCache(P->Settings->GetSection(u"ColorCache"));
  if (StartupSettings.SetEdge) StartupSettings.SetEdge(64);
  if (StartupSettings.SetDefIconsPath)
    StartupSettings.SetDefIconsPath(AddPathDelimiter(AppResourcesDir()) + u"Resources" + u"/" + u"icons.qzres");
  if (StartupSettings.SetFFmpegDllsPath)
    StartupSettings.SetFFmpegDllsPath(AddPathDelimiter(GetBundleFrameworksDir()) + u"LibAV");
  // A failed load shows where decoding or encoding is tried.
  if (StartupSettings.FFmpegInit) (void)StartupSettings.FFmpegInit(FFLibrariesWithFilters);
  if (!FolderExists(P->DataFolder)) ForceCreateFolder(P->DataFolder);
  // The GL driver keeps its shader cache in the user's cache folder and
  // makes only its own folder there, saying on the console when it cannot:
  // a first start makes the cache folder before the first GL context.
  if (const String Caches = GetSignificantDir(13, 1); !Caches.empty() && !FolderExists(Caches))
    (void)ForceCreateFolder(Caches);
  St.Watchdog = new TTerminateHelper(Options.WatchdogTimeoutMs);
  TimeBeginPeriod(1);
  if (StartupSettings.SetEnableFilters) StartupSettings.SetEnableFilters(true);
}

void ChooseMode(TRunState& St) {
  const String Mode = ParamAt(1);
  if (Mode == u"-TaskListMode")
    RunTaskListMode(St);
  else if (Mode == u"-encoder")
    RunEncoderMode(St);
  else if (Mode == u"-TaskEdit")
    RunTaskEditMode(St);
  else
    RunConverterMode(St);
}

void Relaunch() {
  if (!StartProcess || !SelfExecutable) return;
  try {
    // The converter window comes back with the files it held (full names,
    // so they do not depend on the folder the new instance starts in);
    // another mode gets its own arguments again.
    std::vector<String> Args;
    const String First = ParamAt(1);
    if (Prog()->RestartWithFiles && !(First.size() > 1 && First[0] == u'-')) {
      Args = Prog()->RestartFiles;
      if (Args.empty()) Args.push_back(String());
    } else {
      Args.push_back(First);
      if (First.size() > 1 && First[0] == u'-' && !ParamAt(2).empty()) Args.push_back(ParamAt(2));
    }
    if (!StartProcess(SelfExecutable(), Args)) ErrLine("could not start the program again");
  } catch (...) {
  }
}

void ShutDown(TRunState& St) {
  TRefObject::Free(std::exchange(St.Watchdog, nullptr));
  // From here the markers go by the normal road.
  DropMarkersForEnd();
  if (StartupSettings.BindColorCache) StartupSettings.BindColorCache(nullptr);
  // A marker loses its name while still locked: a process that opened it
  // before and locks it after the release finds it nameless and takes a new
  // one. Deleted after the release, it could take a name that a new holder
  // has just locked, and a third process would run beside that holder.
  // (unlink: the file layer refuses to delete a file that is held open.)
  if (St.TaskListMarker) {
    (void)unlink(StringToSysPath(St.MarkerPath).c_str());
    CloseMarker(St.TaskListMarker);
  }
  if (St.TaskEditMarker) {
    if (!St.MarkerPath.empty()) (void)unlink(StringToSysPath(St.MarkerPath).c_str());
    CloseMarker(St.TaskEditMarker);
  }
  if (Prog()->RestartFlag) Relaunch();
}

}  // namespace

TTerminateHelper::TTerminateHelper(int32_t Timeout) : FTimeout(Timeout) {
  if (App) App->OnTerminate = MakeMethod<&TTerminateHelper::OnTerminate>(this);
}

void TTerminateHelper::OnTerminate(TRefObject*) {
  bool Expected = false;
  if (!FArmed.compare_exchange_strong(Expected, true)) return;
  ShutdownStartMs = TimeGetTimeEx();
  const int32_t Timeout = FTimeout;
  try {
    std::thread([Timeout] { DedLockWatcher(Timeout); }).detach();
  } catch (const std::exception& E) {
    // No thread: the shutdown goes on without a watchdog.
    ErrLine(std::string("could not start the shutdown watchdog: ") + E.what());
  }
}

void TTerminateHelper::Dispose() {
  OnTerminate(this);
  // The application may outlive this object: it must not call it afterwards.
  if (App && App->OnTerminate == MakeMethod<&TTerminateHelper::OnTerminate>(this)) App->OnTerminate = {};
  TRefObject::Dispose();
}

void DedLockWatcher(int32_t Timeout) {
  int64_t Cpu = ProcessCpuMs();
  int32_t Rounds = 0;
  for (;;) {
    Sleep(Timeout);
    ++Rounds;
    const int64_t Now = ProcessCpuMs();
    const bool AtWork = Now - Cpu >= std::max<int64_t>(WatchdogProgressMinMs, Timeout / WatchdogProgressShare);
    Cpu = Now;
    if (!AtWork || Rounds >= WatchdogMaxRounds) break;
    if (Rounds == 1) {
      std::lock_guard G(EndPaths().Lock);
      AppendSharedLogLine(EndPaths().LogFile, u"the shutdown takes longer than " + IntToStr(Timeout) +
                                          u" ms and is still at work: it is given more time");
    }
  }
  std::string Why = "shutdown did not finish within " + std::to_string(int64_t(Rounds) * Timeout) + " ms";
  if (!RunExitSettled) EndProgramNow(ExitWatchdog, Why);
  const int32_t Code = RunExitCode.load();
  EndProgramNow(Code, Why + " (the run had finished; its exit code " + std::to_string(Code) + " stands)");
}

void SettleRunExitCode(int32_t Code) {
  RunExitCode = Code;
  RunExitSettled = true;
}

void EndProgramNow(int32_t Code, const std::string& Why) {
  static std::atomic<bool> Ending{false};
  if (Ending.exchange(true))
    for (;;) pause();  // the first caller ends the process
  // Plain writes: another thread may hold the locks of stdio or the log.
  const std::string Line = "videoconverter: " + Why + "\n";
  (void)!write(STDERR_FILENO, Line.data(), Line.size());
  std::string LogFile;
  std::vector<std::string> Markers;
  {
    std::lock_guard G(EndPaths().Lock);
    LogFile = EndPaths().LogFile;
    Markers = EndPaths().Markers;
  }
  AppendSharedLogLine(LogFile, UTF8ToWideString(Why));
  AppendSharedLogLine(LogFile, u"end: exit code " + IntToStr(Code));
  // As the normal shutdown does: the name goes while the lock is held.
  for (const std::string& M : Markers) (void)unlink(M.c_str());
  std::_Exit(Code);
}

bool IsTaskID(const String& Text) {
  if (Text.size() != 38 || Text.front() != u'{' || Text.back() != u'}') return false;
  for (size_t I = 1; I < 37; ++I) {
    const bool Dash = I == 9 || I == 14 || I == 19 || I == 24;
    if (Dash ? Text[I] != u'-' : !IsHex(Text[I])) return false;
  }
  return true;
}

String ProgramLogFile() {
  return AddPathDelimiter(Prog()->DataFolder) + (AppBundleIdentifier.empty() ? String(u"program") : AppBundleIdentifier) +
         u".log";
}

int32_t RunProgram(const TProgramOptions& Options) {
  TRunState St;
  try {
    StartUp(St, Options);
    TraceMark("started up");
    ChooseMode(St);
    TraceMark("mode made");
    if (St.Started) {
      const String Title = Prog()->BaseProductName();
      StdDebugOut(Title);
      App->SetTitle(Title);
      App->Run();
      TimeEndPeriod(1);
    }
    ShutDown(St);
  } catch (const std::exception& E) {
    ErrLine(std::string("unhandled exception: ") + E.what());
    return ExitUnhandled;
  } catch (...) {
    ErrLine("unhandled exception");
    return ExitUnhandled;
  }
  if (StdDebugToLog && Log) {
    // A shutdown the watchdog gave more time is said with how long it took.
    if (const int64_t Start = ShutdownStartMs.load(); Start > 0 && TimeGetTimeEx() - Start > Options.WatchdogTimeoutMs)
      Log->Str(u"the shutdown was slow: " + IntToStr(int32_t(TimeGetTimeEx() - Start)) + u" ms");
    Log->Str(u"end: exit code " + IntToStr(RunExitCode.load()));
  }
  return RunExitCode.load();
}
