#pragma once
// Fills the compositor's transition hooks (gpu/compositor/TransitionFilters.h):
// AllocD3DEffecter makes the GPU executor of this library.
void InstallTransitions();
