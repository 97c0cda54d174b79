/*
 * Connects this library to the compositor by assigning two hooks, one making the GPU executor and
 * one selecting a filter.
 */
#include "slideshow/transitions/InstallTransitions.h"

#include "slideshow/transitions/D3DEffecter.h"
#include "slideshow/engine/KivTypes.h"
#include "slideshow/transitions/FilterSelection.h"

namespace {

TCustomD3DEffecter* AllocTransitionExecutor(T3DScreen* Screen, TRenderTargetManager* Pool) {
  return new TD3DEffecter(Screen, Pool);
}

TDrawFilter* SelectTransitionFilter(const TRect& Rect, TRefObject* Effect, double Time, double Smooth, TRefObject* Obj) {
  // An effect of another type casts to null, and GetEffectFilter answers that with null.
  return GetEffectFilter(Rect, dynamic_cast<TKivEffect*>(Effect), Time, Smooth, Obj);
}

}  // namespace

void InstallTransitions() {
  AllocD3DEffecter = AllocTransitionExecutor;
  GetFilterHook = SelectTransitionFilter;
}
