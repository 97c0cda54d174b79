#pragma once
// The user's own slide styles and transitions of the previous major version
// moved into the current store layout: the old styles folder (index file
// "userstyles_v9.ini") becomes "Slide Styles" with the index "styles.ini",
// the old transitions folder (index "effectuser.ini") becomes "Transitions",
// both inside one destination folder.

#include "base/Types.h"

// True when at least one of the two stores was imported. A store whose index
// file is missing is left alone; a failed copy or rename of one store does
// not stop the other.
bool ImportKivStore9ToKiv10(const String& StylesFolder, const String& EffectsFolder, const String& DestFolder);
