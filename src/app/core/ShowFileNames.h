#pragma once
// File names as slideshow projects store them: possibly written on Windows
// (backslashes, drive letters, quoted program paths) or holding the
// placeholder "%localappdata%". Name parts, the newest sub-folder of a
// folder, the program a show runs at its end in relative and absolute form,
// and the placeholder's expansion.

#include <cstdint>

#include "base/Types.h"

class TStringList;

// The text after the last '\' or '/', a trailing separator dropped first.
String ExtractFN4Presentation(const String& Name);
// The text up to the last '\' or '/' before the final character, with that
// separator when WithDelimiter; empty without separator.
String ExtractFilePath4Presentation(const String& Name, bool WithDelimiter);
// The sub-folder of Folder with the newest date (the first listed among
// equals), joined to Folder; empty when there is none.
String GetLatestCreatedFolder(const String& Folder);
// Adds the sub-folders of Folder that hold FileName to List, in listing
// order; Index is the list position of the newest, -1 when none.
void GetKivFolderList(const String& Folder, const String& FileName, TStringList* List, int32_t& Index);
// Program without surrounding quotes; only its file name when it lies in
// the project file's folder.
String GetRelativeRunAppName(const String& ProjectFile, const String& Program);
// The program path at the start of Program (quoted or up to a blank),
// resolved against the project file's folder; arguments are dropped.
String RestoreAbsoluteRunAppName(const String& ProjectFile, const String& Program);
// The first "%localappdata%" (any case) replaced by the user's local
// application data folder.
String ConvertKivFileConstants(const String& Name);
