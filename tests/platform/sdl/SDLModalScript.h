#pragma once
// Steps run one at a time inside a modal window's run: a user event kept in
// SDL's queue brings the script back every 20 ms through the application's
// event hook; each step answers whether it is done (false: try again at the
// next round). Start hooks the application; the fixture's TearDown clears
// TSDLApplication::OnSDLEvent and TModalScript::Active.
#include <SDL.h>

#include <functional>
#include <vector>

#include "platform/sdl/SDLApplication.h"

namespace sdltest {

class TModalScript {
public:
  static inline TModalScript* Active = nullptr;
  static inline uint32_t PokeEvent = 0;

  std::vector<std::function<bool()>> Steps;
  size_t Next = 0;

  void Start() {
    if (PokeEvent == 0) PokeEvent = SDL_RegisterEvents(1);
    Active = this;
    TSDLApplication::OnSDLEvent = &TModalScript::OnEvent;
    Poke();
  }
  ~TModalScript() {
    if (Active == this) Active = nullptr;
  }
  bool Done() const { return Next >= Steps.size(); }
  static void Poke() {
    SDL_Event E{};
    E.type = PokeEvent;
    SDL_PushEvent(&E);
  }
  static bool OnEvent(const SDL_Event& E) {
    if (E.type != PokeEvent) return false;
    TModalScript* S = Active;
    if (!S || S->Next >= S->Steps.size()) return true;
    SDL_Delay(20);
    if (S->Steps[S->Next]()) ++S->Next;
    if (S->Next < S->Steps.size()) Poke();
    return true;
  }
};

}  // namespace sdltest
