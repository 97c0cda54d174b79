#include "slideshow/transitions/InstallTransitions.h"

#include "slideshow/transitions/D3DEffecter.h"

namespace {

TCustomD3DEffecter* AllocTransitionExecutor(T3DScreen* Screen, TRenderTargetManager* Pool) {
  return new TD3DEffecter(Screen, Pool);
}

}  // namespace

void InstallTransitions() { AllocD3DEffecter = AllocTransitionExecutor; }
