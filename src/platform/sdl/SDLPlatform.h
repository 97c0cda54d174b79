#pragma once
// The SDL back end of the platform layer: windows with GL drawables, input,
// text input, the windowed application. Call it from main after
// InstallLinuxPlatform(); window-less tests and the headless modes never
// link it. Nothing starts here: SDL video starts when the application
// factory makes the windowed application (VC_HEADLESS=1 or no display keeps
// the headless one).

void InstallSDLPlatform();
