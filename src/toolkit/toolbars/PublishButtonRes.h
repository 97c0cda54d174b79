#pragma once
// The publish button's skins: complete PNG files made by
// tools/toolbars/make_toolbar_pictures.py. A background per state (5 x 34,
// RGB, a vertical gradient stretched over the button) and a frame layer per
// state drawn over it as a nine-patch (8 x 8 RGBA; the pressed one 15 x 12).

#include <cstdint>

extern const uint8_t NORMALBKGND_PNG[208];
extern const uint8_t HOTBKGND_PNG[207];
extern const uint8_t DOWNBKGND_PNG[236];
extern const uint8_t DISABLEDBKGND_PNG[142];
extern const uint8_t NORMALLAYER_PNG[88];
extern const uint8_t HOTLAYER_PNG[88];
extern const uint8_t DOWNLAYER_PNG[90];
extern const uint8_t DISABLEDLAYER_PNG[88];
