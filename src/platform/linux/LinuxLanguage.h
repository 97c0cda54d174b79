#pragma once
// The user's language as the program names it: the locale's English display
// name ("German (Germany)"), except that Chinese names its script, which is
// what chooses the language files: Taiwan, Macao and the Traditional script
// give "Chinese (Traditional)", mainland China, Singapore and the Simplified
// script "Chinese (Simplified)"; other Chinese locales keep their region.

#include <string>

#include "base/Types.h"

// LocaleID as from UserLocaleID ("zh_TW", "zh-Hant", "zh_Hans_CN", ...).
String UserLanguageName(const std::string& LocaleID);
