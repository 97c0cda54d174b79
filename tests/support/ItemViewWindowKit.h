#pragma once
// Input for the item views' window tests: SDL events pushed for one window
// and pumped while the fake toolkit clock runs, modifier keys held through
// key events (the back end keeps the modifiers they report), and motions
// with the left button held that leave the real pointer alone (the X
// server's echo of a warp would report no button and end the gesture).
// Needs tests/platform/sdl on the include path.

#include <SDL.h>

#include <cstdint>

#include "ItemViewTestKit.h"
#include "SDLTestSupport.h"
#include "toolkit/core/FrameControl.h"

namespace toolkittest {

struct TItemViewWindowDriver {
  TFrameControl* DriverRoot = nullptr;  // the window's root control
  uint32_t WinID = 0;
  sdltest::TSDLEventScript Script;

  // Pumps while the fake clock runs Ms per round.
  void Pump(int Rounds, uint32_t Ms = 20) {
    for (int I = 0; I < Rounds; ++I) {
      ItemViewFakeNow += Ms;
      sdltest::PumpSDL(1);
    }
  }
  // An absolute point in window coordinates.
  TPoint Win(const TPoint& Abs) {
    const TPoint R = DriverRoot->ClientToAbsolute(0, 0);
    return {Abs.X - R.X, Abs.Y - R.Y};
  }
  void HoldKey(SDL_Scancode S, SDL_Keycode K, uint16_t Mod, bool Down) {
    SDL_Event E{};
    E.type = Down ? SDL_KEYDOWN : SDL_KEYUP;
    E.key.windowID = WinID;
    E.key.state = Down ? SDL_PRESSED : SDL_RELEASED;
    E.key.keysym.scancode = S;
    E.key.keysym.sym = K;
    E.key.keysym.mod = Down ? Mod : uint16_t(KMOD_NONE);
    SDL_PushEvent(&E);
    Pump(2);
  }
  // Command (Ctrl here) pressed or released.
  void HoldCommand(bool Down) { HoldKey(SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL, Down); }
  void HoldShift(bool Down) { HoldKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, Down); }
  void Drag(int X, int Y) {
    SDL_Event E{};
    E.type = SDL_MOUSEMOTION;
    E.motion.windowID = WinID;
    E.motion.x = X;
    E.motion.y = Y;
    E.motion.state = SDL_BUTTON_LMASK;
    SDL_PushEvent(&E);
  }
  // The real pointer to (X, Y), and its echo taken in.
  void Hover(int X, int Y) {
    Script.Motion(X, Y, 0);
    Pump(3);
  }
};

}  // namespace toolkittest
