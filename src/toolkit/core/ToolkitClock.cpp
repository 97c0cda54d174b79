/*
 * The hook is read on each call, so a swap takes effect at once.
 */
#include "toolkit/core/ToolkitClock.h"

#include "base/Threads.h"

uint32_t (*TOOLKITCLOCK)() = nullptr;

uint32_t ToolkitTime() { return TOOLKITCLOCK ? TOOLKITCLOCK() : TimeGetTime(); }
