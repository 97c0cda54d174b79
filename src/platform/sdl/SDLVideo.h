#pragma once
// SDL video of a process with windows: started once on the main thread, kept
// for the process's life.
//
// Starting it initialises SDL's video (and events), fixes the GL attributes
// of every window (OpenGL 3.3 core, double-buffered), makes the hidden window
// that roots the one GL share group and installs the contexts of the GPU back
// end on it: from then on every GL context of the process, window or
// offscreen, is an SDL context in that group, with swap interval 0 (callers
// pace their frames). The renderers of all windows draw with one context of
// the group, made current on each window's drawable in turn.

#include <cstdint>

#include "base/Types.h"

// Starts SDL video; false (with the reason in Error) when there is no
// display or no GL 3.3 core context. Later calls answer the first result.
bool StartSDLVideo(String* Error = nullptr);
bool SDLVideoStarted();

// The hidden window of the share group (an SDL_Window), nil before the start.
void* SDLHiddenWindow();

// How many GL contexts the process made so far (contexts handed on from
// renderers that went and the windows' shared one counted once).
uint64_t SDLGLContextsCreated();

// Before a native window goes: a context current on it on the calling thread
// moves to the hidden window.
void SDLReleaseWindowDrawable(void* Window);
