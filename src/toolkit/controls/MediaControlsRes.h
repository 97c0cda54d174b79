#pragma once
// The media controls' built-in pictures: complete BMP files (40-byte
// information header, 32 bits with alpha, rows bottom-up) made by
// tools/controls/make_pictures.py. Glyph k of a strip is cell k + 2; cells 0
// and 1 are the normal and the pressed face.

#include <cstdint>

#include "toolkit/controls/SmallProgressRes.h"  // PictureBytes

// 114 x 17, 6 cells of 19 x 17: faces, stop, play, pause, full screen.
extern const uint8_t MEDIABUTTONS_BMP[54 + 114 * 17 * 4];
// 308 x 20, 14 cells of 22 x 20: faces, stop, play, pause, full screen,
// plus, minus, go to start, go to end, arrow left, arrow right, list,
// waveform.
extern const uint8_t MEDIABUTTONS3_BMP[54 + 308 * 20 * 4];
// Slider thumbs for 100 %, 125 % and 150 %.
extern const uint8_t MEDIATRACK_BMP[54 + 10 * 16 * 4];
extern const uint8_t MEDIATRACK125_BMP[54 + 12 * 20 * 4];
extern const uint8_t MEDIATRACK150_BMP[54 + 14 * 24 * 4];
// Track bar pointers (11 x 19): grey, and blue while the bar has the focus.
extern const uint8_t TRACKBAR_NORM_BMP[54 + 11 * 19 * 4];
extern const uint8_t TRACKBAR_HOT_BMP[54 + 11 * 19 * 4];
