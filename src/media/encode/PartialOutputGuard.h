#pragma once
// The partial file ("<output>.partial") an encode writes, removed when the
// process is asked to end by SIGTERM: an encode started for a task list gets
// SIGTERM when its list ends, and leaves no half-written file behind.
//
// One file at a time (the encode being written); the name is kept in a
// fixed buffer the signal handler reads without allocating.

#include "base/Types.h"

// Names the partial file being written now (empty: none).
void SetTerminationPartial(const String& Partial);
// Forgets Partial when it is the one named (the encode closed it).
void ClearTerminationPartial(const String& Partial);
// Installs the SIGTERM handler: it removes the named partial file and then
// ends the process by SIGTERM, as without the handler. Once per process.
void RemovePartialOutputOnTerm();
