#pragma once
// Whole decimal texts read as numbers, for the modules of this folder.

#include <cstdint>

#include "base/Types.h"

// True with the value when the whole text is a decimal integer within 32 bits.
bool TextToInt32(const String& Text, int32_t& Value);
// True with the value when the whole text is a decimal number.
bool TextToDouble(const String& Text, double& Value);
