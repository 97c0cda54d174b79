#include "base/ProcessStart.h"

bool (*StartProcess)(const String& Program, const std::vector<String>& Args) = nullptr;
String (*SelfExecutable)() = nullptr;
int32_t (*RunProcessAndWait)(const String& Program, const std::vector<String>& Args) = nullptr;
TProcessOutput* (*StartProcessWithOutput)(const String& Program, const std::vector<String>& Args) = nullptr;
