/*
 * Makes and destroys the SDL window behind a view and routes SDL events to the view's client. Each
 * window carries a pointer back to its view as SDL window data, so an event's window id leads to
 * the window, then the view, then its client. The native window can be destroyed and made again
 * under the same view, which keeps its record and client.
 */
#include "platform/sdl/SDLWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "base/UTF8.h"
#include "platform/forms/ViewWrapper.h"
#include "platform/sdl/SDLVideo.h"

namespace {
// MakeNativeWindow stores the view under this key, FindSDLView reads it and DestroyNativeWindow
// clears it.
constexpr const char* ViewKey = "vc.view";
}  // namespace

bool TSDLView::MakeNativeWindow(const TRect& ClientBounds, const TSDLWindowStyle& Style, const String& Caption,
                                String* Error) {
  DestroyNativeWindow();
  Uint32 Flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
  // Borderless wins: with both set, the window is not resizable.
  if (Style.Resizable && !Style.Borderless) Flags |= SDL_WINDOW_RESIZABLE;
  if (Style.Borderless) Flags |= SDL_WINDOW_BORDERLESS;
  if (Style.Popup) Flags |= SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_POPUP_MENU;
  if (Style.AlwaysOnTop) Flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  // An empty or inverted rectangle still gives a 1 x 1 window: Left 10 and Right 10 make W 1.
  const int W = std::max(1, ClientBounds.Right - ClientBounds.Left);
  const int H = std::max(1, ClientBounds.Bottom - ClientBounds.Top);
  // Client pixels are SDL's window units times the drawable scale; the
  // scale is measured below, so the window starts at scale 1.
  auto* Win = SDL_CreateWindow(StringToSysPath(Caption).c_str(), ClientBounds.Left, ClientBounds.Top, W, H, Flags);
  if (!Win) {
    if (Error) *Error = UTF8ToWideString(TUTF8String(SDL_GetError()));
    return false;
  }
  FWindow = Win;
  FWindowID = SDL_GetWindowID(Win);
  FStyle = Style;
  SDL_SetWindowData(Win, ViewKey, this);
  int WW = 0, WH = 0, DW = 0, DH = 0;
  SDL_GetWindowSize(Win, &WW, &WH);
  SDL_GL_GetDrawableSize(Win, &DW, &DH);
  // A window 800 units wide with a 1600 pixel drawable gives ScaleX 2.0. If a size is zero, the
  // record keeps the scale it had.
  if (Wrapper && WW > 0 && WH > 0 && DW > 0 && DH > 0) {
    Wrapper->ScaleX = double(DW) / WW;
    Wrapper->ScaleY = double(DH) / WH;
  }
  return true;
}

// Does nothing without a window, so repeated calls are harmless. The pixel buffer is freed over
// the window's own X connection, so it has to go before SDL_DestroyWindow.
void TSDLView::DestroyNativeWindow() {
  if (!FWindow) return;
  auto* Win = static_cast<SDL_Window*>(FWindow);
  SDLReleaseWindowDrawable(Win);
  X11ReleasePixelBuffer(this);
  SDL_SetWindowData(Win, ViewKey, nullptr);
  FWindow = nullptr;
  FWindowID = 0;
  SDL_DestroyWindow(Win);
}

void TSDLView::Dispose() {
  DestroyNativeWindow();
  TRefObject::Dispose();
}

TViewWrapper* GetSDLWrapper(TSDLViewClient* Client, bool WithView) {
  if (!WithView) return AddViewWrapper(nullptr);
  auto* V = static_cast<TSDLView*>(KeepForProcessLife(new TSDLView));
  V->Client = Client;
  TViewWrapper* W = AddViewWrapper(V);
  V->Wrapper = W;
  return W;
}

TSDLView* ViewOf(const TViewWrapper* Wrapper) {
  return Wrapper ? static_cast<TSDLView*>(Wrapper->NativeWindow) : nullptr;
}

TSDLView* FindSDLView(uint32_t WindowID) {
  SDL_Window* Win = WindowID ? SDL_GetWindowFromID(WindowID) : nullptr;
  return Win ? static_cast<TSDLView*>(SDL_GetWindowData(Win, ViewKey)) : nullptr;
}

namespace {
// Answers 0 for an event type not listed here, for which FindSDLView finds no view.
uint32_t WindowIDOf(const SDL_Event& E) {
  switch (E.type) {
    case SDL_WINDOWEVENT: return E.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return E.key.windowID;
    case SDL_TEXTEDITING: return E.edit.windowID;
    case SDL_TEXTEDITING_EXT: return E.editExt.windowID;
    case SDL_TEXTINPUT: return E.text.windowID;
    case SDL_MOUSEMOTION: return E.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return E.button.windowID;
    case SDL_MOUSEWHEEL: return E.wheel.windowID;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPBEGIN:
    case SDL_DROPCOMPLETE: return E.drop.windowID;
    default: return 0;
  }
}
}  // namespace

// True means a view owns the window, even when it has no client to take the event. A close request
// reaches HandleViewClose and is not passed to HandleViewEvent as well.
bool DispatchSDLWindowEvent(const SDL_Event& Event) {
  TSDLView* V = FindSDLView(WindowIDOf(Event));
  if (!V) return false;
  // A reference for the time of the call: a client may close its form.
  TRef<TSDLView> Keep = TRef<TSDLView>::Share(V);
  if (!V->Client) return true;
  if (Event.type == SDL_WINDOWEVENT && Event.window.event == SDL_WINDOWEVENT_CLOSE)
    V->Client->HandleViewClose();
  else
    V->Client->HandleViewEvent(Event);
  return true;
}

bool HasGL33() {
  String Error;
  if (StartSDLVideo(&Error)) return true;
  std::printf("Error: OpenGL 3.3 core is required (%s)\n", WideStringToUTF8(Error).c_str());
  std::fflush(stdout);
  return false;
}
