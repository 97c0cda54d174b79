/*
 * Number parsing through WideVal, whose result 0 counts as success.
 */
#include "app/core/NumberText.h"

#include "base/StrUtils.h"

bool TextToInt32(const String& Text, int32_t& Value) { return WideVal(Text, Value) == 0; }

bool TextToDouble(const String& Text, double& Value) { return WideVal(Text, Value) == 0; }
