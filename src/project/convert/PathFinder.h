#pragma once
// Where a resource file named by a project can be found now. Projects store
// absolute paths, often written on another computer or system, and the
// project may have moved since; the conversion steps that read a resource's
// header ask here first. The rule is deterministic: the stored path itself,
// else the same file name next to the project, else the same position
// relative to the project's folder.

#include "base/Types.h"

// Every "\" becomes "/".
String ReplaceSlashes(const String& Path);
// ReplaceSlashes, then a drive prefix folded into the first folder:
// C:/Photos/a.jpg gives /C/Photos/a.jpg. A path without ":/" only has its
// separators replaced.
String DrivePathToUnix(const String& Path);
// The path to use for Stored: the folded stored path when a file is there,
// else the file name next to ProjectFile, else the stored path's position
// relative to RecordedFolder (the folder the project recorded for itself,
// also folded) taken from the folder of ProjectFile. When nothing is found,
// the folded stored path, so the caller finds no file and uses its defaults.
String RecoverResourceFilePath(const String& Stored, const String& ProjectFile, const String& RecordedFolder);
