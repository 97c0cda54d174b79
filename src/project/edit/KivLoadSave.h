#pragma once
// Project files on disk: the stored INI text of a project and back.
//
// Saving builds a separate copy of the project's INI tree with the keys only
// the stored file carries (platform, slide times, file path; for building a
// show also the executable, caption, navigation-bar and font keys) and
// writes it through a temporary file beside the target, so a failed write
// never leaves a half-written project. Loading sets a project up from an INI
// tree: slides, times, repaired file names, the identity keys.
//
// Slide times ([Times]): "opt_synchpos"+k (k from 1) is where slide k ends,
// which is where slide k+1 starts; "opt_slidescount" the number of slides.
// Main thread; nothing here raises.

#include <cstdint>

#include "base/ByteString.h"
#include "base/Types.h"

class TIniFile;
class TIniList;
class TStringList;

// Writes Ini to FileName through "<name>.kivtmp<n>" (n a random number from
// 0 to 998) in the same folder: the temporary file is written completely
// and flushed, then renamed over FileName in one step, so the old file
// (read-only or not) is replaced whole or not at all. False when nothing or
// an empty file was written or the rename failed; the old file is then
// untouched. No temporary file is left behind.
bool SaveIniToFile(TIniFile* Ini, const String& FileName);

// [Main] "ProjectFilePath" := FileName.
void WriteProjectFilePath(TIniFile* Ini, const String& FileName);

// The path-variable section "PathModifiers" of a built show: "Env"+i,
// "Path"+i, "Def"+i of each process-wide path variable (from 0), "Count",
// and "storepaths": StoreName first when given, then the roots of the
// resource chain in order except StoreName (compared without case), joined
// by "|".
void AddPathModifiers(TIniFile* Ini, const TByteString& StoreName);

// Repairs the file names a stored project refers to (BugCatcher of the
// object scanner, forced for a template): [Main] "opt_bfn", "opt_iconfn1",
// "opt_logo_fn"; "bfn" and the first "Root" object of every section; the
// "Music" object of [Main] (made when missing). The project file the names
// are resolved against is the engine settings' current project file.
void FixProjectPaths(TIniFile* Ini);

class TKivProject;
class TGetProjFiles;
enum TExecutableType : uint8_t;

// Slide times of Project into Section (cleared first).
void Save_ProjectTimes(TIniList* Section, TKivProject* Project);
// Reads the times of at most as many slides as Project has; with Apply each
// slide's duration becomes the difference to the previous time.
void Load_ProjectTimes(TIniList* Section, TKivProject* Project, bool Apply);

// The build-time keys of [Main]: the executable name, the caption, the
// pause mode, the navigation-bar file and the fonts the slides use.
void WriteBuildKeys(TIniFile* Ini, TKivProject* Project, TExecutableType Target);
// Ini := the stored form of Project: a copy of its tree with "Platform",
// fresh slide times, no working data ("undoid", "$" items), no recovery
// marks, "ProjectFilePath"; a Mode other than "Save" adds the build keys.
// False (and nothing more done) when the copy could not be made.
bool SaveProjectToIni(TIniFile* Ini, const String& FileName, const String& Mode, TExecutableType Target,
                      TKivProject* Project);
// SaveProjectToIni, "OverlapResourcePath" when given, then the safe write;
// the current project's path variables follow a successful save.
bool SaveProjectToFile(const String& FileName, const String& Mode, TExecutableType Target, TKivProject* Project,
                       const String& OverlapResourcePath);
// Sets Project up from Ini: its tree, file name, slides and times, repaired
// file names and identity keys. Slides the project held go; a slide whose
// section is missing gets an empty one; a damaged slide count makes no more
// slides than the tree has sections. A tree without "globalversion" is reported
// through KivErrMessage and leaves Project with the copied tree only.
// Always true.
bool GetKivProjectFromIni(TIniFile* Ini, TKivProject* Project);
// Every file the project uses (its stored form's files, with the resource
// folders' files when IncludeResources); the caller frees the list.
TGetProjFiles* GetProjectFiles(TKivProject* Project, bool IncludeResources, bool ForBuild);
