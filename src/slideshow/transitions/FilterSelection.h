#pragma once
// The draw filter of a slide's resolved transition: where transition kinds
// and their option flags become filter classes and constructor arguments.
// InstallTransitions() makes it the compositor's GetFilterHook.

#include "base/BasicTypes.h"
#include "gpu/compositor/TransitionFilters.h"

class TKivEffect;

// Builds the filter of a custom transition (kind 12) from its owner and
// effect; nil (as the system leaves it) makes custom transitions dissolve.
using TGetSlideFilterFunc = TDrawFilter* (*)(TRefObject* Owner, TKivEffect* Effect);
extern TGetSlideFilterFunc GetSlideFilter;

// A new filter for Effect (nil for none) initialised with R, EffectTime as
// its phase range and R's width x SmoothLine as its soft width (the caller
// owns it). Nil when Effect is nil (R is not looked at), when the kind's
// direction flags are all clear, for the kinds no filter draws yet (2, 9, 10,
// 11), and when Effect's arrays are shorter than its kind reads. A kind
// outside 1..12 dissolves.
TDrawFilter* GetEffectFilter(const TRect& R, TKivEffect* Effect, double EffectTime, double SmoothLine,
                             TRefObject* Owner);
