#pragma once
// Free output names and putting a finished file in place under one.
//
// Outputs are numbered before their extension: "clip.converted.mp4", then
// "clip.converted2.mp4", "clip.converted3.mp4", ... A name that already
// carries its number ("clip.converted3.mp4") goes on from it
// ("clip.converted4.mp4"). Every name keeps within the 255 bytes of a file
// name (a long stem loses its end, never inside a UTF-8 sequence; the tail
// from ".converted" on, or the extension, is kept).
//
// A finished file is put in place without replacing what stands at its
// name (renameat2 with RENAME_NOREPLACE, or a link and the partial's name
// removed where the file system refuses that): two encodes of one output
// from two data folders, or two clips whose outputs share a name, each keep
// their file, the later one under the next free name.

#include <cstdint>
#include <string>

#include "base/Types.h"

// The longest file name the file systems take, in bytes.
inline constexpr size_t MaxOutputNameBytes = 255;

// Path with its file name cut to MaxOutputNameBytes (see above); a name that
// fits is kept as it is.
String FitOutputNameBytes(const String& Path);
// The name Step places after Name (Step 0: Name itself), fitted:
// "a.converted.mp4", 1: "a.converted2.mp4"; "a.converted3.mp4", 1:
// "a.converted4.mp4"; "a.mp4", 2: "a3.mp4".
String OutputNameAfter(const String& Name, int32_t Step);

// Names tried after the given one before giving up.
inline constexpr int32_t MaxOutputNameSteps = 1000;

// Whether a live encode holds one of the partial files of Target (its lock
// taken); a partial file no process holds is the leftover of an encode that
// ended and takes nothing.
bool IsPartialOutputLive(const String& Target);

// Puts the finished file Partial in place as Output. With Replace the file
// at Output (one the encode was told to replace) is replaced; otherwise
// nothing standing there is, and the first free name after Output is taken
// (one with nothing at it and no live partial file). Placed receives the
// name taken; false with the system's error in Err when no name took it.
bool PlaceOutputFile(const std::string& Partial, const String& Output, bool Replace, String& Placed, int& Err);
