#pragma once
// The one-slide project around a custom transition, so that the slide
// machinery can show and edit it, and the re-timing of such a transition
// from the duration it was made for to another.
//
// A custom transition is an INI section holding one slide's worth of
// objects and key points; "CustomEffTime" names the duration it was made
// for. Times are whole milliseconds; a scaled time is rounded to the
// nearest integer, a half to the even neighbour.

#include <cstdint>

#include "project/edit/Forward.h"

class TIniFile;
class TIniList;

// A new project (the caller owns it) with the new-project defaults and one
// slide of Duration ms: a copy of Section, rescaled first (in place) from
// its "CustomEffTime" when that is above 0, or, without a section, an empty
// custom-transition slide. The slide's "CustomEffTime" becomes Duration.
// The project gets a snapshot undo (TKivUndo) holding the first point.
TKivProject* GetProjectForEditor(TIniList* Section, int32_t Duration);

// For each child object of List, recursively: "KeyPoint" objects at
// "SlideBegin" scale their "Time" by Factor; at "PrevEffectEnd" they move to
// "SlideBegin" at (Time + Offset) x Factor; other origins stay. "Video"
// objects play at FPSMultiplier / Factor (unless Factor is too small to
// invert).
void ScaleCustomEffectTimes(TIniList* List, int32_t Offset, double Factor);

// Rescales a one-slide transition project to Duration: [Times]
// "opt_synchpos1" becomes Duration and [Slide1] is scaled with the [Main]
// transition's "time" as offset. Nothing when "opt_synchpos1" is 0 or less.
void ScaleCustomEffectProject(TIniFile* Ini, int32_t Duration);
