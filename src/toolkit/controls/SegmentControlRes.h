#pragma once
// The trim segment editor's built-in pictures: complete PNG files made by
// tools/toolbars/make_toolbar_pictures.py. Part 0 is the position marker
// (12 x 7, RGBA), 1 and 2 the start and end handles (8 x 8, RGBA, mirror
// images), 3 the track and 4 the selection (9 x 9, RGB, one colour per row).

#include <cstdint>

extern const uint8_t SEGMENT0_PNG[274];
extern const uint8_t SEGMENT1_PNG[116];
extern const uint8_t SEGMENT2_PNG[117];
extern const uint8_t SEGMENT3_PNG[99];
extern const uint8_t SEGMENT4_PNG[114];
