#pragma once
// The master objects of video clips, and clip clean-up.
//
// A video file that several slides play is stored once, as a "VideoClip"
// record in [Tracks]; the "Video" and "Audio" objects of the slides refer to
// it by "ClipGUID". One of them is the clip's master: the clip names it in
// "MasterID" (the master's "GUID") and records in "StartSlideIdx" the
// 0-based slide it stands on. These operations keep both keys right after
// slides were added, moved or deleted, delete clip records no object uses,
// and copy clips between projects.
//
// The project's sections are reached through a callback, so the same code
// serves a loaded INI tree and a project object that keeps its slides apart.
// Slides are "Slide1", "Slide2", ... until the callback answers nil.
// "KeyPoint" objects are never walked into. GUIDs compare exactly.

#include <functional>

#include "base/Forward.h"
#include "base/Types.h"
#include "ini/Forward.h"

// The named section of the project, or nil.
using TGetProjSectionCallback = std::function<TIniList*(const String& Name)>;

// Fixes "MasterID" and "StartSlideIdx" of every clip: an object marked
// "Master" = "1" wins, else the object "MasterID" names while it still plays
// the clip, else the first user in slide order. True when anything may have
// changed (always when a marked master exists).
bool CorrectMasterVideoIniData(const TGetProjSectionCallback& GetSection);
// Deletes the clip records whose "ClipGUID" is empty or whose "MasterID"
// names no object playing them; true when one went. Run
// CorrectMasterVideoIniData first, so a clip whose master only moved stays.
bool DeleteUnusedClips(const TGetProjSectionCallback& GetSection);
// Adds to Target every clip of Clips that a video or audio object below List
// plays (a clip used twice is added twice).
void CollectVideoClipsUsedInSubtree(TIniList* List, TIniList* Clips, TIniList* Target);
// Adds to Target the objects of Source whose "ClipGUID" (case ignored)
// Target does not hold yet. Source keeps its references: Target gets copies.
void AddClipsToExistingProject(TIniList* Source, TIniList* Target);

// Marks for conversion every "Video" object (or the clip it plays) whose
// clip GUID (or own GUID, without a clip) is in GUIDs: "WaitForConvert" = "1".
void MarkVideosForConvert(TIniList* List, TIniList* Clips, TStringList* GUIDs);
// Points every "Video" object (or its clip) playing OldName at NewName when
// Force is set or it waits for conversion: "FileName" follows, and
// "WaitForConvert" = "0"; an object named after the old file takes the new
// file's name. ClipChanged is set when a clip changed. True when anything
// changed.
bool ReplaceConvertedVideo(TIniList* List, TIniList* Clips, const String& OldName, const String& NewName, bool Force,
                           bool& ClipChanged);
