#pragma once
// The frame source of a video clip on a slide, built from the clip's
// description in its INI object, and the clip's identity, caption and timing
// answers.
//
// A video object may point by "ClipGUID" to a shared clip of the project's
// [Tracks] that holds the description; when no such clip exists the object's
// own keys are used. The file opens through the show's file accessor
// ("LoadFromDisk" reads it straight from disk); the open options come from
// "DoStabilize", "StabilizeStrength" (10), "DoDenoise", "DenoiseStrength" and
// "FFZoom"; "UseSpeeds" wraps the source in the speed source, else "Reverse"
// in the reverse source trimmed to "StartVideoTime" .. + "Duration".

#include "base/Types.h"
#include "ini/Forward.h"
#include "media/sources/Forward.h"

class TFileAccessor;
class TFrameSource;

// The clip description of an object: the project clip its "ClipGUID" names
// in Tracks, or the object itself.
TIniList* ResolveKivVideoClip(TIniList* Obj, TIniList* Tracks);

// Builds the clip's source or brings it up to date in place. Source is the
// caller's reference (nil at first); it is replaced when it is nil or when
// "UseSpeeds" no longer matches whether it is a speed source; a kept speed
// source reloads its curve. True when Source was replaced (by nil when the
// file cannot be opened). A nil accessor opens through RealFileAccessor.
bool GetKivObjectVideoSource(TFrameSource*& Source, TFileAccessor* Accessor, TIniList* Obj, TIniList* Tracks,
                             bool UseHWDecoder, bool UseThreads);

// Timing of the resolved description through the caller's speed map, made
// on first use (Speed is then a new reference the caller owns) and reloaded
// on every call: the start in the file, the played duration, the frame-rate
// multiplier and the start on the slide.
double GetKivObjectVideoSourceStartTime(TSpeedHelper*& Speed, TIniList* Obj, TIniList* Tracks);
double GetKivObjectVideoSourceDuration(TSpeedHelper*& Speed, TIniList* Obj, TIniList* Tracks);
double GetKivObjectVideoSourceFPS(TSpeedHelper*& Speed, TIniList* Obj, TIniList* Tracks);
double GetKivObjectVideoSourceOffset(TSpeedHelper*& Speed, TIniList* Obj, TIniList* Tracks);

// The identity of the clip's video: its resolved "FileName" reversed.
String GetKivVideoID(TIniList* Obj, TIniList* Tracks);
// With FullName the resolved "FileName"; otherwise its bare name without
// extension, followed by " (2)", " (3)", ... while a clip of Tracks already
// has that caption.
String GetKivVideoCaption(TIniList* Obj, TIniList* Tracks, bool FullName);
