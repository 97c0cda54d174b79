#pragma once
// Small helpers shared by the colour dialog's parts.
#include <cstdint>
#include <string_view>

class TControlStyles;
class TFrameControl;
class TImage;

// The horizontal scale (pixels per inch / 96) of Control's styles; 1
// without styles.
double ColorCtlScale(TFrameControl* Control);
// trunc(V x the control's scale): the design-pixel lengths of the colour
// dialog truncate rather than round.
int32_t ColorCtlTrunc(TFrameControl* Control, double V);
// One of four pictures by scale: below 1.25, below 1.5, below 2, else the
// last. A new image, nil when it cannot be decoded.
TImage* LoadScaledColorPicture(double Scale, std::string_view P100, std::string_view P125, std::string_view P150,
                               std::string_view P200);
// A W x H BGRA checkerboard of Cell-pixel squares, white where the square's
// column and row parity agree (so the top-left square is white), else the
// styles' default background; a new image owning its bitmap, nil for an
// empty size.
TImage* MakeCheckerImage(TControlStyles* Styles, int32_t W, int32_t H, int32_t Cell);
