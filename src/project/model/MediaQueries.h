#pragma once
// Queries over a project's INI tree that the engine, the encoder, the
// converters and the editor share: the "VideoClip" records of [Tracks] that
// slide objects refer to by "ClipGUID", the structure objects of a slide and
// of [Main] (root container, transition, soundtrack), audible music and
// video, stabilisation requests, and the repair that gives every music item a
// GUID on each open.
//
// Object blocks are matched by type and keys by name, both without regard to
// case. Missing data gives nil, an empty text, false, -1 or -1.0; nothing
// raises on bad data. No state is kept.

#include <cstdint>
#include <vector>

#include "base/ByteString.h"
#include "base/Forward.h"
#include "base/Types.h"
#include "ini/Forward.h"
#include "project/format/IniQueries.h"  // GetRootObjectInSlideSection

// ---- clip records ----

TIniObject* FindVideoClipByGUID(TIniList* Clips, const String& GUID);
TIniObject* FindVideoClipByName(TIniList* Clips, const String& Caption);
// The "ClipCaption" of the clip with that index among the clips (from 0),
// with its "ClipGUID" in GUID; both empty when there is none.
String ReadGUIDAndNameOfClipWithIndex(TIniList* Clips, int32_t Index, String& GUID);
int32_t FindClipIndexByGUID(TIniList* Clips, const String& GUID);
// Cycle ":" Ident, and back (empty without ':').
String AddCycleNumberToClipIdent(const String& Ident, int32_t Cycle);
String RemoveCycleNumberFromClipIdent(const String& Ident);
// True when the subtree (key points skipped) holds a video or audio object
// playing that clip (any such object for an empty GUID), or with Images an
// image in a format the video decoder reads.
bool FindVideoRecByGUID(TIniList* List, const String& GUID, bool Images);
// Start time in milliseconds of the first slide using the clip: 0.0 for
// slide 1, else the end time of the slide before it; -1.0 when none does.
double FindStartTimeOfFirstSlideWhereClipGUIDIsIsed(TIniFile* Ini, const String& GUID);
// "Mute" = "1" on every video and audio object of the subtree.
void RecMuteVideoObjects(TIniList* List);

// ---- structure of a slide and of [Main] ----

// The first "AnEffect" child; with Create a missing one is appended as
// "TheEffect" with "ref" = "default" and "stdidx" = "0".
TIniObject* FindEffectObject(TIniList* List, bool Create);
TIniObject* FindMusicObject(TIniList* List);
// The custom effect slide: the section "effect_" followed by the GUID.
TIniSection* FindSlideWithGUID(TIniFile* Ini, const String& GUID);
// The first "Video" object, depth-first in pre-order.
TIniObject* FindFirstVideoRec(TIniList* List);
// The first non-empty "FileName" of the first video of the slides in order.
String FirstVideoFN(TIniFile* Ini);
// True when an object's "Action" starts with "runpresentation" (any case).
bool FindRunSlideshowAction(TIniList* List);

// ---- whole-project queries and repairs ----

// Gives every object nested in the music object of [Main] (at any depth) a
// new GUID where its "GUID" is empty or missing; returns how many it gave.
int32_t RestoreAudioGuids(TIniFile* Ini);
// A new GUID in the "GUID" key of every object of the subtree (key points
// skipped).
void UniqueObjectsID(TIniList* List);
// File names of the videos of all slides that ask for stabilisation, with
// their start and end in the file and their strengths (parallel arrays).
// The caller owns the list.
TStringList* FindVideoFilesToStabilize(TIniFile* Ini, std::vector<double>& Starts, std::vector<double>& Ends,
                                       std::vector<int32_t>& Strengths);
// True when an unmuted music track holds an item whose file exists, whose
// duration and volume are above 0. The tree is only read.
bool IsNotMuteMusicInProject(TIniFile* Ini);
// True when a slide or a custom effect slide holds a video or audio object
// (not a GIF) that plays its sound: not muted, speed 1, no speed curve. The
// tree is only read.
bool IsNotMuteVideoInProject(TIniFile* Ini);

// ---- stored option lists ----

// A stored name as its index text among the first Count names; empty when
// none is equal (case counts). An empty value comes back unchanged.
TByteString NameList2Idx(const TByteString& Value, const std::vector<TByteString>& Names, int32_t Count);
// A stored index as its name; an index outside the first Count names gives
// the first name. Without names the value comes back unchanged.
TByteString Idx2NameList(const TByteString& Value, const std::vector<TByteString>& Names, int32_t Count);
