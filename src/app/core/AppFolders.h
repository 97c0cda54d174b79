#pragma once
// Facts of the installed program that the program data and the engine
// settings share: the resources folder that the application core reads its
// language files and resources from (the install tree's resources folder,
// unless a tool or a test has pointed it elsewhere) and the processor the
// program was built for.

#include "base/Types.h"

// Empty: the install tree's folder. Set once at start-up, before the program
// data or the engine settings are made.
extern String ResourcesDirOverride;

// The resources folder without a trailing '/'.
String AppResourcesDir();

// The processor suffix of the product text: " (Apple Silicon)" on ARM Mac
// builds, " (Intel)" on the other Mac builds, empty on Linux.
const char16_t* BuildProcessorSuffix();
