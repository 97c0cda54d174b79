#pragma once
// The resources folder that the application core reads its language files
// and resources from: the install tree's resources folder, unless a tool or
// a test has pointed it elsewhere.

#include "base/Types.h"

// Empty: the install tree's folder. Set once at start-up, before the program
// data or the engine settings are made.
extern String ResourcesDirOverride;

// The resources folder without a trailing '/'.
String AppResourcesDir();
