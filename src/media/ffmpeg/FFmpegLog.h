#pragma once
// Where FFmpeg's own messages go ("moov atom not found" of a probe, an
// encoder's statistics), one line each without its line end: nil leaves
// them on standard error as FFmpeg writes them; set before the first
// FFmpegInit, they go there instead (information and more severe), and a
// line that repeats one of the last few (another probe of the same file) is
// dropped.

#include "base/Types.h"

extern void (*FFmpegLineOut)(const String& Line);
