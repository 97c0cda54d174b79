#pragma once
// Process start on Linux: posix_spawn with an argument array, no shell.

#include <cstdint>
#include <vector>

#include "base/ProcessStart.h"
#include "base/Types.h"

// Starts Program with argv = {Program, Args...} and the environment of this
// process, without waiting. The child is not waited for. False when the
// program could not be started.
bool SpawnProcess(const String& Program, const std::vector<String>& Args);
// The same; a thread of its own reaps the child when it ends, so no finished
// child stays behind as a zombie.
bool SpawnProcessReaped(const String& Program, const std::vector<String>& Args);
// The same, then waits for the child; its exit code, or -1 when it could
// not be started or ended by a signal.
int32_t SpawnProcessAndWait(const String& Program, const std::vector<String>& Args);
// The same, then waits for the child; how it ended.
TProcessEnd SpawnProcessToEnd(const String& Program, const std::vector<String>& Args);
// getpid().
int64_t LinuxProcessId();
// PR_SET_PDEATHSIG with SIGKILL, then the parent compared with ParentId.
bool LinuxEndWithParent(int64_t ParentId);
// Starts Program the same way with its standard output and standard error into one pipe (see
// TProcessOutput); nil when it could not be started.
TProcessOutput* SpawnProcessWithOutput(const String& Program, const std::vector<String>& Args);
// "/proc/self/exe": the image this process runs, also after its file was
// replaced.
String LinuxSelfExecutable();
