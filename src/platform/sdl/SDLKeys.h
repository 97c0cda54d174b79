#pragma once
// SDL's keys and modifiers in the system's input vocabulary.
//
// SDLKEYCODES maps SDL scancodes (the physical key, whatever the layout) to
// the system's key codes (KeyNames.h); keys without a code map to 0. Ctrl
// gives ssCtrl, Super (the Windows or Command key) ssCmd, Alt ssAlt.

#include <cstdint>

#include "platform/forms/InputTypes.h"

// The key code of an SDL scancode; 0 for none.
uint16_t SDLKeyCode(int32_t Scancode);
// The shift state of SDL modifier bits (SDL_Keymod) and SDL mouse button
// bits (SDL_BUTTON_LMASK ...).
TShiftState SDLShiftState(uint16_t Mods, uint32_t Buttons);
// Whether a key (SDL keycode, modifiers) arrives as text (SDL_TEXTINPUT) as
// well: a printable key without Ctrl or Super.
bool SDLKeyGivesText(int32_t Keycode, uint16_t Mods);
// Keys that get a press of their own although they type no text: Tab,
// Enter, Escape (their character codes).
uint16_t SDLControlCharOf(int32_t Scancode);
