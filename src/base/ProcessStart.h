#pragma once
// Starting processes: the platform fills these at installation. A process
// is started from a program path and an argument array handed over as they
// are, without a shell and without quoting, so no argument can turn into
// another or into a command.

#include <cstdint>
#include <vector>

#include "base/Types.h"

// Starts Program with Args (argument 0, the program's own name, is added)
// without waiting for it; false when it could not be started. Nil until the
// platform installs it.
extern bool (*StartProcess)(const String& Program, const std::vector<String>& Args);
// Starts Program with Args the same way and waits for it to end; its exit
// code, or -1 when it could not be started or did not exit normally. Nil
// until the platform installs it.
extern int32_t (*RunProcessAndWait)(const String& Program, const std::vector<String>& Args);
// The path that starts this very program again. Nil until installed.
extern String (*SelfExecutable)();
