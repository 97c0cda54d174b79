#pragma once
// Starting processes: the platform fills these at installation. A process
// is started from a program path and an argument array handed over as they
// are, without a shell and without quoting, so no argument can turn into
// another or into a command.

#include <cstdint>
#include <string>
#include <vector>

#include "base/RefObject.h"
#include "base/Types.h"

// "NAME=value" entries the program's own children (started through
// SelfExecutable) get in their environment on top of this process's, each
// replacing a variable of the same name: what this process learnt that the
// child would otherwise work out again. Nil: none. Called on the thread that
// starts the child.
extern std::vector<std::string> (*ChildEnvironment)();

// Where the standard output and standard error of a started process that
// nobody reads or waits for go (StartProcess, the desktop's openers): empty
// keeps this process's own (its terminal); else the file named, appended
// to. Set on the main thread at start-up.
extern String UnreadChildOutput;

// Starts Program with Args (argument 0, the program's own name, is added)
// without waiting for it; false when it could not be started. Its output
// goes to UnreadChildOutput when that is set. Nil until the platform
// installs it.
extern bool (*StartProcess)(const String& Program, const std::vector<String>& Args);
// Starts Program with Args the same way and waits for it to end; its exit
// code, or -1 when it could not be started or did not exit normally. Nil
// until the platform installs it.
extern int32_t (*RunProcessAndWait)(const String& Program, const std::vector<String>& Args);
// The path that starts this very program again. Nil until installed.
extern String (*SelfExecutable)();

// How a process that was waited for ended.
struct TProcessEnd {
  bool Started = false;   // false: it could not be started
  int32_t ExitCode = -1;  // its exit code when it exited, else -1
  int32_t Signal = 0;     // the signal that ended it, else 0
};
// How a process that was not waited for ended, as its report posts it.
class TProcessEndData : public TRefObject {
public:
  explicit TProcessEndData(const TProcessEnd& AEnd) : End(AEnd) {}
  TProcessEnd End;
};
class TPostBox;
// Where a process that is not waited for tells how it ended: once it has,
// Box (nil: nowhere) gets MessageID with a TProcessEndData. The box is held
// until then; a box closed meanwhile takes nothing.
struct TProcessEndReport {
  TPostBox* Box = nullptr;
  int32_t MessageID = 0;
};
// Starts Program with Args as StartProcess does and waits for it to end.
// Nil until the platform installs it.
extern TProcessEnd (*RunProcessToEnd)(const String& Program, const std::vector<String>& Args);
// How End ended, for a message: "could not be started", "ended with exit
// code 3", "was killed by signal 9 (SIGKILL)".
String ProcessEndText(const TProcessEnd& End);

// This process's identifier. Nil until installed.
extern int64_t (*CurrentProcessId)();
// Ties this process to the process ParentId that started it: it is asked
// to end (SIGTERM) as soon as that parent ends. False when the parent has ended
// already, so the process runs for nobody and should end at once. Call it
// at start, on the main thread. Nil until installed.
extern bool (*EndWithParent)(int64_t ParentId);

// A started process whose standard output and standard error come through
// one pipe and are read line by line while it runs.
class TProcessOutput : public TRefObject {
public:
  // Waits at most TimeoutMs for output and appends each complete line (its
  // line end removed) to Lines. True while the process runs; false once it
  // has ended and all its output was read (a last line without a line end
  // included).
  virtual bool ReadLines(int32_t TimeoutMs, std::vector<String>& Lines) = 0;
  // The exit code once ReadLines gave false; -1 when the process did not
  // exit normally.
  virtual int32_t ExitCode() const = 0;
  // The signal that ended the process once ReadLines gave false; 0 when it
  // exited.
  virtual int32_t TermSignal() const { return 0; }
  // Asks the process and what it started to end (it is then read to its end
  // as usual); what has not ended after a grace period is killed. Releasing
  // a process that still runs ends it the same way and waits for it.
  virtual void Terminate() = 0;
};

// Starts Program with Args as StartProcess does, its standard output into a
// pipe; nil when it could not be started. Nil until the platform installs
// it.
extern TProcessOutput* (*StartProcessWithOutput)(const String& Program, const std::vector<String>& Args);
