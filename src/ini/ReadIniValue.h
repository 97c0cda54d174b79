#pragma once
// Reads one key of one section straight from INI text, without building a
// tree and without decoding the text: every byte is one character (bytes 128
// to 255 become U+0080 to U+00FF). Project conversion uses it to learn a
// project's version before choosing a converter.
//
// Matching: section and key names compare with ASCII-only case folding and
// no trimming ("[ main ]" is not main); only the first section of that name
// is searched; the scan knows nothing of objects.

#include "base/Types.h"
#include "files/Forward.h"

// The value of Key in Section, read from the stream's position; Default when
// the section or key is missing. A key without '=' gives an empty value.
// Never raises on any content.
void ReadIniValue(String& Value, TStream* Stream, const String& Section, const String& Key,
                  const String& Default);
// The same over a file; Default when it is missing, cannot be opened or
// reading raises.
void ReadIniValueFromFile(String& Value, const String& FileName, const String& Section, const String& Key,
                          const String& Default);
