#pragma once
// Queries and small repairs over the stored (INI) form of a project's object
// trees: objects by GUID, GUID lists, main video, the soundtrack's file
// kinds, whether a project needs the video decoder, a soundtrack made of one
// file, and the resource files of the custom transition effects a project
// uses. Walks are depth-first in document order and do not enter "KeyPoint"
// blocks unless said otherwise.

#include "base/Types.h"
#include "ini/Forward.h"

class TStringList;

// The first object whose "GUID" equals GUID without regard to case (key
// points compared, not entered); nil when none.
TIniObject* FindObjectSection(TIniList* List, const String& GUID);
// Every non-empty "GUID" value in walk order, repeats kept.
void GetGUIDsFromSection(TIniList* List, TStringList* Strings);
// An object of type "ViewPort" at any depth.
bool FindViewPortInIni(TIniList* List);
// The "GUID" of the last "Video" with a non-empty "ImageIndex"; empty when
// none.
String ReadMainVideoGUID(TIniList* List);
// "ref" and "EffectParams" byte for byte equal in both.
bool IsEqualEffect(TIniList* A, TIniList* B);
void DeleteMusicObject(TIniList* Section);
// The project needs the video decoder: a decoded still logo (with
// CheckDecodedImages), a video or audio object on a slide, a video file in
// the soundtrack, or a video in a custom effect in use.
bool IsVideoInProject(TIniFile* Ini, bool CheckDecodedImages);
// Flags for the soundtrack's file kinds; [Main] gets an empty "Music" object
// when it has none.
void FindWmaOggM4a(TIniFile* Ini, bool& Wma, bool& Ogg, bool& M4a, bool& Flac, bool& Video);
// Every slide's music goes and its videos are muted; [Main] gets one track
// playing FileName; every clip record is muted.
void MakeSingleMusicObjectAndDeleteOthers(TIniFile* Ini, const String& FileName, int32_t Duration);

// A new list (the caller's) of the section references of the custom effects
// in use; repeats possible.
TStringList* GetCustomEffectRefs(TIniFile* Ini);
// Appends each file of an effect section not yet in List; without
// IncludeMissing only existing files.
void FindEffectResources(TIniList* Section, TStringList* List, bool IncludeMissing, bool ForBuild);
// A new list (the caller's) of the files of every custom effect in use.
TStringList* FindEffectsResources(TIniFile* Ini, TIniList* Replacements, bool ForBuild);
// The repaired form of one resource path against the current project file.
String BugCatchResource(const String& Path, bool IsTemplate);
// Repairs the resource references ("bfn", "opt_bfn", the "Root" objects) of
// an effect INI whose file is FileName.
void BugCatchEffectResourcesEx(const String& FileName, TIniFile* Ini);
void BugCatchEffectResources(const String& FileName);
