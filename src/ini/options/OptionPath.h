#pragma once
// Option paths: one text naming where an option lives and its default,
// ":section:key[:default]". The fields are cut at every ':' (there is no
// escaping). A path is valid with 3 or 4 fields of which the first is
// empty. A key holding '=' is a choice "name=value": it presents one value
// of the key as a Boolean option (see TOptionsStore).

#include <cstdint>

#include "base/ByteString.h"
#include "base/Types.h"

struct TOptionPath {
  String Section;
  String Key;       // the name of a choice key
  String Default;   // empty in a 3-field path
  bool IsChoice = false;
  String Choice;    // the value a choice key stands for
};

// False (Path untouched) when Text is not a valid option path. A choice key
// is cut at its first '=': trailing characters of code 32 or below leave the
// name, leading ones the value.
[[nodiscard]] bool ParseOptionPath(const String& Text, TOptionPath& Path);

// The default field of a valid path as UTF-8; empty for a 3-field path or
// a text that is no option path.
TByteString GetPropDefData(const String& Path);
String GetPropDefString(const String& Path);
// 0 when the default is not a decimal number.
int32_t GetPropDefInt(const String& Path);
// True exactly for the default "1".
bool GetPropDefBool(const String& Path);
