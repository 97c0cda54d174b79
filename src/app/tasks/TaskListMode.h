#pragma once
// The run modes of the task list without windows.
//
// "-TaskListMode" works through every queued task of the task folder (see
// TTaskRunner), prints a line per encode and ends once nothing is queued.
// Source files named on the command line without a mode (converter mode)
// are queued as Convert does with the hosted defaults (the default preset,
// one output per file beside it, the automatic resolution and the HD
// encoder's defaults); then a "-TaskListMode" process is started and
// awaited. When another task list holds the marker "task.run", the task is
// queued there: the process says so ("a task list is running: the task is
// queued there") and waits, bounded, until the task leaves the queued state
// or the marker is released (then it runs the list itself). A task list
// that does not end with exit code 0 is reported with how it ended ("the
// task list was killed by signal 9 (SIGKILL)", "... ended with exit code
// 1"). The process ends with exit code 1 when nothing could be queued or
// the task did not finish. Asked for a window (no file named, or a task to
// edit), it prints its usage (the run modes, VC_HEADLESS) and ends with exit
// code 2.

#include <cstdint>

#include "app/tasks/TaskData.h"
#include "base/Types.h"

class TStringList;

// Fills the run-mode hooks of the program body and the engine's program data
// allocator. Called from main before the program runs.
void InstallTaskList();
// The files named on the command line when its first argument is no switch,
// as full paths (relative ones resolved against StartFolder, the working
// folder the program was started in), handed over to the application (OpenFiles).
// For "-encoder" the project and output names of its parameter string are
// made full against StartFolder in place (ParamStrWithFullNames).
void TakeLaunchFiles(const String& StartFolder);

// "-v": every line of the program and its encoders on the console (see
// TTaskConsole); given to the task list a converter starts.
inline constexpr const char16_t* VerboseSwitch = u"-v";
bool VerboseRun();
// Called from main after TakeLaunchFiles: without "-v" the program's
// diagnostics and FFmpeg's messages stay off standard output (StdDebugQuiet)
// and are kept in the program's log only; an encoder a task list started
// ("-parent") keeps them on its output, which the list files in the task's
// log.
void SetUpConsole();

// Runs "-TaskListMode" processes until the task TaskId is no longer queued,
// waiting while another list holds Marker (see above), and gives the task's
// state then.
TTaskState RunTaskList(const String& TaskFolder, const String& Marker, const String& TaskId);
// The longest wait for another task list, and its polling period.
extern int64_t TaskListWaitMs;
inline constexpr int32_t TaskListPollMs = 250;

// The hooks themselves.
void RunTaskListHeadless();
void QueueLaunchFiles(const String& TaskID, TStringList* Files);
