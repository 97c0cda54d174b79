#pragma once
// The marker files through which processes of the program know of each
// other ("task.run" of a running task list, "TaskEdit" of a task being
// edited): held open under an exclusive lock for the holder's life.

#include "base/Types.h"

class TFileStream;

// Takes the marker file Path for the life of the stream: created when
// missing, locked exclusively, then filled with MarkerText. A holder
// unlocks its marker before deleting it, so a lock may land on a file that
// no longer has the name: the locked file is compared with the path
// (device and inode) and the marker taken anew on a mismatch. Raises
// EFileOpenError when another process holds it.
TFileStream* TakeMarkerFile(const String& Path);
// True while another process holds the marker Path (never creates it).
bool IsMarkerHeld(const String& Path);
// Test hook: called between taking the lock and the comparison.
extern void (*AfterMarkerLocked)(const String& Path);
