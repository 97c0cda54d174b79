#pragma once
// Process start on Linux: posix_spawn with an argument array, no shell.
//
// A child whose output is read (SpawnProcessWithOutput: the ones the
// program ends) runs in a process group of its own (its pid), so that
// ending it reaches what it started as well: the group gets SIGTERM, and
// SIGKILL once ProcessEndGraceMs have passed without the child ending.
// Other children stay in the caller's group (a terminal's interrupt reaches
// them as it reaches the caller). The program
// started again through its image (LinuxSelfExecutable) gets
// ChildProgramName as its argument 0.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/ProcessStart.h"
#include "base/Types.h"

// How long an ended child may take over SIGTERM before its group is killed.
extern const int32_t ProcessEndGraceMs;  // 3000
// The longest line read from a child's output; a longer one is cut there.
extern const size_t MaxProcessLineBytes;  // 64 KB
// Argument 0 of the program's own children: "videoconverter".
extern const char16_t* const ChildProgramName;

// Starts Program with argv = {Program, Args...} and the environment of this
// process, without waiting. The child is not waited for; its output goes to
// UnreadChildOutput when that is set (as that of SpawnProcessReaped). False
// when the program could not be started.
bool SpawnProcess(const String& Program, const std::vector<String>& Args);
// The same; a thread of its own reaps the child when it ends, so no finished
// child stays behind as a zombie.
bool SpawnProcessReaped(const String& Program, const std::vector<String>& Args);
// The same, and the thread posts how the child ended to Report's box.
bool SpawnProcessReaped(const String& Program, const std::vector<String>& Args, const TProcessEndReport& Report);
// The same, then waits for the child; its exit code, or -1 when it could
// not be started or ended by a signal.
int32_t SpawnProcessAndWait(const String& Program, const std::vector<String>& Args);
// The same, then waits for the child; how it ended.
TProcessEnd SpawnProcessToEnd(const String& Program, const std::vector<String>& Args);
// getpid().
int64_t LinuxProcessId();
// PR_SET_PDEATHSIG with SIGTERM, then the parent compared with ParentId.
bool LinuxEndWithParent(int64_t ParentId);
// Starts Program the same way with its standard output and standard error into one pipe (see
// TProcessOutput); nil when it could not be started. Once the child itself
// has ended, its output ends too, even while something it started still
// holds the pipe.
TProcessOutput* SpawnProcessWithOutput(const String& Program, const std::vector<String>& Args);
// "/proc/self/exe": the image this process runs, also after its file was
// replaced.
String LinuxSelfExecutable();
// A process started through its image is listed under the image's link
// name ("exe"): it takes ChildProgramName as its own name instead.
void LinuxNameProcess();
