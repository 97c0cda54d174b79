#pragma once
// Queries and repairs the rendering side runs on a project right after
// opening it: drive-letter paths of a project made on another computer,
// static slides, slide start times, the show's aspect class and the files of
// a navigation-bar file. No state is kept.

#include <cstdint>

#include "base/Forward.h"
#include "base/Types.h"
#include "ini/Forward.h"

enum TAspectRatio : uint8_t { arNone, ar43, ar169 };

// Values written as paths of another system (C:\Photos\a.jpg, C:/Photos/a.jpg,
// \\server\share\a.jpg) that name no existing file are replaced by the path
// under which the converter's recovery finds the file now
// (RecoverResourceFilePath): the file name next to the project, or the same
// place below the project's folder as below the folder the project recorded
// for itself ([Main] "ProjectFilePath", letter case aside for a folder of
// another system), each name below the project's folder matched without
// letter case where its exact letters are not there. File names of
// pictures, masks, clips and music items (as the file scanner finds them)
// relative to the project's folder, or absolute names of this system's form
// that lead to no file, are found by the same rules. Key points are left
// alone; projects older than format 10 are not touched.
// Never raises.
void FindRelativePaths(TIniFile* Ini, const String& ProjectFileName);
// The file a value of a project names, where FindRelativePaths finds it:
// Value up to a "|" looked for by RecoverResourceFilePath from ProjectFile
// and RecordedFolder (RecordedProjectFolder). Empty when no file is there.
// A name of any length (a value is bounded only by the project's own size
// bound) and a name without an extension are looked for alike. The encoder
// asks here for the files a project reads, so that an output never
// replaces a file the renderer would find and play.
String FindProjectFile(const String& Value, const String& ProjectFile, const String& RecordedFolder);
// The folder a project recorded for itself ([Main] "ProjectFilePath") in
// this system's form, ending with "/"; empty when it records none.
String RecordedProjectFolder(TIniFile* Ini);
// True when no object under List has two or more key points and, unless
// IgnoreDelays, none has a non-zero "DeltaTime1" or "DeltaTime2".
bool IsStaticSlide(TIniList* List, bool IgnoreDelays);
// Start of slide Index (from 0) in milliseconds: 0 for the first slide.
int32_t GetSlidePos(int32_t Index, TIniFile* Ini);
// Width over height of the show (640 x 480 by default); ar169 for the wide
// ratios 1.6, 1.67 and 1.78, arNone otherwise (and for a height of 0, with
// Ratio 0).
void GetVideoAspect(TIniFile* Ini, TAspectRatio& Aspect, double& Ratio);
// Adds the file names of a navigation-bar INI file: every key whose name
// holds "flnm_", its value without the text up to its first '='. Nothing
// for a missing file; false when the file exists but cannot be read.
[[nodiscard]] bool GetNavBarFiles(const String& FileName, TStringList* List);
