// Reading a window's pixels back from the X server. Kept apart: X11's
// headers define macros that clash with the system's own names.
#include "platform/sdl/SDLWindow.h"

#include "graphics/core/ColorTypes.h"

// Declared with the screen services (SDLScreen.h), whose Screen() X11's
// headers would hide.
bool SampleX11RootPixel(const TPoint& P, TFColor& C);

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

bool SampleX11RootPixel(const TPoint& P, TFColor& C) {
  Display* D = XOpenDisplay(nullptr);
  if (!D) return false;
  const Window Root = DefaultRootWindow(D);
  XImage* Img = XGetImage(D, Root, P.X, P.Y, 1, 1, AllPlanes, ZPixmap);
  bool Ok = false;
  if (Img) {
    const unsigned long V = XGetPixel(Img, 0, 0);
    C.R = uint8_t((V & Img->red_mask) >> __builtin_ctzl(Img->red_mask));
    C.G = uint8_t((V & Img->green_mask) >> __builtin_ctzl(Img->green_mask));
    C.B = uint8_t((V & Img->blue_mask) >> __builtin_ctzl(Img->blue_mask));
    XDestroyImage(Img);
    Ok = true;
  }
  XCloseDisplay(D);
  return Ok;
}
