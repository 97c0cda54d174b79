#pragma once
// The built-in list of output resolutions the converter window offers:
// "Auto", seven sizes and "Custom", held as an INI section "AspectList"
// with the keys "item1", "item2", ... (lines separated by CR LF).

#include <cstdint>

#include "base/Types.h"

class TIniFile;

// The built-in text, byte for byte.
extern const char BUILTINASPECTLIST[];
// Puts the built-in section "AspectList" into Ini in place of any section
// of that name.
void CopyBuiltinAspectList(TIniFile* Ini);
// The value of built-in entry Index (from 0); empty outside the list.
String BuiltinAspectValue(int32_t Index);
int32_t BuiltinAspectCount();
