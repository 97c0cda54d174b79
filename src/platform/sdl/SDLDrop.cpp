/*
 * The events of one drop are gathered into a single pending record and delivered together on
 * completion: the window's receiver gets an enter with all paths, then a drop if it accepted or an
 * exit if not. Returning false leaves the event, and the file name it owns, to the caller. The
 * form is looked up afresh from the window ID rather than kept, because it may go away between
 * events.
 */
#include "platform/sdl/SDLDrop.h"

#include <SDL.h>

#include <utility>
#include <vector>

#include "platform/forms/FormController.h"
#include "platform/forms/FormDrop.h"
#include "platform/forms/QzForm.h"
#include "platform/sdl/SDLConversions.h"
#include "platform/sdl/SDLWindow.h"

namespace {
// The drop being collected: the window it goes to and its paths so far.
struct TSDLPendingDrop {
  uint32_t WindowID = 0;
  bool Active = false;
  std::vector<String> Files;
};
TSDLPendingDrop SDLPendingDrop;

TQzForm* SDLDropForm(uint32_t WindowID) {
  TSDLView* V = FindSDLView(WindowID);
  auto* C = V ? dynamic_cast<TFormController*>(V->Client) : nullptr;
  return C ? C->Form : nullptr;
}

TPoint SDLDropPointer() {
  int X = 0, Y = 0;
  SDL_GetGlobalMouseState(&X, &Y);
  return {X, Y};
}

void FinishSDLDrop() {
  // The record is emptied before the receiver runs, so a new drop beginning inside its callback
  // does not mix with this one.
  TSDLPendingDrop D = std::move(SDLPendingDrop);
  SDLPendingDrop = TSDLPendingDrop();
  TQzForm* F = SDLDropForm(D.WindowID);
  TFormDropReceiver* R = F ? FindFormDropReceiver(F) : nullptr;
  if (!R) return;
  const TPoint P = SDLDropPointer();
  const bool Accepted = R->FormDrop(fde_Enter, P, D.Files);
  // The enter may have closed the window or removed its receiver.
  F = SDLDropForm(D.WindowID);
  R = F ? FindFormDropReceiver(F) : nullptr;
  if (R) R->FormDrop(Accepted ? fde_Drop : fde_Exit, P, D.Files);
}
}  // namespace

bool HandleSDLDropEvent(const SDL_Event& Event) {
  switch (Event.type) {
    case SDL_DROPBEGIN: {
      TQzForm* F = SDLDropForm(Event.drop.windowID);
      // Clearing comes before the receiver check, so leftovers of an unfinished drop go even when
      // this window takes none.
      SDLPendingDrop = TSDLPendingDrop();
      if (!F || !FindFormDropReceiver(F)) return false;
      SDLPendingDrop.WindowID = Event.drop.windowID;
      SDLPendingDrop.Active = true;
      return true;
    }
    case SDL_DROPFILE:
      if (!SDLPendingDrop.Active || Event.drop.windowID != SDLPendingDrop.WindowID) return false;
      if (Event.drop.file) {
        SDLPendingDrop.Files.push_back(SDLStringToStr(Event.drop.file));
        SDL_free(Event.drop.file);
      }
      return true;
    case SDL_DROPCOMPLETE:
      if (!SDLPendingDrop.Active || Event.drop.windowID != SDLPendingDrop.WindowID) return false;
      FinishSDLDrop();
      return true;
    default: return false;
  }
}
