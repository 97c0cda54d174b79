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
// Where none of those places holds the file by its exact letters, the same
// places are looked at again with each component below the project's
// folder matched without letter case (FindBelowWithoutCase), as the systems
// that wrote the projects found their files: the relative name, then the
// file name beside the project, then the position below the recorded
// folder (only where it lies below that folder).
String RecoverResourceFilePath(const String& Stored, const String& ProjectFile, const String& RecordedFolder);

// Bounds of a lookup without letter case: a name of more components, or a
// folder of more entries, is not searched that way; and a project's lookups
// read no more folder entries in all (a folder read again after it changed
// or left the kept listings counts again) than MaxCaseBlindProjectEntries:
// past that, its names are found by their exact letters only, said once in
// the log. The cost of a project's lookups stays bounded whatever names it
// holds.
inline constexpr int32_t MaxCaseBlindComponents = 64;
inline constexpr int32_t MaxCaseBlindFolderEntries = 65536;
inline constexpr int64_t MaxCaseBlindProjectEntries = int64_t(16) * MaxCaseBlindFolderEntries;

// One project's lookups without letter case: while one lives on a thread,
// that thread's lookups share its bound of entries read, begun anew where
// the outermost one starts (opening a project again reads its folders
// again). Outside of one, RecoverResourceFilePath's lookups share one bound
// per project file, begun anew when another project file is asked for.
class TCaseBlindProject {
public:
  explicit TCaseBlindProject(const String& ProjectFile);
  ~TCaseBlindProject();
  TCaseBlindProject(const TCaseBlindProject&) = delete;
  TCaseBlindProject& operator=(const TCaseBlindProject&) = delete;
};

// The folder entries this thread's lookups without letter case have read
// for the current project.
int64_t CaseBlindEntriesRead();

// The path of the file named by Relative ("/"-separated) below Folder (which
// ends with "/"), each component matched without letter case (simple case
// folding) where its exact letters are not there: a folder for each but the
// last, a file for the last. Where several entries match one component, the
// exact-case one, else the first in name order, said in the log. Empty when
// nothing matches, when Relative climbs out of Folder ("..") or is absolute,
// or past the bounds above. Folder listings are kept per thread while the
// folder is unchanged, by the folder's device and inode (a folder reached
// by many paths, through links, is read once), and the folders a name was
// found in are remembered for the next name in them.
String FindBelowWithoutCase(const String& Folder, const String& Relative);
