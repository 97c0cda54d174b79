#pragma once
// Key points of a slide's objects kept on their anchors when the slide's
// timing changes.
//
// A key point's "Time" counts from its "Origin": "SlideBegin" (also for a
// missing or unknown origin), "PrevEffectEnd" (the end of the incoming
// transition), "NextEffectBegin" (the start of the outgoing one) or
// "SlideEnd" (the end of the outgoing one). Origins compare ignoring case.

#include <cstdint>

#include "project/edit/Forward.h"

class TIniList;
struct TBaseSlideTimes;

// A scaled time in whole milliseconds: the nearest integer, a half to the
// even neighbour, held to the 32-bit range (NaN gives 0).
int32_t RoundTimeEven(double Ms);

// For each child object of List, recursively: an object's "DeltaTime1" and
// "DeltaTime2" are scaled by Factor; a key point is placed at Factor times
// its moment on the old times and anchored on the new times: on the end of
// the incoming transition, the start of the outgoing one or the slide's end
// when it falls there (within 0.00001 ms), else at "SlideBegin". Scaled
// times are rounded to the nearest integer, halves to even; missing keys
// are created.
void RecCorrectKPOnChangeMode(TIniList* List, const TBaseSlideTimes& OldTimes, const TBaseSlideTimes& NewTimes,
                              double Factor);
// For a slide whose scale mode is 0: re-anchors the key points of its
// objects on its own times without moving them.
void RecLinkKeypoints(TSlide* Slide);
