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

}  // namespace sdltest
