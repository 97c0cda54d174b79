#pragma once
// Gives every fully transparent pixel of a 32-bit picture the colour of the
// visible pixels near it, keeping it transparent, so that filtering and
// resizing later do not bleed arbitrary colours in from invisible pixels.
//
// Each invisible pixel takes its colour from the first of up to three reduced
// levels (each about half the one before, averaging visible pixels only) that
// holds a visible pixel at its place. Successive reductions in the process
// alternate the centre offset of their sampling (odd, even, odd, ...).

#include "graphics/core/SysBitmap.h"

// False (nothing changed) for bitmaps without 4-byte pixels.
bool SysCorrectInvisiblePixels32(TSysBitmap* Bmp);
bool CorrectInvisiblePixels32(TDirectBitmap* Bmp);

// One reduction as the correction makes it: a new PF_BGRA8 bitmap of
// max(4, (W + 1) div 2) x max(4, (H + 1) div 2) pixels. Exposed for tests.
TSysBitmap* ReduceVisiblePixels(TSysBitmap* Src);
