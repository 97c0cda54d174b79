#pragma once
// The film-strip edge drawn on video previews: a complete BMP file of
// 58 x 187 pixels, 32 bits with alpha, made by tools/previews/make_preview_pictures.py.
// Its left half is the film's left edge, its right half the right edge.

#include <cstdint>

extern const uint8_t PERFORATION_BMP[43438];
