#pragma once
// The millisecond tick that every clock of the preview playback reads: the
// wave channels' positions, the audio player's clock and the show's music
// player. It is the system tick unless a test puts a clock of its own in
// place (set it only while no playback thread runs).

#include <cstdint>

using TPlaybackTickFunc = uint32_t (*)();
extern TPlaybackTickFunc PlaybackTickFunc;

// The current tick in ms; wraps like TimeGetTime, so compare by unsigned
// subtraction.
uint32_t PlaybackTick();
