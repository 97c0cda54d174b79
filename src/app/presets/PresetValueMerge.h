#pragma once
// The values several source files hold for one preset, shown as one: the
// object blocks SaveValues writes for each file are merged so that a property
// whose value differs among the files carries NoDefineValue, which the
// property panel shows as no value and LoadValues(..., true) never writes
// back.

#include "ini/Forward.h"

// Merges the blocks of Added (one more file's SaveValues) into Merged (the
// blocks of the files so far), recursively, object by object of the same
// name. The effective value of a block is its "value", else its "default".
// Both empty: only the children are merged. Equal: Merged keeps its block.
// Otherwise (different, or only one of them set): Merged's "value" becomes
// NoDefineValue. A block only Added has is taken with "value" and "default"
// both set to its "value" when that equals its "default", else without
// either. The children of every block are merged the same way.
void MergePresetValues(TIniList* Merged, TIniList* Added);
