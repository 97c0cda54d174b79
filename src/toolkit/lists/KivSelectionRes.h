#pragma once
// The themed selection frames' and the thumbnails' built-in pictures:
// complete image files made by tools/lists/make_selection_art.py.

#include <cstdint>

extern const uint8_t FOCUSED_GRAY_BMP[3126];  // 7 x 256, 8-bit palette: the focus ring
extern const uint8_t SELECT_GRAY_BMP[3126];   // 7 x 256, 8-bit palette: ring with a light fill
extern const uint8_t SHADOW32_PNG[2317];      // 139 x 125 RGBA: a soft drop shadow
