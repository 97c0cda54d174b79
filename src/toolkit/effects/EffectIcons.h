#pragma once
// The pictures of the effect editors (sense-of-rotation arrows, position
// marks, shapes and the direction icon sheets) are built into this library
// (EffectIconsRes.h); InstallEffectIcons() fills ALLOCEFFECTICON with them.
// Until then every request answers nil and the editors show no icons.
// Main thread only.

#include "base/Types.h"

class TImage;

// A new image of the built-in picture named Name (the name of its
// constant, such as "BTNRES125_PNG" or "CCLOCKWISE100_PNG"); nil when the
// name is unknown.
using TAllocEffectIcon = TImage* (*)(const String& Name);
extern TAllocEffectIcon ALLOCEFFECTICON;

// ALLOCEFFECTICON(Name); nil while the hook is unset.
TImage* LoadEffectIcon(const String& Name);
// The resolution set for the scale S: "100" below 1.25, "125" below 1.5,
// "150" below 2.0, else "200".
String EffectIconResolution(double S);
