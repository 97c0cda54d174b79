/*
 * Routes tick reads through PlaybackTickFunc, using TimeGetTime when it is null.
 */
#include "media/playback/PlaybackClock.h"

#include "base/Threads.h"

TPlaybackTickFunc PlaybackTickFunc = &TimeGetTime;

uint32_t PlaybackTick() { return PlaybackTickFunc ? PlaybackTickFunc() : TimeGetTime(); }
