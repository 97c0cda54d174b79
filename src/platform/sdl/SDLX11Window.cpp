// Window properties only the X server knows: the theme variant a desktop's
// window manager draws the frame with, the shape of a window, and the
// keyboard focus on a display without a window manager. Kept apart: X11's
// headers define macros that clash with the system's own names.
#include "platform/sdl/SDLWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shape.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>
#include <string_view>
#include <unordered_map>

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

bool SetViewInputless(const TSDLView* View) {
  Display* D;
  Window W;
  if (!X11Of(View, D, W)) return false;
  int EventBase, ErrorBase;
  if (!XShapeQueryExtension(D, &EventBase, &ErrorBase)) return false;
  // An empty input shape: the pointer's events go to the window below.
  XShapeCombineRectangles(D, W, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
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

bool X11PointerPos(int32_t& X, int32_t& Y) {
  // The display through a window of ours: the one under the mouse, the
  // one with the keyboard, the one drawn last.
  SDL_Window* Win = SDL_GetMouseFocus();
  if (!Win) Win = SDL_GetKeyboardFocus();
  if (!Win) Win = SDL_GL_GetCurrentWindow();
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!Win || !SDL_GetWindowWMInfo(Win, &Info) || Info.subsystem != SDL_SYSWM_X11) return false;
  Display* D = Info.info.x11.display;
  Window Root = 0, Child = 0;
  int RX = 0, RY = 0, WX = 0, WY = 0;
  unsigned int Mask = 0;
  if (!XQueryPointer(D, DefaultRootWindow(D), &Root, &Child, &RX, &RY, &WX, &WY, &Mask)) return false;
  X = RX;
  Y = RY;
  return true;
}

namespace {

// A view's image in memory shared with the X server. Windows draw on the
// main thread only, so the images are too.
struct TX11PixelBuffer {
  Display* D = nullptr;
  Window W = 0;
  GC Gc = nullptr;
  XImage* Image = nullptr;
  XShmSegmentInfo Shm{};
  // A put the server may still be reading.
  bool Pending = false;
};

std::unordered_map<const TSDLView*, TX11PixelBuffer>& PixelBuffers() {
  static auto* Buffers = new std::unordered_map<const TSDLView*, TX11PixelBuffer>;
  return *Buffers;
}

// Set for the process once the server could not attach a segment (a display
// on another machine): no more tries.
bool ShmRefused = false;
bool AttachFailed = false;

int NoteAttachError(Display*, XErrorEvent*) {
  AttachFailed = true;
  return 0;
}

void FreePixelBuffer(TX11PixelBuffer& B) {
  if (B.Image) {
    // The server lets go of the segment before it goes.
    XShmDetach(B.D, &B.Shm);
    XSync(B.D, False);
    shmdt(B.Shm.shmaddr);
    B.Image->data = nullptr;
    XDestroyImage(B.Image);
    B.Image = nullptr;
  }
  if (B.Gc) XFreeGC(B.D, B.Gc);
  B.Gc = nullptr;
  B.Pending = false;
}

// A shared image of the window's visual, Width x Height, whose pixels are
// B, G, R, unused bytes; false when the window or the server cannot have one.
bool MakePixelBuffer(TX11PixelBuffer& B, int32_t Width, int32_t Height) {
  XWindowAttributes A;
  if (!XGetWindowAttributes(B.D, B.W, &A) || !A.visual) return false;
  const Visual* V = A.visual;
  // GL draws the window's pixels with the same visual: a direct-colour one
  // (as GLX's may be) shows the same pixel values alike.
  if (A.depth != 24 || (V->c_class != TrueColor && V->c_class != DirectColor) || V->red_mask != 0xFF0000 || V->green_mask != 0xFF00 ||
      V->blue_mask != 0xFF)
    return false;
  if (!XShmQueryExtension(B.D)) {
    ShmRefused = true;
    return false;
  }
  XImage* I = XShmCreateImage(B.D, A.visual, 24, ZPixmap, nullptr, &B.Shm, unsigned(Width), unsigned(Height));
  if (!I) return false;
  if (I->bits_per_pixel != 32 || I->byte_order != LSBFirst) {
    XDestroyImage(I);
    return false;
  }
  B.Shm.shmid = shmget(IPC_PRIVATE, size_t(I->bytes_per_line) * size_t(Height), IPC_CREAT | 0600);
  if (B.Shm.shmid < 0) {
    XDestroyImage(I);
    return false;
  }
  void* Addr = shmat(B.Shm.shmid, nullptr, 0);
  if (Addr == reinterpret_cast<void*>(-1)) {
    shmctl(B.Shm.shmid, IPC_RMID, nullptr);
    XDestroyImage(I);
    return false;
  }
  B.Shm.shmaddr = I->data = static_cast<char*>(Addr);
  B.Shm.readOnly = False;
  // The server attaches it now or reports why not (a remote display).
  XSync(B.D, False);
  AttachFailed = false;
  auto* Prev = XSetErrorHandler(NoteAttachError);
  XShmAttach(B.D, &B.Shm);
  XSync(B.D, False);
  XSetErrorHandler(Prev);
  // Gone once both sides let go of it.
  shmctl(B.Shm.shmid, IPC_RMID, nullptr);
  if (AttachFailed) {
    ShmRefused = true;
    shmdt(Addr);
    I->data = nullptr;
    XDestroyImage(I);
    return false;
  }
  B.Image = I;
  B.Gc = XCreateGC(B.D, B.W, 0, nullptr);
  return true;
}

}  // namespace

uint8_t* X11PixelBuffer(const TSDLView* View, int32_t Width, int32_t Height, int32_t& Stride) {
  Display* D = nullptr;
  Window W = 0;
  if (ShmRefused || Width < 1 || Height < 1 || !X11Of(View, D, W)) return nullptr;
  TX11PixelBuffer& B = PixelBuffers()[View];
  if (B.Image && (B.D != D || B.W != W || B.Image->width != Width || B.Image->height != Height))
    FreePixelBuffer(B);
  if (!B.Image) {
    B.D = D;
    B.W = W;
    if (!MakePixelBuffer(B, Width, Height)) {
      PixelBuffers().erase(View);
      return nullptr;
    }
  }
  if (B.Pending) {
    // The server has read what the last put showed once it answers.
    XSync(D, False);
    B.Pending = false;
  }
  Stride = B.Image->bytes_per_line;
  return reinterpret_cast<uint8_t*>(B.Image->data);
}

bool X11PutPixelBuffer(const TSDLView* View, int32_t X, int32_t Y, int32_t W, int32_t H) {
  auto It = PixelBuffers().find(View);
  if (It == PixelBuffers().end() || !It->second.Image) return false;
  TX11PixelBuffer& B = It->second;
  XShmPutImage(B.D, B.W, B.Gc, B.Image, X, Y, X, Y, unsigned(W), unsigned(H), False);
  XFlush(B.D);
  B.Pending = true;
  return true;
}

void X11ReleasePixelBuffer(const TSDLView* View) {
  auto It = PixelBuffers().find(View);
  if (It == PixelBuffers().end()) return;
  FreePixelBuffer(It->second);
  PixelBuffers().erase(It);
}
