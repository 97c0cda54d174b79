#include "platform/sdl/SDLVideo.h"

#include <SDL.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/Threads.h"
#include "base/UTF8.h"
#include "gpu/gl/GLContext.h"
#include "platform/sdl/SDLWindow.h"

namespace {

TSysLock StartLock;
bool Started = false, Tried = false;
String StartError;
SDL_Window* Hidden = nullptr;
SDL_GLContext Root = nullptr;
// Serialises context creation: the root is current only while a context is
// made from it.
TSysLock CreateLock;

// The native window a view draws on now, else the hidden one.
SDL_Window* DrawableOf(void* View) {
  if (View) {
    if (auto* W = static_cast<SDL_Window*>(static_cast<TSDLView*>(View)->NativeWindow())) return W;
  }
  return Hidden;
}

// Contexts whose renderer went, kept for the next ones: GL drivers compile
// the machine code of a program per context (llvmpipe for every state it
// draws with), so a window that reuses a context draws at once where a new
// context compiles anew. Guarded by CreateLock; kept for the process.
std::vector<SDL_GLContext>& IdleContexts() {
  static auto* Idle = new std::vector<SDL_GLContext>;
  return *Idle;
}
constexpr size_t MaxIdleContexts = 4;

// The one context the renderers of every window draw with, for the same
// reason: a dialog opened over a window draws with the machine code the
// window's draws compiled. Windows draw on the main thread only, so one
// context serves them all; it is made current on each window's drawable in
// turn (every window has the same pixel format). Guarded by CreateLock,
// with the number of renderers that hold it.
SDL_GLContext WindowContext = nullptr;
int32_t WindowContextUsers = 0;
uint64_t ContextsCreated = 0;

SDL_GLContext NewContext(void* View) {
  while (!IdleContexts().empty()) {
    SDL_GLContext C = IdleContexts().back();
    IdleContexts().pop_back();
    if (SDL_GL_MakeCurrent(DrawableOf(View), C) == 0) {
      SDL_GL_SetSwapInterval(0);
      return C;
    }
    SDL_GL_DeleteContext(C);
  }
  if (SDL_GL_MakeCurrent(Hidden, Root) != 0) return nullptr;
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
  SDL_GLContext C = SDL_GL_CreateContext(DrawableOf(View));
  if (!C) {
    SDL_GL_MakeCurrent(nullptr, nullptr);
    return nullptr;
  }
  ++ContextsCreated;
  // Made current by its creation: swap without waiting for the display.
  SDL_GL_SetSwapInterval(0);
  return C;
}

void* CreateContext(void* View) {
  std::lock_guard G(CreateLock);
  // A window's renderer made on another thread than the one the windows'
  // context is current on gets a context of its own.
  if (View && WindowContext && SDL_GL_MakeCurrent(DrawableOf(View), WindowContext) == 0) {
    ++WindowContextUsers;
    return WindowContext;
  }
  SDL_GLContext C = NewContext(View);
  if (C && View && !WindowContext) {
    WindowContext = C;
    WindowContextUsers = 1;
  }
  return C;
}

void DestroyContext(void* Context) {
  auto* C = static_cast<SDL_GLContext>(Context);
  {
    std::lock_guard G(CreateLock);
    // Other windows still draw with it: it stays, current or not (their
    // renderers bind what they use again when they come back to it).
    if (C == WindowContext && --WindowContextUsers > 0) return;
    if (C == WindowContext) WindowContext = nullptr;
  }
  if (SDL_GL_GetCurrentContext() == C) SDL_GL_MakeCurrent(nullptr, nullptr);
  std::lock_guard G(CreateLock);
  if (IdleContexts().size() < MaxIdleContexts) {
    // Kept in the state of a new context, on the hidden drawable; what was
    // current on this thread stays current.
    SDL_Window* PrevWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext Prev = SDL_GL_GetCurrentContext();
    if (SDL_GL_MakeCurrent(Hidden, C) == 0) {
      ResetGLContextState();
      SDL_GL_MakeCurrent(PrevWindow, Prev);
      IdleContexts().push_back(C);
      return;
    }
    SDL_GL_MakeCurrent(PrevWindow, Prev);
  }
  SDL_GL_DeleteContext(C);
}

bool MakeCurrent(void* Context, void* View) {
  if (!Context) return SDL_GL_MakeCurrent(nullptr, nullptr) == 0;
  return SDL_GL_MakeCurrent(DrawableOf(View), static_cast<SDL_GLContext>(Context)) == 0;
}

bool BindDrawable(void* Context, void* View, int32_t& Width, int32_t& Height) {
  auto* W = View ? static_cast<SDL_Window*>(static_cast<TSDLView*>(View)->NativeWindow()) : nullptr;
  if (!W || SDL_GL_MakeCurrent(W, static_cast<SDL_GLContext>(Context)) != 0) return false;
  int Wd = 0, Ht = 0;
  SDL_GL_GetDrawableSize(W, &Wd, &Ht);
  Width = Wd;
  Height = Ht;
  return true;
}

void SwapBuffers(void* View) {
  if (auto* W = static_cast<SDL_Window*>(static_cast<TSDLView*>(View)->NativeWindow())) SDL_GL_SwapWindow(W);
}

bool PresentRect(void* View, int32_t X, int32_t Y, int32_t W, int32_t H) {
  return X11CopySubBuffer(static_cast<TSDLView*>(View), X, Y, W, H);
}

uint8_t* PixelBuffer(void* View, int32_t Width, int32_t Height, int32_t& Stride) {
  return X11PixelBuffer(static_cast<TSDLView*>(View), Width, Height, Stride);
}

bool PutPixels(void* View, int32_t X, int32_t Y, int32_t W, int32_t H) {
  return X11PutPixelBuffer(static_cast<TSDLView*>(View), X, Y, W, H);
}

const TGLWindowSystem SDLWindowSystem = {CreateContext, DestroyContext, MakeCurrent, BindDrawable,
                                         SwapBuffers,   PresentRect,    PixelBuffer, PutPixels};

bool EnvironmentSet(const char* Name) {
  const char* V = std::getenv(Name);
  return V && *V;
}

bool Start() {
  // Without a display server to talk to the process stays headless at once:
  // SDL would try each of its video drivers, and some of them print to the
  // console on the way (a command-line conversion shows only its own lines).
  if (!EnvironmentSet("DISPLAY") && !EnvironmentSet("WAYLAND_DISPLAY") && !EnvironmentSet("SDL_VIDEODRIVER")) {
    StartError = u"no display";
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    StartError = UTF8ToWideString(TUTF8String(SDL_GetError()));
    return false;
  }
  // Without a display SDL falls back to its window-less driver, whose hidden
  // window's surface can be current on one thread only: a second thread's
  // context (decoders upload pictures on their own threads) then fails.
  // The process runs headless instead, on contexts without surfaces.
  if (const char* Driver = SDL_GetCurrentVideoDriver(); Driver && std::string_view(Driver) == "offscreen") {
    StartError = u"no display";
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  Hidden = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (Hidden) Root = SDL_GL_CreateContext(Hidden);
  if (!Root) {
    StartError = UTF8ToWideString(TUTF8String(SDL_GetError()));
    if (Hidden) SDL_DestroyWindow(Hidden);
    Hidden = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  SDL_GL_MakeCurrent(nullptr, nullptr);
  SetGLWindowSystem(&SDLWindowSystem);
  return true;
}

}  // namespace

bool StartSDLVideo(String* Error) {
  std::lock_guard G(StartLock);
  if (!Tried) {
    Tried = true;
    Started = Start();
  }
  if (!Started && Error) *Error = StartError;
  return Started;
}

bool SDLVideoStarted() {
  std::lock_guard G(StartLock);
  return Started;
}

void* SDLHiddenWindow() { return Hidden; }

uint64_t SDLGLContextsCreated() {
  std::lock_guard G(CreateLock);
  return ContextsCreated;
}

void SDLReleaseWindowDrawable(void* Window) {
  if (Window && SDL_GL_GetCurrentWindow() == Window) {
    if (SDL_GLContext C = SDL_GL_GetCurrentContext())
      SDL_GL_MakeCurrent(Hidden, C);
  }
}
