#pragma once
// The folder pictures of the thumbnail loaders: complete PNG files of
// 200 x 200 pixels, 8-bit RGBA, made by tools/previews/make_preview_pictures.py. The
// icon is a whole folder; previews of a folder's pictures are drawn between
// its back and its front.

#include <cstdint>

extern const uint8_t CDEFFOLDERICON_PNG[936];
extern const uint8_t CDEFFOLDERBACK_PNG[694];
extern const uint8_t CDEFFOLDERFRONT_PNG[700];
