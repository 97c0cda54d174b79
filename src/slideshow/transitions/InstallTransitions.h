#pragma once
// Fills the compositor's transition hooks (gpu/compositor/TransitionFilters.h):
// AllocD3DEffecter makes the GPU executor of this library and GetFilterHook
// the filter of a show's resolved transition (a TKivEffect).
void InstallTransitions();
