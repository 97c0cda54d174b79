/*
 * Answers the toolkit's questions about displays and the mouse from SDL, with X11 helpers for the
 * pointer position and pixel colour. The monitor list is a snapshot taken by UpdateInfo, first in
 * the constructor; the monitor count, the monitors and the screen size come from it, while refresh
 * rate, colour depth and mouse position are asked afresh on each call.
 */
#include "platform/sdl/SDLScreen.h"

#include <SDL.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/sdl/SDLVideo.h"
#include "platform/sdl/SDLWindow.h"

namespace {

class TSDLMonitor : public TScreenMonitor {
public:
  TRect Bounds, WorkArea;
  TRect GetBoundsRect() const override { return Bounds; }
  TRect GetWorkAreaRect() const override { return WorkArea; }
};

// SDL gives a size, TRect holds edges: x 100 with w 800 becomes Left 100, Right 900.
TRect RectOf(const SDL_Rect& R) { return {R.x, R.y, R.x + R.w, R.y + R.h}; }

class TSDLScreen : public TScreen {
public:
  TSDLScreen() { UpdateInfo(); }

  void UpdateInfo() override {
    const int N = SDL_GetNumVideoDisplays();
    // Frees the old monitors, so a pointer from GetMonitor is not valid past an update.
    FMonitors.clear();
    for (int I = 0; I < N; ++I) {
      auto M = std::make_unique<TSDLMonitor>();
      SDL_Rect R;
      if (SDL_GetDisplayBounds(I, &R) != 0) continue;
      M->Bounds = RectOf(R);
      M->WorkArea = SDL_GetDisplayUsableBounds(I, &R) == 0 ? RectOf(R) : M->Bounds;
      M->DisplayID = uint32_t(I);
      // Counts only listed monitors: if display 0 fails, display 1 gets Index 0 but keeps
      // DisplayID 1.
      M->Index = int32_t(FMonitors.size());
      FMonitors.push_back(std::move(M));
    }
  }
  int32_t GetVRate() override {
    SDL_DisplayMode Mode;
    if (SDL_GetCurrentDisplayMode(0, &Mode) != 0) return 0;
    return Mode.refresh_rate;
  }
  int32_t GetMonitorsCount() override { return int32_t(FMonitors.size()); }
  TScreenMonitor* GetMonitor(int32_t Index) override {
    return Index >= 0 && size_t(Index) < FMonitors.size() ? FMonitors[size_t(Index)].get() : nullptr;
  }
  TSize GetScreenSize() override {
    if (FMonitors.empty()) return {0, 0};
    const TRect B = FMonitors[0]->Bounds;
    return {B.Right - B.Left, B.Bottom - B.Top};
  }
  int32_t GetScreenBPP() override {
    SDL_DisplayMode Mode;
    if (SDL_GetCurrentDisplayMode(0, &Mode) != 0) return 24;
    const int B = SDL_BITSPERPIXEL(Mode.format);
    return B > 0 ? B : 24;
  }
  TSize GetPPI() override {
    float D = 0, H = 0, V = 0;
    // Both axes must be known, or the base class decides.
    if (SDL_GetDisplayDPI(0, &D, &H, &V) == 0 && H > 0 && V > 0)
      return {int32_t(std::lround(H)), int32_t(std::lround(V))};
    return TScreen::GetPPI();
  }
  TPoint GetMousePos() override {
    int X = 0, Y = 0;
    SDL_GetGlobalMouseState(&X, &Y);
    return {X, Y};
  }
  TPoint GetPointerPos() override {
    int32_t X = 0, Y = 0;
    // Falls back to SDL's position when the X11 query fails.
    return X11PointerPos(X, Y) ? TPoint{X, Y} : GetMousePos();
  }
  bool SampleColor(const TPoint& P, TFColor& C) override { return SampleX11RootPixel(P, C); }

protected:
  void DoBlockPowerSave(bool B) override {
    if (B)
      SDL_DisableScreenSaver();
    else
      SDL_EnableScreenSaver();
  }

private:
  std::vector<std::unique_ptr<TSDLMonitor>> FMonitors;
};

}  // namespace

TScreen* AllocSDLScreen() {
  if (!SDLVideoStarted()) return nullptr;
  return new TSDLScreen;
}
