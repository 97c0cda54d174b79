#pragma once
// Where a resource file named by a project can be found now. Projects store
// absolute paths, often written on another computer or system, and the
// project may have moved since; the conversion steps that read a resource's
// header and the renderer's repair of an opened project ask here. The rule
// is deterministic: a relative name under the project's folder, the stored
// path itself, else the same file name next to the project, else the same
// position relative to the folder the project recorded for itself.

#include "base/Types.h"

// Every "\" becomes "/".
String ReplaceSlashes(const String& Path);
// ReplaceSlashes, then a drive prefix folded into the first folder:
// C:/Photos/a.jpg gives /C/Photos/a.jpg. A path without ":/" only has its
// separators replaced.
String DrivePathToUnix(const String& Path);
// The path to use for Stored: a relative name (folded) under the folder of
// ProjectFile when a file is there, else the folded stored path when a file
// is there, else the file name next to ProjectFile, else the stored path's
// position relative to RecordedFolder (the folder the project recorded for
// itself, also folded) taken from the folder of ProjectFile; a folder and a
// path written on another system (a drive letter or backslashes) relate
// without regard to letter case, as that system compares them. When nothing
// is found, the folded stored path, so the caller finds no file and uses its
// defaults. The converter, measuring old projects, and the renderer,
// opening any project, find files by this one rule.
String RecoverResourceFilePath(const String& Stored, const String& ProjectFile, const String& RecordedFolder);
