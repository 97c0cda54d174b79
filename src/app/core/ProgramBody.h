#pragma once
// The program body: one executable, four run modes chosen by the first
// argument.
//
//   (none or anything else)  the converter window
//   "-TaskListMode"          the task list, which encodes queued tasks
//   "-encoder" <parameters>  the encoding window for one encoder parameter string
//   "-TaskEdit" <task id>    the converter window opened on a queued task
//
// RunProgram fixes the process-wide settings of the other subsystems in a set
// order (StartupSettings), makes the program data (folders, "apr.ini",
// languages), arms the shutdown watchdog, creates the window of the mode,
// runs the application's loop and, on the way out, removes the marker files
// it made and starts the program again when a restart was asked for.
//
// Every process appends to the program's log, "<program identifier>.log"
// ("videoconverter.log") in the data folder (TSharedFileLog): its command line, its diagnostics and its
// end. Whether the console shows the diagnostics too is main's choice
// (StdDebugQuiet).
//
// Processes of the program talk through files in the data folder: a task
// list process holds "task.run" open under an exclusive lock for its whole
// life (a second one ends at once), and the converter editing a task holds
// "TaskEdit" in that task's folder. Both markers hold the four bytes "test".
//
// The windows come from later parts of the program through the mode hooks
// below; a mode whose hook is not filled says so on standard error and the
// process shuts down normally (exit code 0).

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "base/OpenFiles.h"
#include "base/RefObject.h"
#include "base/Types.h"

class TIniList;
class TStringList;

// The shutdown watchdog. The first termination request of App (or releasing
// the watchdog when none came) starts a thread that gives the shutdown
// Timeout ms. A shutdown that is still at work then (the process used
// processor time in the last Timeout ms: a busy machine makes it slow, not
// stuck) gets another Timeout ms, up to WatchdogMaxRounds in all; one that
// made no progress, or reached that bound, is ended at once (EndProgramNow):
// with exit code 1, or with the code the run settled on (SettleRunExitCode)
// when its result was known for good before, an encode whose output is
// complete. Finalisation never runs on the watchdog's thread while the main
// thread may still be using what it would free.
class TTerminateHelper : public TRefObject {
public:
  // Installs OnTerminate as App's terminate handler (when App exists).
  explicit TTerminateHelper(int32_t Timeout);

  // Starts the watchdog thread unless it runs already.
  void OnTerminate(TRefObject* Sender);
  bool Armed() const { return FArmed.load(); }
  int32_t GetTimeout() const { return FTimeout; }

protected:
  // Arms the watchdog (OnTerminate), leaves App's handler, then the base.
  void Dispose() override;

private:
  std::atomic<bool> FArmed{false};
  int32_t FTimeout;
};

// The most rounds of Timeout ms a shutdown that keeps working is given.
inline constexpr int32_t WatchdogMaxRounds = 20;
// The process counts as at work in a round when it used at least that round's
// time divided by this in processor time (100 ms of 15000 ms), and at least
// WatchdogProgressMinMs: a stuck process's idle threads use far less, a
// working one on a machine at a load of 30 per core still far more.
inline constexpr int32_t WatchdogProgressShare = 150;
inline constexpr int32_t WatchdogProgressMinMs = 20;

// The watchdog thread's body: waits as described above, says on standard
// error and in the program's log that the shutdown did not finish, and ends
// the process. Never returns.
[[noreturn]] void DedLockWatcher(int32_t Timeout);

// The run's exit code, known for good (an encode whose output is complete
// and in place): a shutdown that does not finish afterwards is said, but the
// process still ends with Code. Sets RunExitCode too.
void SettleRunExitCode(int32_t Code);

// Ends the process at once, from any thread, when its normal shutdown cannot
// run or finish (the watchdog, the display lost under the windows): Why on
// standard error ("videoconverter: " Why) and in the program's log, the
// marker files of this process removed, then the process ends with Code
// without running exit handlers (other threads may still be using what they
// would free). The first caller ends the process; another thread that calls
// meanwhile waits for that end.
[[noreturn]] void EndProgramNow(int32_t Code, const std::string& Why);

// Settings of other subsystems that start-up fixes, in the order it does.
// Each member is filled by the subsystem that owns the setting; an empty one
// is skipped.
struct TStartupSettings {
  void (*SetMinReturnDelay)(int32_t Frames) = nullptr;        // 3
  void (*SetDarkMode)(bool Dark) = nullptr;                   // [Main] DarkMode of "apr.ini"
  void (*BindColorCache)(TIniList* Section) = nullptr;        // [ColorCache] of "apr.ini"; nil at shut-down
  void (*SetEdge)(int32_t Edge) = nullptr;                    // 64
  void (*SetDefIconsPath)(const String& Path) = nullptr;      // <resources>/Resources/icons.qzres
  void (*SetFFmpegDllsPath)(const String& Folder) = nullptr;  // <libraries>/LibAV
  bool (*FFmpegInit)(uint32_t Libraries) = nullptr;           // FFLibrariesWithFilters; result not used
  void (*SetEnableFilters)(bool Enable) = nullptr;            // true
  void (*SetDrawPerforation)(bool Draw) = nullptr;            // off in every mode but "-encoder"
};
extern TStartupSettings StartupSettings;

// avUtil, swScale, swResample, avCodec, avFormat, avFilter.
inline constexpr uint32_t FFLibrariesWithFilters = 0x3F;

// The mode hooks. Each creates and shows the window of its mode (or raises).
// Filled by the task list, the encoding window and the converter window.
extern void (*CreateTaskListWindow)();
extern void (*CreateEncoderProgress)(const String& ParamStr);
// TaskID is empty or a task identifier; HandedOverFiles (nil or a list of
// supported videos) is the window's to add; the hook frees nothing of it.
extern void (*CreateConverterWindow)(const String& TaskID, TStringList* HandedOverFiles);
// The files named at start that the converter mode left out, each as
// "<name>: <reason>", in the order named: said on standard error and kept
// for the converter window, which says them too.
extern std::vector<String> RefusedNamedFiles;
// Why "-TaskEdit" cannot edit the task it names (no such task, no task
// identifier), as said on standard error; the converter hook is then given
// no task. Empty otherwise. A window that can say it in a box does, and the
// run ends failed without a window.
extern String TaskEditRefusal;

// The files handed over at launch are in OpenFiles (base/OpenFiles.h).

struct TProgramOptions {
  int32_t WatchdogTimeoutMs = 15000;
};

// Exit codes of the program.
inline constexpr int32_t ExitOK = 0;
inline constexpr int32_t ExitWatchdog = 1;
inline constexpr int32_t ExitUsage = 2;  // the run was asked for something this process cannot do
inline constexpr int32_t ExitUnhandled = 217;

// What RunProgram returns after a normal shutdown; a mode sets it before it
// terminates the application (the "-encoder" mode: 1 when the output is not
// complete).
extern std::atomic<int32_t> RunExitCode;

// The marker files' content.
inline constexpr const char* MarkerText = "test";


// Runs the program in the mode of Params item 1. The command line and the
// platform must be installed. Returns RunExitCode (ExitOK unless a mode set
// it), or ExitUnhandled when an exception escaped (its message is written to
// standard error).
int32_t RunProgram(const TProgramOptions& Options);

// The program's log file: the program's identifier with ".log", in the data
// folder.
String ProgramLogFile();

// True for a task identifier the program accepts: a GUID in braces,
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with hexadecimal digits.
bool IsTaskID(const String& Text);
