#pragma once
// Opening a slideshow project for rendering: the file is read, converted to
// the current format in memory, parsed, its music items get missing GUIDs,
// its transitions are optionally brought up to date from the effect stores,
// and its slide-local custom effects are repaired.
//
// Opening is not safe from two threads at once: the answers the converter
// asks for while it runs are process-wide.

#include "base/Exception.h"
#include "base/Types.h"
#include "files/Forward.h"
#include "ini/Forward.h"
#include "project/convert/KivConverter.h"

// The largest project file opened: many times the largest real show.
inline constexpr int64_t MaxProjectFileSize = int64_t(16) << 20;

// Raised when a project's format is one this program does not read; the
// message names the file and the format.
VC_DECLARE_EXCEPTION(EProjectFormatError, TCommonException);

// Empty when this program reads the project format in MinorVersionText (the
// project's [Main] "MinorVersion", empty when the key is missing), else why
// not, naming FileName: "<file>: project format 12 is older than this
// program reads", "... newer ...". The newer formats are read unchanged but
// rendered by no caller, so they get their text too.
String ProjectFormatProblem(const String& FileName, const String& MinorVersionText);

// The tree (owned by the caller) or nil. EFileOpenError reaches the caller
// when the file cannot be opened and EProjectFormatError when its format is
// older than the ladder converts, missing or unreadable, or the file is
// damaged (larger than MaxProjectFileSize, objects nested too deep); any
// other failure after that gives nil. A newer project gives its tree with Newer set.
TIniFile* OpenKivProjectFile(const String& FileName, const String& ButtonsPath, const String& VersionText,
                             bool IsEffect, bool& Newer, bool& Converted, bool Repair);
// The same over a stream; FileName only tells the converter where the
// project lies. Raises what the conversion or the effect repair raises.
TIniFile* OpenKivProjectStream(TStream* Stream, const String& FileName, const String& ButtonsPath,
                               const String& VersionText, bool IsEffect, bool& Newer, bool& Converted,
                               bool Repair);

class TOpenKivProjectFile {
public:
  // The answers of the open in progress: the buttons path, or "1"/"0" for
  // the effect flag.
  static String SendExtraParams(TConverterParamType ParamType);
};

// Takes the newer revisions of the effects held by the user store and the
// effect store into the project. The stores themselves are never written: a
// project opened from outside must not change the user's effects. Each
// transition taken from a store is logged under FileName (the project's
// file), with any source section the store's copy lacked.
void SyncProjectEffects(TIniFile* Ini, const String& FileName);
