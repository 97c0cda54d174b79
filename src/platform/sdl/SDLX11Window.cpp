// Window properties only the X server knows: the theme variant a desktop's
// window manager draws the frame with, the shape of a window, and the
// keyboard focus on a display without a window manager. Kept apart: X11's
// headers define macros that clash with the system's own names.
#include "platform/sdl/SDLWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <cstring>
#include <string_view>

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

// Whether a window manager runs on the display: EWMH managers name their
// check window on the root window.
bool X11HasWindowManager(Display* D) {
  const Atom Check = XInternAtom(D, "_NET_SUPPORTING_WM_CHECK", True);
  if (Check == None) return false;
  Atom Type = None;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  bool Found = false;
  if (XGetWindowProperty(D, DefaultRootWindow(D), Check, 0, 1, False, XA_WINDOW, &Type, &Format, &Count, &After,
                         &Data) == Success &&
      Data && Type == XA_WINDOW && Format == 32 && Count == 1)
    Found = *reinterpret_cast<const Window*>(Data) != None;
  if (Data) XFree(Data);
  return Found;
}

// A focus event that a request at or after the serial *Arg caused.
Bool IsFocusEventSince(Display*, XEvent* E, XPointer Arg) {
  return (E->type == FocusIn || E->type == FocusOut) &&
         E->xfocus.serial >= *reinterpret_cast<const unsigned long*>(Arg);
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

bool ShowViewWithoutActivation(const TSDLView* View) {
  auto* Win = View ? static_cast<SDL_Window*>(View->NativeWindow()) : nullptr;
  if (!Win) return false;
  Display* D;
  Window W;
  // A window manager does not focus popup windows; SDL gives every shown
  // window the focus when none runs.
  if (!X11Of(View, D, W) || X11HasWindowManager(D)) {
    SDL_ShowWindow(Win);
    return true;
  }
  Window Before = None;
  int Revert = 0;
  XGetInputFocus(D, &Before, &Revert);
  unsigned long Start = NextRequest(D);
  SDL_ShowWindow(Win);
  Window After = None;
  XGetInputFocus(D, &After, &Revert);
  if (After != W || Before == W) return true;
  // The focus goes back where it was, and the focus events of the exchange
  // are dropped before SDL reads them: for the program the popup never had
  // the focus, and its owner never lost it.
  XSetInputFocus(D, Before, RevertToParent, CurrentTime);
  XSync(D, False);
  XEvent E;
  while (XCheckIfEvent(D, &E, &IsFocusEventSince, reinterpret_cast<XPointer>(&Start))) {
  }
  return true;
}

void FocusViewWithoutWindowManager(const TSDLView* View) {
  Display* D;
  Window W;
  if (!X11Of(View, D, W) || X11HasWindowManager(D)) return;
  XWindowAttributes A;
  if (!XGetWindowAttributes(D, W, &A) || A.map_state != IsViewable) return;
  Window Now = None;
  int Revert = 0;
  XGetInputFocus(D, &Now, &Revert);
  if (Now == W) return;
  XSetInputFocus(D, W, RevertToParent, CurrentTime);
  XFlush(D);
}

namespace {

// GLX's sub-buffer copy (GLX_MESA_copy_sub_buffer), looked up through SDL so
// that nothing links GLX itself; nil when SDL drives its windows through EGL
// or the server lacks the extension. Decided once, with a context current.
using TGLXCopySubBuffer = void (*)(Display*, Drawable, int, int, int, int);

TGLXCopySubBuffer LoadGLXCopySubBuffer(Display* D) {
  auto* CurrentContext = reinterpret_cast<void* (*)()>(SDL_GL_GetProcAddress("glXGetCurrentContext"));
  auto* Query = reinterpret_cast<const char* (*)(Display*, int)>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
  auto* Copy = reinterpret_cast<TGLXCopySubBuffer>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
  if (!CurrentContext || !Query || !Copy || !CurrentContext()) return nullptr;
  const char* Ext = Query(D, DefaultScreen(D));
  for (std::string_view L = Ext ? Ext : ""; !L.empty();) {
    const size_t E = L.find(' ');
    if (L.substr(0, E) == "GLX_MESA_copy_sub_buffer") return Copy;
    L = E == std::string_view::npos ? std::string_view() : L.substr(E + 1);
  }
  return nullptr;
}

}  // namespace

bool X11CopySubBuffer(const TSDLView* View, int32_t X, int32_t Y, int32_t W, int32_t H) {
  Display* D = nullptr;
  Window Win = 0;
  if (!X11Of(View, D, Win)) return false;
  static const TGLXCopySubBuffer Copy = LoadGLXCopySubBuffer(D);
  if (!Copy) return false;
  // SDL's GLX windows draw on the X window itself.
  Copy(D, Win, X, Y, W, H);
  return true;
}

uint64_t X11WindowOf(const TSDLView* View) {
  Display* D = nullptr;
  Window W = 0;
  return X11Of(View, D, W) ? uint64_t(W) : 0;
}
