#include "platform/sdl/SDLClipboard.h"

#include <SDL.h>

#include <atomic>

#include "platform/sdl/SDLApplication.h"
#include "platform/sdl/SDLConversions.h"

namespace {
// Changes SDL reported; SDL may report them from the thread that pumps
// events, so the count is atomic.
std::atomic<uint32_t> SDLClipboardChanges{0};

int SDLClipboardWatch(void*, SDL_Event* E) {
  if (E->type == SDL_CLIPBOARDUPDATE) SDLClipboardChanges.fetch_add(1, std::memory_order_relaxed);
  return 1;
}

bool SDLVideoUp() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

void CheckClipboardOnTick() {
  if (CLIPBOARD) CLIPBOARD->CheckUpdate();
}
}  // namespace

TSDLClipboard::TSDLClipboard() {
  SDL_AddEventWatch(&SDLClipboardWatch, nullptr);
  FWatching = true;
  Init();
}

void TSDLClipboard::Dispose() {
  if (FWatching) SDL_DelEventWatch(&SDLClipboardWatch, nullptr);
  FWatching = false;
  TLocalClipboard::Dispose();
}

String TSDLClipboard::GetAsWideText() {
  if (!SDLVideoUp()) return TLocalClipboard::GetAsWideText();
  char* T = SDL_GetClipboardText();  // an empty text when there is none
  String R = T ? SDLStringToStr(T) : String();
  SDL_free(T);
  return R;
}

void TSDLClipboard::SetAsWideText(const String& Text) {
  if (SDLVideoUp()) SDL_SetClipboardText(StrToSDLString(Text).c_str());
  TLocalClipboard::SetAsWideText(Text);
}

uint32_t TSDLClipboard::GetRevisionID() {
  return TLocalClipboard::GetRevisionID() + SDLClipboardChanges.load(std::memory_order_relaxed);
}

void InstallSDLClipboard() {
  // One clipboard serves the process's life (released at exit).
  if (!dynamic_cast<TSDLClipboard*>(CLIPBOARD))
    SetClipboard(static_cast<TClipbrd*>(KeepForProcessLife(new TSDLClipboard)));
  TSDLApplication::OnClipboardCheck = &CheckClipboardOnTick;
}
