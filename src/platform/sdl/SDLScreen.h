#pragma once
// The screen services over SDL: displays with their bounds and usable areas,
// refresh rate, pixels per inch (96 where SDL knows none, as on Xvfb), the
// global mouse position and, on X11, the colour of one screen pixel.

#include "platform/forms/Screen.h"

// ALLOCSCREEN of a process with windows: nil until SDL video has started.
TScreen* AllocSDLScreen();
// One pixel of the X11 root window at a screen point; false without an X
// display, in a Wayland session, outside the root window or on an error.
bool SampleX11RootPixel(const TPoint& P, TFColor& C);
