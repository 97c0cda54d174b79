#pragma once
// Encoder options come from task files and settings files, so an option
// that would make an encoder read or write a file of its choosing (x264's
// stats, qpfile, passlogfile and dump-yuv, the two-pass flags that write a
// stats file, the same names inside "x264-params" and their x265, libaom and
// SVT-AV1 kin inside every "<codec>-params" list) is refused before it
// reaches the codec.

#include "base/Types.h"

// True when the option Name with Value (as handed to the codec, quotes and
// all) reads or writes a file.
bool OptionTouchesFiles(const String& Name, const String& Value);
