#pragma once
// Synthesized input for the UI tests: SDL events pushed into the queue the
// platform pumps, so they take the program's own path from SDL through the
// form controller to the form. The real pointer follows every motion (the
// forms' mouse watch reads it).

#include <SDL.h>

#include <cstdint>

namespace sdltest {

inline void PushMotion(SDL_Window* Window, int X, int Y, uint32_t State = 0) {
  SDL_WarpMouseInWindow(Window, X, Y);
  SDL_Event E{};
  E.type = SDL_MOUSEMOTION;
  E.motion.windowID = SDL_GetWindowID(Window);
  E.motion.x = X;
  E.motion.y = Y;
  E.motion.state = State;
  SDL_PushEvent(&E);
}

inline void PushButton(SDL_Window* Window, bool Down, int X, int Y, uint8_t Button = SDL_BUTTON_LEFT) {
  SDL_Event E{};
  E.type = Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  E.button.windowID = SDL_GetWindowID(Window);
  E.button.button = Button;
  E.button.state = Down ? SDL_PRESSED : SDL_RELEASED;
  E.button.clicks = 1;
  E.button.x = X;
  E.button.y = Y;
  SDL_PushEvent(&E);
}

// A motion with the left button held, as the platform reports one during a
// drag; the real pointer stays where the press was, so that its own motion
// (without buttons) cannot end the press.
inline void PushHeldMotion(SDL_Window* Window, int X, int Y) {
  SDL_Event E{};
  E.type = SDL_MOUSEMOTION;
  E.motion.windowID = SDL_GetWindowID(Window);
  E.motion.x = X;
  E.motion.y = Y;
  E.motion.state = SDL_BUTTON_LMASK;
  SDL_PushEvent(&E);
}

// A move to (X, Y), a left press and its release there.
inline void PushClick(SDL_Window* Window, int X, int Y) {
  PushMotion(Window, X, Y);
  PushButton(Window, true, X, Y);
  PushButton(Window, false, X, Y);
}

inline void PushKey(SDL_Window* Window, SDL_Scancode S, uint16_t Mods = 0) {
  SDL_Event E{};
  E.type = SDL_KEYDOWN;
  E.key.windowID = SDL_GetWindowID(Window);
  E.key.state = SDL_PRESSED;
  E.key.keysym.scancode = S;
  E.key.keysym.sym = SDL_GetKeyFromScancode(S);
  E.key.keysym.mod = Mods;
  SDL_PushEvent(&E);
  E.type = SDL_KEYUP;
  E.key.state = SDL_RELEASED;
  SDL_PushEvent(&E);
}

}  // namespace sdltest
