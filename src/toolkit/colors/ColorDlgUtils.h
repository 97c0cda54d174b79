#pragma once
// The checkerboard the colour dialog shows under translucent colours.
#include <cstdint>

class TControlStyles;
class TImage;

// A W x H BGRA checkerboard of Cell-pixel squares, white where the square's
// column and row parity agree (so the top-left square is white), else the
// styles' default background; a new image owning its bitmap, nil for an
// empty size.
TImage* MakeCheckerImage(TControlStyles* Styles, int32_t W, int32_t H, int32_t Cell);
