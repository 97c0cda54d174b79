// Window properties only the X server knows: the theme variant a desktop's
// window manager draws the frame with, and the shape of a window. Kept apart:
// X11's headers define macros that clash with the system's own names.
#include "platform/sdl/SDLWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <cstring>

namespace {

bool X11Of(const TSDLView* View, Display*& D, Window& W) {
  auto* Win = View ? static_cast<SDL_Window*>(View->NativeWindow()) : nullptr;
  if (!Win) return false;
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!SDL_GetWindowWMInfo(Win, &Info) || Info.subsystem != SDL_SYSWM_X11) return false;
  D = Info.info.x11.display;
  W = Info.info.x11.window;
  return true;
}

// The property GTK sets on its own windows and window managers of GTK
// desktops read to draw a dark frame.
constexpr const char* ThemeVariantAtom = "_GTK_THEME_VARIANT";

}  // namespace

bool SetViewThemeVariant(const TSDLView* View, bool Dark) {
  Display* D;
  Window W;
  if (!X11Of(View, D, W)) return false;
  const Atom Variant = XInternAtom(D, ThemeVariantAtom, False);
  if (Dark) {
    const Atom Utf8 = XInternAtom(D, "UTF8_STRING", False);
    const char* Value = "dark";
    XChangeProperty(D, W, Variant, Utf8, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(Value),
                    int(std::strlen(Value)));
  } else {
    XDeleteProperty(D, W, Variant);
  }
  XFlush(D);
  return true;
}

std::string GetViewThemeVariant(const TSDLView* View) {
  Display* D;
  Window W;
  if (!X11Of(View, D, W)) return {};
  Atom Type = None;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  std::string R;
  if (XGetWindowProperty(D, W, XInternAtom(D, ThemeVariantAtom, False), 0, 64, False, AnyPropertyType, &Type,
                         &Format, &Count, &After, &Data) == Success &&
      Data && Format == 8)
    R.assign(reinterpret_cast<const char*>(Data), Count);
  if (Data) XFree(Data);
  return R;
}

bool SetViewShape(const TSDLView* View, int32_t Width, int32_t Height, const std::vector<uint8_t>* Mask) {
  Display* D;
  Window W;
  if (!X11Of(View, D, W)) return false;
  int EventBase, ErrorBase;
  if (!XShapeQueryExtension(D, &EventBase, &ErrorBase)) return false;
  if (!Mask) {
    XShapeCombineMask(D, W, ShapeBounding, 0, 0, None, ShapeSet);
    XFlush(D);
    return true;
  }
  // One rectangle per run of kept pixels of a row.
  std::vector<XRectangle> Runs;
  for (int32_t Y = 0; Y < Height; ++Y)
    for (int32_t X = 0; X < Width;) {
      if (!(*Mask)[size_t(Y) * size_t(Width) + size_t(X)]) {
        ++X;
        continue;
      }
      const int32_t Start = X;
      while (X < Width && (*Mask)[size_t(Y) * size_t(Width) + size_t(X)]) ++X;
      Runs.push_back({short(Start), short(Y), static_cast<unsigned short>(X - Start), 1});
    }
  XShapeCombineRectangles(D, W, ShapeBounding, 0, 0, Runs.data(), int(Runs.size()), ShapeSet, Unsorted);
  XFlush(D);
  return true;
}
