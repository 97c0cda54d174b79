#pragma once
// The soft shadow window under a popup: a clear, layered window 8 pixels
// larger than the popup on every side showing a black frame that fades out
// toward its edges.

#include <cstdint>

#include "base/BasicTypes.h"

class TQzForm;
class TSysBitmap;

inline constexpr int32_t PopupShadowWidth = 8;

// The shadow picture (BGRA, black) of W x H with a fading border of Border
// pixels; solid when Border is below 1. A new reference, nil for an empty
// size.
TSysBitmap* MakeShadowBitmap(int32_t W, int32_t H, int32_t Border);
// A hidden shadow window for a popup at PopupBounds (the default
// controller); nil when no window can be made.
TQzForm* MakePopupShadow(const TRect& PopupBounds);
