#pragma once
// The last words of a process that ends at once, in the program's shared log.

#include <string>

#include "base/Types.h"

// One line appended to the shared log file FileName as TSharedFileLog writes
// it (Log.h), through a descriptor of its own: safe from any thread and at
// any time (the process's log may be gone already). Nothing happens when the
// file cannot be written.
void AppendSharedLogLine(const std::string& FileName, const String& Line);
