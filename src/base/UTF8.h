#pragma once
// UTF-8 and UTF-16 conversion.
//
// The system's stored UTF-8 form encodes every UTF-16 code unit on its own (a
// character beyond the BMP becomes two 3-byte sequences); readers also accept
// 4-byte sequences. Paths and texts handed to the operating system use
// standard UTF-8 instead: see StringToSysPath.

#include "base/Types.h"

// Standard UTF-8 (4-byte sequences for surrogate pairs) for everything handed
// to the operating system. A lone surrogate becomes U+FFFD.
std::string StringToSysPath(const String& S);
// Decodes standard UTF-8 (also the system's 3+3-byte form) from the operating
// system; malformed bytes become U+FFFD so no name is lost entirely.
String SysPathToString(const std::string& S);
