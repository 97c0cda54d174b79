#include "platform/sdl/SDLApplication.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/Exception.h"
#include "base/OpenFiles.h"
#include "base/UTF8.h"
#include "platform/forms/ViewWrapper.h"
#include "platform/sdl/SDLConversions.h"
#include "platform/sdl/SDLDrop.h"
#include "platform/sdl/SDLVideo.h"
#include "platform/sdl/SDLWindow.h"

bool TSDLApplication::AllowRecClose = true;
void (*TSDLApplication::OnClipboardCheck)() = nullptr;
bool (*TSDLApplication::OnSDLEvent)(const SDL_Event& Event) = nullptr;
void (*TSDLApplication::OnDisplayLost)(const std::string& Display) = nullptr;

namespace {
constexpr uint32_t TickMs = 1000;
}  // namespace

TSDLApplication::TSDLApplication() = default;

void TSDLApplication::Initialize() {
  THeadlessApplication::Initialize();
  StartSDLVideo();
  // After SDL's video start, which may install a handler of its own.
  InstallX11IOErrorHandler();
  FWakeEvent = SDL_RegisterEvents(1);
  FLastTick = SDL_GetTicks();
}

void TSDLApplication::WakeLoop() {
  THeadlessApplication::WakeLoop();
  if (FWakeEvent == 0 || FWakeEvent == uint32_t(-1)) return;
  SDL_Event E;
  std::memset(&E, 0, sizeof(E));
  E.type = FWakeEvent;
  SDL_PushEvent(&E);
}

void TSDLApplication::CloseAllForms() {
  for (int32_t I = GetViewWrapperCount() - 1; I >= 0; --I) {
    TViewWrapper* W = GetViewWrapper(I);
    TSDLView* V = ViewOf(W);
    if (!V || !V->Client) continue;
    if (AllowRecClose) W->RecursiveClose = true;
    TRef<TSDLView> Keep = TRef<TSDLView>::Share(V);
    V->Client->HandleViewClose();
  }
}

void TSDLApplication::Dispatch(const SDL_Event& Event) {
  if (Event.type == FWakeEvent) return;  // the posts run after each event anyway
  if (OnSDLEvent && OnSDLEvent(Event)) return;
  if (HandleSDLDropEvent(Event)) return;  // a drop on a window that takes drops
  switch (Event.type) {
    case SDL_QUIT: CloseAllForms(); return;
    case SDL_DROPFILE:
      // A file given to the running program (dropped on one of its windows,
      // or opened with it where the platform delivers that as a drop).
      if (Event.drop.file) {
        const String Name = SDLStringToStr(Event.drop.file);
        SDL_free(Event.drop.file);
        HandOverOpenFile(Name);
      }
      return;
    case SDL_DROPTEXT: SDL_free(Event.drop.file); return;
    default: break;
  }
  DispatchSDLWindowEvent(Event);
}

// ---- Hiding the application -----------------------------------------------------------

void HideThisApp() {
  for (int32_t I = 0; I < GetViewWrapperCount(); ++I) {
    TSDLView* V = ViewOf(GetViewWrapper(I));
    auto* W = V ? static_cast<SDL_Window*>(V->NativeWindow()) : nullptr;
    // Popups have no entry in the task bar to come back from: they stay.
    if (!W || V->Style().Popup || !(SDL_GetWindowFlags(W) & SDL_WINDOW_SHOWN)) continue;
    if (SDL_GetWindowFlags(W) & SDL_WINDOW_MINIMIZED) continue;
    SDL_MinimizeWindow(W);
    V->HiddenWithApp = true;
  }
}

void ShowAllApps() {
  for (int32_t I = 0; I < GetViewWrapperCount(); ++I) {
    TSDLView* V = ViewOf(GetViewWrapper(I));
    if (!V || !std::exchange(V->HiddenWithApp, false)) continue;
    if (auto* W = static_cast<SDL_Window*>(V->NativeWindow())) SDL_RestoreWindow(W);
  }
}

void TSDLApplication::DispatchGuarded(const SDL_Event& Event) {
  try {
    Dispatch(Event);
  } catch (const Exception& E) {
    std::printf("exception with message \"%s\"\n", WideStringToUTF8(E.Message()).c_str());
    std::fflush(stdout);
  } catch (...) {
    std::printf("unknown exception!!!\n");
    std::fflush(stdout);
  }
}

void TSDLApplication::RunScheduled() {
  // Callback exceptions are discarded by the queue itself.
  int32_t SeqNo;
  while (TakeScheduled(SeqNo)) PostCallbackNotify(SeqNo);
}

void TSDLApplication::RunLoop() {
  while (!LoopStopped()) {
    RunScheduled();
    if (LoopStopped()) return;
    const uint32_t Now = SDL_GetTicks();
    if (Now - FLastTick >= TickMs) {
      FLastTick = Now;
      if (OnClipboardCheck) OnClipboardCheck();
    }
    const uint32_t Left = TickMs - std::min(TickMs, SDL_GetTicks() - FLastTick);
    SDL_Event E;
    if (!SDL_WaitEventTimeout(&E, int(Left ? Left : 1))) continue;
    DispatchGuarded(E);
    // Everything else already waiting, but posts keep their place between
    // events: run them before the next event.
    while (!LoopStopped() && SDL_PollEvent(&E)) {
      RunScheduled();
      DispatchGuarded(E);
    }
  }
}

void TSDLApplication::ProcessMessages() {
  if (!LoopStopped()) {
    SDL_Event E;
    while (SDL_PollEvent(&E)) DispatchGuarded(E);
  }
  THeadlessApplication::ProcessMessages();
}

bool HeadlessRequested() {
  const char* V = std::getenv("VC_HEADLESS");
  return V && std::strcmp(V, "1") == 0;
}

void CreateSDLApplication() {
  if (dynamic_cast<TSDLApplication*>(App)) return;
  if (HeadlessRequested() || !StartSDLVideo()) {
    CreateHeadlessApplication();
    return;
  }
  TRefObject::Free(App);
  auto* A = new TSDLApplication;  // sets App
  A->Initialize();
}
