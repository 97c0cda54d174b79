#pragma once
// Opening a slideshow project for rendering: the file is read, converted to
// the current format in memory, parsed, its music items get missing GUIDs,
// its transitions are optionally brought up to date from the effect stores,
// and its slide-local custom effects are repaired.
//
// Opening is not safe from two threads at once: the answers the converter
// asks for while it runs are process-wide.

#include "base/Types.h"
#include "files/Forward.h"
#include "ini/Forward.h"
#include "project/convert/KivConverter.h"

// The tree (owned by the caller) or nil. EFileOpenError reaches the caller
// when the file cannot be opened; any failure after that gives nil.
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
// project opened from outside must not change the user's effects.
void SyncProjectEffects(TIniFile* Ini);
