// Reading a window's pixels back from the X server. Kept apart: X11's
// headers define macros that clash with the system's own names.
#include "platform/sdl/SDLWindow.h"

#include "graphics/core/ColorTypes.h"

// Declared with the screen services (SDLScreen.h), whose Screen() X11's
// headers would hide.
bool SampleX11RootPixel(const TPoint& P, TFColor& C);

#include <cstdlib>
#include <cstring>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool CaptureViewPixels(const TSDLView* View, int32_t& Width, int32_t& Height, std::vector<uint32_t>& Pixels) {
  auto* Win = View ? static_cast<SDL_Window*>(View->NativeWindow()) : nullptr;
  if (!Win) return false;
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!SDL_GetWindowWMInfo(Win, &Info) || Info.subsystem != SDL_SYSWM_X11) return false;
  Display* D = Info.info.x11.display;
  XWindowAttributes A;
  if (!XGetWindowAttributes(D, Info.info.x11.window, &A) || A.width <= 0 || A.height <= 0) return false;
  XImage* Img = XGetImage(D, Info.info.x11.window, 0, 0, unsigned(A.width), unsigned(A.height), AllPlanes, ZPixmap);
  if (!Img) return false;
  Width = A.width;
  Height = A.height;
  Pixels.resize(size_t(Width) * size_t(Height));
  for (int32_t Y = 0; Y < Height; ++Y)
    for (int32_t X = 0; X < Width; ++X) {
      const unsigned long P = XGetPixel(Img, X, Y);
      const uint32_t R = uint32_t((P & Img->red_mask) >> __builtin_ctzl(Img->red_mask));
      const uint32_t G = uint32_t((P & Img->green_mask) >> __builtin_ctzl(Img->green_mask));
      const uint32_t B = uint32_t((P & Img->blue_mask) >> __builtin_ctzl(Img->blue_mask));
      Pixels[size_t(Y) * size_t(Width) + size_t(X)] = 0xFF000000u | (R << 16) | (G << 8) | B;
    }
  XDestroyImage(Img);
  return true;
}

namespace {

// Errors of the one request below are answered here instead of by Xlib's
// default handler, which ends the process.
int PixelReadErrors = 0;
int CountPixelReadError(Display*, XErrorEvent*) {
  ++PixelReadErrors;
  return 0;
}

uint8_t MaskedChannel(unsigned long V, unsigned long Mask) {
  if (!Mask) return 0;
  const unsigned long Raw = (V & Mask) >> __builtin_ctzl(Mask), Max = Mask >> __builtin_ctzl(Mask);
  return uint8_t(Max == 255 ? Raw : (Raw * 255 + Max / 2) / Max);
}

bool IsWaylandSession() {
  const char* T = std::getenv("XDG_SESSION_TYPE");
  return T && std::strcmp(T, "wayland") == 0;
}

}  // namespace

bool SampleX11RootPixel(const TPoint& P, TFColor& C) {
  // Under Wayland the X server sees only its own clients' windows: a read
  // there would answer black for the rest of the screen.
  if (IsWaylandSession()) return false;
  Display* D = XOpenDisplay(nullptr);
  if (!D) return false;
  const Window Root = DefaultRootWindow(D);
  XWindowAttributes A;
  bool Ok = false;
  if (XGetWindowAttributes(D, Root, &A) && P.X >= 0 && P.Y >= 0 && P.X < A.width && P.Y < A.height) {
    XSync(D, False);
    PixelReadErrors = 0;
    XErrorHandler Old = XSetErrorHandler(&CountPixelReadError);
    XImage* Img = XGetImage(D, Root, P.X, P.Y, 1, 1, AllPlanes, ZPixmap);
    XSync(D, False);
    XSetErrorHandler(Old);
    if (Img && PixelReadErrors == 0) {
      const unsigned long V = XGetPixel(Img, 0, 0);
      C.R = MaskedChannel(V, Img->red_mask);
      C.G = MaskedChannel(V, Img->green_mask);
      C.B = MaskedChannel(V, Img->blue_mask);
      Ok = Img->red_mask && Img->green_mask && Img->blue_mask;
    }
    if (Img) XDestroyImage(Img);
  }
  XCloseDisplay(D);
  return Ok;
}
