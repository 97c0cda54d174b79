#pragma once
// The small progress bar's built-in pictures: complete BMP files (16 x 16,
// 24 bits, rows bottom-up) made by tools/controls/make_pictures.py. The
// track is light blue with a blue border, the bar a stronger blue with a
// dark-blue border; both are nine-patches with borders 1, 2, 1, 2.

#include <cstdint>
#include <string>

extern const uint8_t KIVPROGRESS1_BMP[822];  // the track
extern const uint8_t KIVPROGRESS2_BMP[822];  // the bar

// The bytes of a built-in picture as the 8-bit string the image loaders read.
template <size_t N>
std::string PictureBytes(const uint8_t (&Data)[N]) {
  return std::string(reinterpret_cast<const char*>(Data), N);
}
