#pragma once
// The name a file is written under until it is complete.

#include <string>

#include "base/Types.h"

// "<Target>.partial" in Target's folder, or, when that name would pass the
// 255 bytes a file name may take, Target's name cut at a character's start
// and closed by a hash of the whole path ("<cut>~<8 hex digits>.partial").
// The same Target always gets the same name.
String PartialFileName(const String& Target);
// The same on the file system's bytes.
std::string PartialFileNameBytes(const std::string& Target);
