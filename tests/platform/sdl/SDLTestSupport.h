#pragma once
// Shared set-up of the UI tests: the windowed application on the test
// process's display (Xvfb under the test command). Without a display the
// tests fail; they never skip.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sdl/SDLApplication.h"
#include "platform/sdl/SDLVideo.h"
#include "platform/sdl/SDLWindow.h"

namespace sdltest {

// Makes the windowed application the process's App (the test command asks
// every other process to stay headless).
inline TSDLApplication* OpenSDLApplication() {
  setenv("VC_HEADLESS", "0", 1);
  String Error;
  EXPECT_TRUE(StartSDLVideo(&Error)) << "no display for the UI tests: " << std::string(Error.begin(), Error.end());
  TRefObject::Free(App);
  CreateSDLApplication();
  return dynamic_cast<TSDLApplication*>(App);
}

// Pumps the SDL queue and the posts for a while, so the window manager and
// the X server catch up.
inline void PumpSDL(int Rounds = 5) {
  for (int I = 0; I < Rounds; ++I) {
    App->ProcessMessages();
    SDL_Delay(10);
  }
}

// Writes BGRA pixels (top row first) as a binary PPM for a look at them.
inline void WritePortablePixmap(const std::string& Path, int32_t W, int32_t H, const std::vector<uint32_t>& Pixels) {
  FILE* F = std::fopen(Path.c_str(), "wb");
  if (!F) return;
  std::fprintf(F, "P6\n%d %d\n255\n", W, H);
  for (uint32_t P : Pixels) {
    const unsigned char RGB[3] = {uint8_t(P >> 16), uint8_t(P >> 8), uint8_t(P)};
    std::fwrite(RGB, 1, 3, F);
  }
  std::fclose(F);
}

// Input for one window pushed into SDL's queue, as the platform delivers it.
struct TSDLEventScript {
  SDL_Window* Window = nullptr;
  uint32_t WindowID = 0;

  void Push(SDL_Event E) const { SDL_PushEvent(&E); }
  // The real pointer follows (a form's mouse watch reads it).
  void Motion(int X, int Y, uint32_t State) const {
    SDL_WarpMouseInWindow(Window, X, Y);
    SDL_Event E{};
    E.type = SDL_MOUSEMOTION;
    E.motion.windowID = WindowID;
    E.motion.x = X;
    E.motion.y = Y;
    E.motion.state = State;
    Push(E);
  }
  // A move with the left button held that leaves the real pointer alone.
  void HeldMotion(int X, int Y) const {
    SDL_Event E{};
    E.type = SDL_MOUSEMOTION;
    E.motion.windowID = WindowID;
    E.motion.x = X;
    E.motion.y = Y;
    E.motion.state = SDL_BUTTON_LMASK;
    Push(E);
  }
  void Button(bool Down, int X, int Y) const {
    SDL_Event E{};
    E.type = Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    E.button.windowID = WindowID;
    E.button.button = SDL_BUTTON_LEFT;
    E.button.state = Down ? SDL_PRESSED : SDL_RELEASED;
    E.button.clicks = 1;
    E.button.x = X;
    E.button.y = Y;
    Push(E);
  }
  void Click(int X, int Y) const {
    Motion(X, Y, 0);
    Button(true, X, Y);
    Button(false, X, Y);
  }
  // Down and up.
  void Key(SDL_Scancode S, uint16_t Mods) const {
    SDL_Event E{};
    E.type = SDL_KEYDOWN;
    E.key.windowID = WindowID;
    E.key.state = SDL_PRESSED;
    E.key.keysym.scancode = S;
    E.key.keysym.sym = SDL_GetKeyFromScancode(S);
    E.key.keysym.mod = Mods;
    Push(E);
    E.type = SDL_KEYUP;
    E.key.state = SDL_RELEASED;
    Push(E);
  }
  void Wheel(float DY, int X, int Y) const {
    SDL_Event E{};
    E.type = SDL_MOUSEWHEEL;
    E.wheel.windowID = WindowID;
    E.wheel.preciseY = DY;
    E.wheel.y = int(DY);
    E.wheel.mouseX = X;
    E.wheel.mouseY = Y;
    Push(E);
  }
};

// The pixel (X, Y) of a capture W pixels wide is Want within 1/255 per
// colour channel.
inline void ExpectPixelNear(const std::vector<uint32_t>& Shown, int32_t W, int32_t X, int32_t Y, uint32_t Want,
                            const std::string& What) {
  const uint32_t Got = Shown[size_t(Y) * size_t(W) + size_t(X)];
  for (int S = 0; S < 24; S += 8)
    EXPECT_NEAR(int((Got >> S) & 255), int((Want >> S) & 255), 1)
        << What << " at " << X << "," << Y << std::hex << " got " << Got << " want " << Want;
}

}  // namespace sdltest
