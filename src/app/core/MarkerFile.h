#pragma once
// The marker files through which processes of the program know of each
// other ("task.run" of a running task list, "TaskEdit" of a task being
// edited): held open under an exclusive lock for the holder's life.

#include "base/Types.h"

class TFileStream;

// Takes the marker file Path for the life of the stream: created when
// missing, locked exclusively, then filled with MarkerText. A holder
// deletes its marker before unlocking it, so a lock may land on a file that
// no longer has the name: the locked file is compared with the path
// (device and inode) and the marker taken anew on a mismatch. Raises
// EFileOpenError when another process holds it.
TFileStream* TakeMarkerFile(const String& Path);
// True while another process holds the marker Path (never creates it).
bool IsMarkerHeld(const String& Path);
// The folder of the output markers in the data folder DataFolder:
// "<DataFolder>/Encodes".
String OutputMarkerFolder(const String& DataFolder);
// The marker an encode holds while it writes Output: "<Folder>/<MD5 of the
// output's full path, its folder's links resolved, in hexadecimal>.run". A
// second encode of the same output sees it held and does not start.
String OutputMarkerPath(const String& Folder, const String& Output);
// Takes the output's marker (Folder made when missing) and writes the
// output's full path (its folder's links resolved) on a line of its own
// after the marker text; raises EFileOpenError when another process holds
// it or it cannot be made.
TFileStream* TakeOutputMarker(const String& Folder, const String& Output);
// At the start of a task list: every output marker in Folder that no
// process holds was left by an encode that was killed; its output's
// "<output>.partial" (a regular file) is deleted, then the marker. Markers
// still held, and markers that name no output yet, are left alone. The
// count of partial files deleted.
int32_t SweepStalePartialOutputs(const String& Folder);
// Deletes a taken output marker, then releases it; nil does nothing.
void ReleaseOutputMarker(TFileStream*& Marker);
// True while another process writes Output.
bool IsOutputMarkerHeld(const String& Folder, const String& Output);
// Test hook: called between taking the lock and the comparison.
extern void (*AfterMarkerLocked)(const String& Path);
