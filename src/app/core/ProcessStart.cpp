/*
 * Defines two process hooks, null until other code assigns them.
 */
#include "app/core/ProcessStart.h"

bool (*StartProcess)(const String& Program, const std::vector<String>& Args) = nullptr;
String (*SelfExecutable)() = nullptr;
