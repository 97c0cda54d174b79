#pragma once
// The translation of the windows' texts: a key of a section of the current
// language file, else the same key of its section "Common", else the
// default.

#include "base/Types.h"

class TTranslator {
public:
  // The localisation service's translation function (Translate).
  static String GetLocalValue(const String& Section, const String& Key, const String& Default);
};

// Installs TTranslator::GetLocalValue as the translation function.
void InstallTranslator();
