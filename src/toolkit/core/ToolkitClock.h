#pragma once
// The millisecond clock of every timed rule of the toolkit (animation
// phases, the animation pulse): TimeGetTime unless a test installs a clock
// of its own. Main thread.

#include <cstdint>

// Nil: TimeGetTime.
extern uint32_t (*TOOLKITCLOCK)();
uint32_t ToolkitTime();
