#pragma once
// Files handed over to the program by the platform.

#include "base/BasicTypes.h"
#include "base/Types.h"

class TStringList;
// Files handed over to the program: named at launch ("open with") or given
// to the running process by the platform (a file dropped on the program), in
// arrival order; nil before the first. Start-up takes the launch files from
// here; the list is the program's to clear. Main thread.
extern TStringList* OpenFiles;
// The last file handed over.
extern String LastOpenFileFN;
// Called for each file handed over while the program runs; nil unless the
// program installs its handler.
extern TObjectMethod<const String&> OnOpenFileCallback;
// Hands one file over: becomes LastOpenFileFN, is added to OpenFiles (made
// on the first), then OnOpenFileCallback is called with it.
void HandOverOpenFile(const String& FileName);
