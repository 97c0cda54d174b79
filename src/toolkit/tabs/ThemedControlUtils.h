#pragma once
// Drawing routines of the classic themes: one-pixel 3-D frames, the raised
// and sunken frames and buttons of the classic look, arrow buttons, small
// solid arrows, and cached anti-aliased triangle arrows. Every rectangle is
// in bitmap pixels and filled with TDirectBitmap::FillRect (clipped to the
// bitmap). Colours come from the control styles' palette tones. Main thread
// only (the arrow cache).

#include <cstdint>

#include "base/BasicTypes.h"
#include "graphics/core/ColorTypes.h"

class TColorStyles;
class TDirectBitmap;
class TImage;

// Top row and left column in TopLeft, then bottom row and right column in
// BottomRight.
void StrokeFrame(TDirectBitmap* B, const TRect& R, const TFColorA& TopLeft, const TFColorA& BottomRight);
// Width nested one-pixel frames, each inset by one from the last; nothing
// for Width below 1.
void StrokeFrame(TDirectBitmap* B, const TRect& R, const TFColorA& TopLeft, const TFColorA& BottomRight,
                 int32_t Width);
void StrokeRect(TDirectBitmap* B, const TRect& R, const TFColorA& Color);
// StrokeFrame with Width, then R inset by Width filled with Fill.
void FillFrame(TDirectBitmap* B, const TRect& R, const TFColorA& TopLeft, const TFColorA& BottomRight,
               const TFColorA& Fill, int32_t Width);
// The classic raised frame: face / dark shadow outside, highlight / shadow
// inside, filled with Fill.
void DrawClassicRaisedFrame(TColorStyles* Styles, TDirectBitmap* B, const TRect& R, const TFColorA& Fill);
// The classic sunken frame: dark shadow / face outside, shadow / highlight
// inside, filled with Fill.
void DrawClassicSunkenFrame(TColorStyles* Styles, TDirectBitmap* B, const TRect& R, const TFColorA& Fill);
// A classic push button, up or down, filled with the face colour.
void DrawClassicButton(TColorStyles* Styles, TDirectBitmap* B, const TRect& R, bool Down);
// Over the whole bitmap: outer top-left edge C1, inner top-left C2, outer
// bottom-right C3, inner bottom-right C4, face C5.
void DrawArrowButton(TDirectBitmap* B, const TFColorA& C1, const TFColorA& C2, const TFColorA& C3,
                     const TFColorA& C4, const TFColorA& C5);
// A solid triangle Size rows high, Size div 2 wide at its widest.
void DrawHorzArrow(TDirectBitmap* B, int32_t X, int32_t Y, int32_t Size, const TFColorA& Color, bool PointRight);
// Its vertical counterpart, Size div 2 + 1 rows.
void DrawVertArrow(TDirectBitmap* B, int32_t X, int32_t Y, int32_t Size, const TFColorA& Color, bool PointDown);
// An anti-aliased triangle of W x H in Color; Direction 0 to 7 picks a cache
// entry and Direction mod 4 the shape (0 up, 1 down, 2 left, 3 right). The
// entry is reused while size and colour match, else replaced. A new
// reference for the caller; nil for a direction outside 0 .. 7.
TImage* GetScrollArrow(int32_t W, int32_t H, const TFColorA& Color, int32_t Direction);
// Frees the arrow cache and its raster helper (the program's end; tests).
void ReleaseScrollArrows();
