#pragma once
// The reader of pre-5.0 projects (formats 1 to 9): flat keys of [main] and
// of the slides are rewritten in place into the layout of format 10. Slides
// get their object blocks (main picture, text comment, old pictures, texts,
// buttons), the project options that changed meaning are translated, the
// old timing becomes synchronisation points, and [main] "MinorVersion" is
// stamped 10. The later rungs of the ladder take the tree on from there.
//
// Nothing is deleted and no error is reported: a missing key reads its
// default, a missing slide ends the walk. Counts read from the file size
// nothing beyond what the file holds, and no infinite or undefined number
// is ever written.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "base/Types.h"
#include "ini/Forward.h"

// Converts a tree of format 1 to 9 (does nothing from 10 on). FileName is the
// project file's path, WorkSize the show's size in pixels.
void Convert448To500Objects(TIniFile* Ini, const String& FileName, TSize WorkSize);

// The button size of [main] (opt_ keys, Slide false) or of a slide: the
// smaller share of the button picture in the show, at least 5 percent; 10
// when the picture or the show has no size.
void ConvertButtonSize(TIniFile* Ini, const String& Section, TSize WorkSize, const String& FileName, bool Slide);

// The version-specific rewrites of [main] and of the slides, then the timing
// and the main-picture options.
void ConvertOldMainOptions(TIniFile* Ini);
// The old timing as [main] synchronisation points.
void ConvertOldTiming(TIniFile* Ini);
// The transition time at the start of slide J (from 0), in milliseconds.
int32_t GetOldEffectTime(TIniFile* Ini, int32_t J);
// "opt_scrpercent" and "opt_Shadow" of [main] applied to the main picture of
// every slide; without "opt_global_Shadow" keys the shadow is the picture's
// default one.
void ApplyMainImageOptions(TIniFile* Ini);
// Old control-panel button names to their new names.
void ConvertNavButtonList(std::vector<String>& Names);
// The (class, type) of an old transition number of format 5 and older; false
// for a number without one.
bool OldEffectClassAndType(int32_t Effect, int32_t& Class, String& Type);
